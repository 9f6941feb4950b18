// A page's script cannot reach into a frame of another origin: each frame's document gets this script, in the
// program's own world, which reads its pictures when the page's document (the program's world there) asks, and
// reports them on its console, which the program reads (FrameReports). Called with the program's token, the reading
// function and the referrer-policy function.
(function (token, read, withPolicy) {
    if (window === window.top)
        return;
    // Where the frame sits: its index among its parent's frames at each level, from the top down.
    function path() {
        var indexes = [];
        for (var w = window; w !== w.top; w = w.parent) {
            var parent = w.parent, i = 0;
            while (i < parent.length && parent[i] !== w)
                ++i;
            indexes.unshift(i);
        }
        return indexes.join(".");
    }
    window.addEventListener("message", function (event) {
        var ask = event.data;
        if (event.source !== window.top || !ask || typeof ask !== "object" || typeof ask.webpixFrames !== "string")
            return;
        var answer;
        try {
            answer = withPolicy(read(!!ask.largest, !!ask.backgrounds, !!ask.lazy, !!ask.links)) ||
                     { error: "nodocument" };
        } catch (e) {
            answer = { error: "unreadable" };
        }
        answer.path = path();
        answer.address = document.URL;
        // A long report goes in parts: a console message is of bounded length.
        var text = JSON.stringify(answer), size = 65536, parts = Math.max(1, Math.ceil(text.length / size));
        var id = Math.random().toString(36).slice(2);
        for (var p = 0; p < parts; ++p)
            console.log(token + " " + ask.webpixFrames + " " + id + " " + p + " " + parts + " " +
                        text.slice(p * size, (p + 1) * size));
    });
})
