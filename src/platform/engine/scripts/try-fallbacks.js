// Runs the error handler of each element noted by a reading (pictures.js, read-pictures.js) as the engine runs it
// when the element's picture fails to load: the inline handler runs in the page's world, at once. Called with the
// elements' indexes; answers the address each shows afterwards, empty when it shows none new.
(function (indexes) {
    var handlers = window.webpixErrorHandlers;
    var shown = [];
    for (var i = 0; i < indexes.length; ++i) {
        var element = handlers ? handlers.elements[indexes[i]] : undefined;
        if (!element || !element.isConnected) {
            shown.push("");
            continue;
        }
        var before = element.hasAttribute("src") ? String(element.src) : "";
        try {
            element.dispatchEvent(new Event("error"));
        } catch (e) {
            // A handler that throws is reported on the page's console and has changed what it changed.
        }
        var after = element.isConnected && element.hasAttribute("src") ? String(element.src) : "";
        shown.push(after !== before && /^(https?|file):/i.test(after) ? after : "");
    }
    return shown;
})
