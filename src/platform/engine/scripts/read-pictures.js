// A batch run's reading of a document: responsive pictures by their largest candidate, lazy-loading addresses, CSS
// background pictures and the targets of links. Called with the candidates to take (true: the largest, "shown": the
// one the engine would show at the pane's size, false: the element's src) and three booleans: the background
// pictures, lazy-loading addresses, links; then, optionally, the index of the first <img> to read, for a reading of
// only what a loading document added since an earlier one (without backgrounds and links).
(function (largest, backgrounds, lazy, links, first) {
    var shown = largest === "shown";
    if (shown)
        largest = false;
    if (!document || !document.documentElement)
        return { error: "nodocument" };
    var type = document.contentType || "";
    if (type !== "text/html" && type !== "application/xhtml+xml")
        return { error: "nothtml", type: type, address: document.URL };

    function absolute(url) {
        try {
            return new URL(url, document.baseURI).href;
        } catch (e) {
            return "";
        }
    }
    function isSpace(c) {
        return c === " " || c === "\t" || c === "\n" || c === "\r" || c === "\f";
    }
    // A candidate's descriptors as the HTML standard reads them: at most one width ("640w") or one density ("2x"),
    // and a height ("480h") only beside a width; anything else drops the candidate. None means 1x.
    function parseDescriptors(text) {
        var tokens = text.split(/[ \t\n\r\f]+/).filter(function (t) { return t !== ""; });
        var width = 0, density = 0, height = 0;
        for (var t = 0; t < tokens.length; ++t) {
            var token = tokens[t], unit = token.slice(-1), value = token.slice(0, -1);
            if (unit === "w") {
                if (width || density || !/^\d+$/.test(value) || Number(value) === 0)
                    return null;
                width = Number(value);
            } else if (unit === "x") {
                if (width || density || height || !/^-?(?:\d+|\d*\.\d+)(?:[eE][+-]?\d+)?$/.test(value) ||
                    Number(value) < 0)
                    return null;
                density = Number(value);
            } else if (unit === "h") {
                if (height || density || !/^\d+$/.test(value) || Number(value) === 0)
                    return null;
                height = Number(value);
            } else {
                return null;
            }
        }
        if (height && !width)
            return null;
        return { width: width, density: width ? 0 : (density || 1) };
    }
    // The picture types the engine draws, as a <source type> names them; a source of any other type is passed
    // over, as the engine passes over it.
    var drawnTypes = ["image/jpeg", "image/pjpeg", "image/jpg", "image/png", "image/apng", "image/x-png",
                      "image/gif", "image/webp", "image/avif", "image/bmp", "image/vnd.microsoft.icon",
                      "image/x-icon", "image/x-xbitmap", "image/svg+xml"];
    function drawnType(source) {
        if (!source.hasAttribute("type"))
            return true;
        var type = (source.getAttribute("type") || "").split(";")[0].trim().toLowerCase();
        return drawnTypes.indexOf(type) >= 0;
    }
    // The candidates of a srcset attribute as the HTML standard splits them: an address, then descriptors up to a
    // comma outside parentheses. A candidate without a descriptor counts as 1x.
    function candidates(srcset, into) {
        var i = 0, n = srcset.length;
        while (i < n) {
            while (i < n && (isSpace(srcset[i]) || srcset[i] === ","))
                ++i;
            if (i >= n)
                break;
            var start = i;
            while (i < n && !isSpace(srcset[i]))
                ++i;
            var url = srcset.slice(start, i), descriptor = "";
            if (/,$/.test(url)) {
                url = url.replace(/,+$/, "");
            } else {
                var from = i, depth = 0;
                for (; i < n; ++i) {
                    var c = srcset[i];
                    if (c === "(")
                        ++depth;
                    else if (c === ")")
                        --depth;
                    else if (c === "," && depth <= 0)
                        break;
                }
                descriptor = srcset.slice(from, i).trim();
            }
            var parsed = parseDescriptors(descriptor);
            if (!parsed)
                continue;
            if (url)
                into.push({ url: url, width: parsed.width, density: parsed.density });
        }
    }
    // Widths say more than densities: with any width candidate the widest wins, otherwise the densest.
    function largestIn(list) {
        var best = null;
        for (var k = 0; k < list.length; ++k) {
            var c = list[k];
            if (!best || (c.width > 0 && c.width > best.width) || (best.width === 0 && c.width === 0 && c.density > best.density))
                best = c;
        }
        return best ? absolute(best.url) : "";
    }
    // The candidates of the <source> elements of the image's <picture> in the attribute `name`.
    function sourceCandidates(image, name, into) {
        var parent = image.parentElement;
        if (parent && parent.tagName === "PICTURE") {
            var sources = parent.getElementsByTagName("source");
            for (var s = 0; s < sources.length; ++s) {
                if (drawnType(sources[s]))
                    candidates(sources[s].getAttribute(name) || "", into);
            }
        }
    }
    // The engine's choice among a srcset's candidates for a slot `slotWidth` CSS pixels wide: the least dense that
    // is dense enough for the screen, else the densest.
    var viewportWidth = window.innerWidth || document.documentElement.clientWidth || 1366;
    var screenDensity = window.devicePixelRatio || 1;
    function shownIn(list, slotWidth) {
        var enough = null, enoughDensity = 0, densest = null, densestDensity = 0;
        for (var k = 0; k < list.length; ++k) {
            var c = list[k], density = c.width ? c.width / slotWidth : c.density;
            if (density >= screenDensity && (!enough || density < enoughDensity)) {
                enough = c;
                enoughDensity = density;
            }
            if (!densest || density > densestDensity) {
                densest = c;
                densestDensity = density;
            }
        }
        var chosen = enough || densest;
        return chosen ? absolute(chosen.url) : "";
    }
    function lengthInPixels(text) {
        var match = /^\s*(\d*\.?\d+)(px|vw|em|rem)?\s*$/i.exec(text);
        if (!match)
            return null;
        var value = Number(match[1]), unit = (match[2] || "px").toLowerCase();
        return unit === "vw" ? value * viewportWidth / 100 : unit === "px" ? value : value * 16;
    }
    // The slot width an element's sizes attribute gives: its first entry whose media condition holds.
    function slotWidthOf(element) {
        var entries = (element.getAttribute("sizes") || "").split(",");
        for (var e = 0; e < entries.length; ++e) {
            var entry = entries[e].trim(), condition = /^(\(.*\))\s+(\S+)$/.exec(entry);
            var length = condition ? (window.matchMedia(condition[1]).matches ? lengthInPixels(condition[2]) : null)
                                   : lengthInPixels(entry);
            if (length !== null && length > 0)
                return length;
        }
        return viewportWidth;
    }
    // The <source> of the image's <picture> that the engine takes: the first of a drawn type whose media holds and
    // whose attribute `name` lists candidates; null when none does.
    function chosenSource(image, name) {
        var parent = image.parentElement;
        if (!parent || parent.tagName !== "PICTURE")
            return null;
        var sources = parent.getElementsByTagName("source");
        for (var s = 0; s < sources.length; ++s) {
            var media = sources[s].getAttribute("media");
            if (!drawnType(sources[s]) || (media && !window.matchMedia(media).matches))
                continue;
            var list = [];
            candidates(sources[s].getAttribute(name) || "", list);
            if (list.length)
                return { element: sources[s], list: list };
        }
        return null;
    }
    // The candidate the engine would show: of the chosen <source>, else of the image's own srcset, its src as 1x.
    function shownOf(image, srcsetName, src) {
        var source = chosenSource(image, srcsetName);
        if (source)
            return shownIn(source.list, slotWidthOf(source.element));
        var list = [];
        candidates(image.getAttribute(srcsetName) || "", list);
        var widths = list.some(function (c) { return c.width > 0; });
        var oneX = list.some(function (c) { return c.width === 0 && c.density === 1; });
        if (src && !widths && !oneX)
            list.push({ url: src, width: 0, density: 1 });
        return list.length ? shownIn(list, slotWidthOf(image)) : "";
    }
    function largestOf(image) {
        var list = [];
        sourceCandidates(image, "srcset", list);
        candidates(image.getAttribute("srcset") || "", list);
        var src = image.getAttribute("src");
        if (src)
            list.push({ url: src, width: 0, density: 1 });
        return largestIn(list);
    }

    // Lazy loading: a page's script puts the real address in place of a placeholder once the picture comes into
    // view, from an attribute or from a <noscript> copy of the element beside it.
    var lazyAttributes = ["data-src", "data-original", "data-lazy-src", "data-url"];
    // An address a picture can be downloaded from; a data: placeholder or a template's text is none.
    function pictureAddress(url) {
        if (!url || !String(url).trim())
            return "";
        var address = absolute(String(url).trim());
        return /^(https?|file):/i.test(address) ? address : "";
    }
    // The first candidate of a srcset, as a page lists its default first; with `largest` the largest.
    function fromSrcset(list) {
        if (!list.length)
            return "";
        return pictureAddress(largest ? largestIn(list) : list[0].url);
    }
    // With scripting on, the engine keeps a <noscript>'s content as text; it is parsed apart from the document, so
    // that nothing of it is loaded.
    function noscriptAddress(noscript) {
        var parsed = new DOMParser().parseFromString(noscript.textContent || "", "text/html");
        var fallback = parsed.querySelector("img");
        if (!fallback)
            return "";
        var list = [];
        candidates(fallback.getAttribute("srcset") || "", list);
        return pictureAddress(fallback.getAttribute("src")) || fromSrcset(list);
    }
    function holdsImage(element) {
        return element && (element.tagName === "IMG" || element.getElementsByTagName("img").length > 0);
    }
    // The <noscript> right after the image, or before it unless it follows another image, whose it is; the same
    // beside a wrapper of the image (a link, a <picture>) that holds no other image.
    function noscriptOf(image) {
        var node = image;
        for (var depth = 0; node && depth < 3; ++depth) {
            var next = node.nextElementSibling, previous = node.previousElementSibling;
            if (next && next.tagName === "NOSCRIPT")
                return next;
            if (previous && previous.tagName === "NOSCRIPT" && !holdsImage(previous.previousElementSibling))
                return previous;
            node = node.parentElement;
            if (!node || node === document.body || node.getElementsByTagName("img").length !== 1)
                break;
        }
        return null;
    }
    function lazyAddressOf(image) {
        // A <source data-srcset> of the image's <picture> comes before the image's own addresses, as it would once
        // the script put it in place.
        if (shown) {
            var source = chosenSource(image, "data-srcset");
            if (source)
                return pictureAddress(shownIn(source.list, slotWidthOf(source.element)));
        } else {
            var sourceList = [];
            sourceCandidates(image, "data-srcset", sourceList);
            var fromSources = fromSrcset(sourceList);
            if (fromSources)
                return fromSources;
        }
        for (var a = 0; a < lazyAttributes.length; ++a) {
            var address = pictureAddress(image.getAttribute(lazyAttributes[a]));
            if (address)
                return address;
        }
        var list = [];
        candidates(image.getAttribute("data-srcset") || "", list);
        var fromList = shown ? pictureAddress(shownIn(list, slotWidthOf(image))) : fromSrcset(list);
        if (fromList)
            return fromList;
        var noscript = noscriptOf(image);
        return noscript ? noscriptAddress(noscript) : "";
    }

    // The elements with an error handler, noted in the program's world for try-fallbacks.js (see pictures.js).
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
    var images = document.images, pictures = [], imageIndexes = new Map();
    for (var i = first || 0; i < images.length; ++i) {
        var image = images[i];
        imageIndexes.set(image, i);
        var src = String(image.src || "");
        if (largest && (image.hasAttribute("srcset") ||
                        (image.parentElement && image.parentElement.tagName === "PICTURE"))) {
            var chosen = largestOf(image);
            if (chosen)
                src = chosen;
        } else if (shown && (image.hasAttribute("srcset") ||
                             (image.parentElement && image.parentElement.tagName === "PICTURE"))) {
            var shownAddress = shownOf(image, "srcset", image.getAttribute("src"));
            if (shownAddress)
                src = shownAddress;
        }
        var via = "";
        if (lazy) {
            // An element that shows a placeholder may still show a real address through its srcset.
            if (!pictureAddress(src)) {
                var ownCandidates = [];
                candidates(image.getAttribute("srcset") || "", ownCandidates);
                src = fromSrcset(ownCandidates) || src;
            }
            var lazyAddress = lazyAddressOf(image);
            if (lazyAddress && lazyAddress !== src) {
                src = lazyAddress;
                via = "lazy";
            }
        }
        // The referrerpolicy attribute as written (see pictures.js).
        pictures.push([ String(image.name || ""), src, String(image.getAttribute("referrerpolicy") || ""), via,
                        handlerIndex(image) ]);
    }
    if (backgrounds) {
        var all = document.getElementsByTagName("*");
        var pseudoElements = [null, "::before", "::after"];
        var urlPattern = /url\(\s*(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'|([^)\s]*))\s*\)/g;
        // An image-set's candidates are one picture: its densest with the largest candidates, else its 1x (its
        // least dense when it names no 1x).
        var candidatePattern = /url\(\s*(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'|([^)\s]*))\s*\)\s*(?:(\d*\.?\d+)x)?/g;
        var onePerImageSet = function (text) {
            var out = "", at = 0, opening = /(?:-webkit-)?image-set\(/gi, found;
            while ((found = opening.exec(text))) {
                var depth = 1, end = opening.lastIndex;
                for (; end < text.length && depth > 0; ++end) {
                    if (text[end] === "(")
                        ++depth;
                    else if (text[end] === ")")
                        --depth;
                }
                var inner = text.slice(opening.lastIndex, end - 1), chosen = null, chosenDensity = 0, candidate;
                candidatePattern.lastIndex = 0;
                while ((candidate = candidatePattern.exec(inner))) {
                    var density = candidate[4] !== undefined ? Number(candidate[4]) : 1;
                    var better = !chosen || (largest ? density > chosenDensity
                                                     : chosenDensity !== 1 && (density === 1 || density < chosenDensity));
                    if (better) {
                        chosen = candidate[0].replace(/\)\s*(?:\d*\.?\d+x)?$/, ")");
                        chosenDensity = density;
                    }
                }
                out += text.slice(at, found.index) + (chosen || "");
                at = end;
                opening.lastIndex = end;
            }
            return out + text.slice(at);
        };
        for (var e = 0; e < all.length; ++e) {
            var element = all[e];
            if (element.getClientRects().length === 0)
                continue; // not rendered
            // The element's own background, then those of its generated content before and after it.
            for (var p = 0; p < pseudoElements.length; ++p) {
                var pseudo = pseudoElements[p];
                var style = getComputedStyle(element, pseudo);
                if (pseudo && (style.content === "none" || style.content === "normal" || style.display === "none"))
                    continue; // no such box
                if (style.visibility !== "visible" || style.backgroundImage === "none")
                    continue;
                var match;
                var layers = onePerImageSet(style.backgroundImage);
                urlPattern.lastIndex = 0;
                while ((match = urlPattern.exec(layers))) {
                    var url = (match[1] !== undefined ? match[1] : match[2] !== undefined ? match[2] : match[3]) || "";
                    url = url.replace(/\\(.)/g, "$1");
                    if (url)
                        pictures.push(["", absolute(url)]);
                }
            }
        }
    }
    // The targets of the page's links, without fragment, each with the index of the first picture the link wraps;
    // a link to the page itself is none.
    var linked = [];
    if (links) {
        var page = absolute(document.URL).replace(/#.*$/, "");
        var anchors = document.querySelectorAll("a[href], area[href]");
        for (var l = 0; l < anchors.length; ++l) {
            var target = pictureAddress(anchors[l].getAttribute("href")).replace(/#.*$/, "");
            if (!target || target === page)
                continue;
            var wrapped = anchors[l].getElementsByTagName("img")[0];
            var index = wrapped ? imageIndexes.get(wrapped) : undefined;
            linked.push([target, index === undefined ? -1 : index]);
        }
    }
    return { pictures: pictures, links: linked, start: performance.timeOrigin, address: document.URL };
})
