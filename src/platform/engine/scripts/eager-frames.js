// Run as each document of a page whose frames are read is created: its frames that would load only once scrolled
// into view (loading="lazy") load at once, so that a reading of the page finds the pictures of every frame.
document.addEventListener("DOMContentLoaded", function () {
    var frames = document.querySelectorAll("iframe[loading], frame[loading]");
    for (var i = 0; i < frames.length; ++i) {
        if (String(frames[i].getAttribute("loading")).trim().toLowerCase() === "lazy")
            frames[i].setAttribute("loading", "eager");
    }
});
