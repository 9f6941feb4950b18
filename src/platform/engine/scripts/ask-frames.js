// Called in the page's document with the round's mark and the reading's four booleans: asks every frame, depth first
// in document order, and lists them with their addresses where the page may read them.
(function (ask, largest, backgrounds, lazy, links) {
    var listed = [];
    (function visit(w, path) {
        for (var i = 0; i < w.length; ++i) {
            var child = w[i], address = "", at = path.concat([i]);
            try {
                address = String(child.location.href);
            } catch (e) {
            }
            // A frame that has not loaded its document yet holds an empty one; it is named by its src.
            if (address === "" || address === "about:blank") {
                try {
                    var element = w.document.querySelectorAll("iframe, frame")[i];
                    if (element && element.getAttribute("src"))
                        address = new URL(element.getAttribute("src"), w.document.baseURI).href;
                } catch (e) {
                }
            }
            listed.push([at.join("."), address]);
            var question = { webpixFrames: ask, largest: largest, backgrounds: backgrounds, lazy: lazy, links: links };
            child.postMessage(question, "*");
            visit(child, at);
        }
    })(window, []);
    return listed;
})
