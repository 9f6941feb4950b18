// The pictures of the document: each distinct address once, and each <img> by its name, the index of its address and
// its referrer policy; with the time the document's load began and its address. An error for a document that is no
// HTML.
(function () {
    if (!document || !document.documentElement)
        return { error: "nodocument" };
    var type = document.contentType || "";
    if (type !== "text/html" && type !== "application/xhtml+xml")
        return { error: "nothtml", type: type, address: document.URL };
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
        pictures.push([String(images[i].name || ""), index, String(images[i].referrerPolicy || "")]);
    }
    return { addresses: addresses, pictures: pictures, start: performance.timeOrigin, address: document.URL };
})()
