// The pictures of the document: each distinct address once, and each <img> by its name, the index of its address and
// its referrerpolicy attribute as written (document-referrer-policy.js reads it), and the index of its error handler
// (-1 for none); with the time the document's load began and its address. An error for a document that is no HTML.
(function () {
    if (!document || !document.documentElement)
        return { error: "nodocument" };
    var type = document.contentType || "";
    if (type !== "text/html" && type !== "application/xhtml+xml")
        return { error: "nothtml", type: type, address: document.URL };
    // The elements with an error handler, noted in the program's world for try-fallbacks.js, each once per
    // document: their indexes stay the same from one reading to the next.
    var handlers = window.webpixErrorHandlers || (window.webpixErrorHandlers = { elements: [], indexes: new Map() });
    function handlerIndex(image) {
        if (!image.hasAttribute("onerror"))
            return -1;
        var index = handlers.indexes.get(image);
        if (index === undefined) {
            index = handlers.elements.length;
            handlers.elements.push(image);
            handlers.indexes.set(image, index);
        }
        return index;
    }
    // Each distinct address crosses over once, however many pictures share it: a page may repeat a data: address
    // of megabytes a hundred times.
    var images = document.images, addresses = [], indexOf = new Map(), pictures = [];
    for (var i = 0; i < images.length; ++i) {
        var src = String(images[i].src || "");
        var index = indexOf.get(src);
        if (index === undefined) {
            index = addresses.length;
            indexOf.set(src, index);
            addresses.push(src);
        }
        // The attribute, not the referrerPolicy property, which this engine gives as "" for some policies it obeys.
        pictures.push([ String(images[i].name || ""), index, String(images[i].getAttribute("referrerpolicy") || ""), "",
                        handlerIndex(images[i]) ]);
    }
    return { addresses: addresses, pictures: pictures, start: performance.timeOrigin, address: document.URL };
})()
