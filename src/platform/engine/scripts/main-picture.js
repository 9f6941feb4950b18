// The main picture of a photo page: of its <img> elements the one with the largest laid-out area, first in document
// order on a tie, its address read as the page's reading reads it. Called with the reading (read-pictures.js) and
// two of its booleans: the largest candidates, lazy-loading addresses.
(function (read, largest, lazy) {
    var answer = read(largest, false, lazy, false);
    if (answer.error)
        return answer;
    // The pane loads no pictures, and the engine lays out a picture that did not load as its alt text, whatever
    // size the page gives it. A copy without the text, in its place while it is measured, takes the page's box.
    var images = Array.prototype.slice.call(document.images), measured = [];
    for (var c = 0; c < images.length; ++c) {
        var copy = images[c];
        if (images[c].hasAttribute("alt") && images[c].parentNode) {
            copy = images[c].cloneNode(false);
            copy.removeAttribute("alt");
            images[c].replaceWith(copy);
        }
        measured.push(copy);
    }
    var best = "", bestArea = 0;
    for (var i = 0; i < measured.length && i < answer.pictures.length; ++i) {
        var box = measured[i].getBoundingClientRect(), area = box.width * box.height, address = answer.pictures[i][1];
        if (area > bestArea && /^(https?|file):/i.test(address)) {
            best = address;
            bestArea = area;
        }
    }
    for (var r = 0; r < images.length; ++r) {
        if (measured[r] !== images[r])
            measured[r].replaceWith(images[r]);
    }
    return { picture: best, address: document.URL };
})
