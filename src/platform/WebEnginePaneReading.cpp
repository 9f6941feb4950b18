// The batch run's reading of a document: responsive pictures by their largest candidate and CSS background
// pictures, in a script of its own beside the pane's picture script.
#include "platform/WebEnginePane.h"

#include "common/AppError.h"

#include <QVariantList>
#include <QVariantMap>

namespace {

// Called with two booleans: the largest candidates, the background pictures.
const char* const kReadPicturesScript = R"JS(
(function (largest, backgrounds) {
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
    function largestOf(image) {
        var list = [];
        var parent = image.parentElement;
        if (parent && parent.tagName === "PICTURE") {
            var sources = parent.getElementsByTagName("source");
            for (var s = 0; s < sources.length; ++s) {
                if (drawnType(sources[s]))
                    candidates(sources[s].getAttribute("srcset") || "", list);
            }
        }
        candidates(image.getAttribute("srcset") || "", list);
        var src = image.getAttribute("src");
        if (src)
            list.push({ url: src, width: 0, density: 1 });
        var best = null;
        for (var k = 0; k < list.length; ++k) {
            var c = list[k];
            if (!best || (c.width > 0 && c.width > best.width) || (best.width === 0 && c.width === 0 && c.density > best.density))
                best = c;
        }
        return best ? absolute(best.url) : "";
    }

    var images = document.images, pictures = [];
    for (var i = 0; i < images.length; ++i) {
        var image = images[i];
        var src = String(image.src || "");
        if (largest && (image.hasAttribute("srcset") ||
                        (image.parentElement && image.parentElement.tagName === "PICTURE"))) {
            var chosen = largestOf(image);
            if (chosen)
                src = chosen;
        }
        pictures.push([String(image.name || ""), src, String(image.referrerPolicy || "")]);
    }
    if (backgrounds) {
        var all = document.getElementsByTagName("*");
        var pseudoElements = [null, "::before", "::after"];
        var urlPattern = /url\(\s*(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'|([^)\s]*))\s*\)/g;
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
                urlPattern.lastIndex = 0;
                while ((match = urlPattern.exec(style.backgroundImage))) {
                    var url = (match[1] !== undefined ? match[1] : match[2] !== undefined ? match[2] : match[3]) || "";
                    url = url.replace(/\\(.)/g, "$1");
                    if (url)
                        pictures.push(["", absolute(url)]);
                }
            }
        }
    }
    return { pictures: pictures, start: performance.timeOrigin, address: document.URL };
})
)JS";

} // namespace

// The result is the script, a function expression in parentheses, followed by its argument list,
// so evaluating the text gives what the function returns. Only largestCandidates and backgrounds
// are passed on, as the function takes no other parameter. A reading with backgrounds alone ends
// in "(false, true)"; one with neither ends in "(false, false)" and still lists each <img> with
// its name, src and referrer policy. The order must match the function's parameters: swapped, the
// call would run without an error and read the wrong things.
QString WebEnginePane::readPicturesCall(const PictureReading& reading)
{
    // With the first argument true, a srcset of "a.jpg 640w, b.jpg 1280w" beside a src of "c.jpg"
    // gives three candidates: widths 640 and 1280, and c.jpg with width 0 at 1x. b.jpg replaces
    // a.jpg because 1280 is more than 640, and c.jpg has no width to beat it with. For "a.jpg 1x,
    // b.jpg 2x" the density decides for b.jpg; between equals the earlier one stays. arg() works
    // on the short literal alone, before the two are joined, so it never searches the script for
    // place markers. The script must stay within Latin-1 for fromLatin1() to keep it intact.
    return QString::fromLatin1(kReadPicturesScript) +
           QStringLiteral("(%1, %2)")
               .arg(reading.largestCandidates ? QLatin1String("true") : QLatin1String("false"),
                    reading.backgrounds ? QLatin1String("true") : QLatin1String("false"));
}

// One script run supplies both the pictures and the referrer policies. evaluate() waits in a
// nested event loop, so a load can start or finish meanwhile, and currentUrl() may afterwards name
// another document than the one that was read. AppError leaves this method when no page was opened
// or when the page does not answer within evaluate()'s default of 15 seconds.
QList<PictureElement> WebEnginePane::readPictures(const PictureReading& reading)
{
    // With every member false the plain picture script is enough. documentPictures() checks for an
    // unopened page itself, so this can come before the check below. This path also returns
    // without reaching keepReferrerPolicies(), and its script does not ask for the policies. A
    // single true member, lazy for instance, is enough to take the longer way.
    if (!reading.any())
        return documentPictures();
    // Checked before the script is sent, so that a pane with no page fails at once, with the same
    // message documentPictures() gives, and evaluate() is not entered.
    if (currentUrl().isEmpty())
        throw AppError(QStringLiteral("浏览页面还没有打开网页，请先跳转网址。"));
    // toMap() makes an empty map of any result that is not an object, so the steps below may get
    // an answer with neither "pictures" nor "error" in it.
    const QVariantMap answer = evaluate(picturesScript(reading)).toMap();
    // The pictures are taken first: if this throws, keepReferrerPolicies() is not called for an
    // answer that gave no list.
    QList<PictureElement> pictures = picturesFromAnswer(answer);
    // Using the same answer keeps the policies in step with the pictures; a second script run
    // could meet a changed document. In an answer of kReadPicturesScript an <img> entry has three
    // fields with the policy last, while a background's entry has only two, an empty name and the
    // address, so the third field cannot be taken for granted.
    keepReferrerPolicies(answer);
    return pictures;
}
