// The batch run's reading of a document: responsive pictures by their largest candidate, lazy-loading addresses and
// CSS background pictures, in a script of its own beside the pane's picture script, and the pictures of the page's
// frames.
#include "platform/engine/WebEnginePane.h"

#include "common/AppError.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// Called with four booleans: the largest candidates, the background pictures, lazy-loading addresses, links.
const char* const kReadPicturesScript = R"JS(
(function (largest, backgrounds, lazy, links) {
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
        for (var a = 0; a < lazyAttributes.length; ++a) {
            var address = pictureAddress(image.getAttribute(lazyAttributes[a]));
            if (address)
                return address;
        }
        var list = [];
        sourceCandidates(image, "data-srcset", list);
        candidates(image.getAttribute("data-srcset") || "", list);
        var fromList = fromSrcset(list);
        if (fromList)
            return fromList;
        var noscript = noscriptOf(image);
        return noscript ? noscriptAddress(noscript) : "";
    }

    var images = document.images, pictures = [], imageIndexes = new Map();
    for (var i = 0; i < images.length; ++i) {
        var image = images[i];
        imageIndexes.set(image, i);
        var src = String(image.src || "");
        if (largest && (image.hasAttribute("srcset") ||
                        (image.parentElement && image.parentElement.tagName === "PICTURE"))) {
            var chosen = largestOf(image);
            if (chosen)
                src = chosen;
        }
        var via = "";
        if (lazy) {
            // An element that shows a placeholder may still show a real address through its srcset.
            if (!pictureAddress(src)) {
                var shown = [];
                candidates(image.getAttribute("srcset") || "", shown);
                src = fromSrcset(shown) || src;
            }
            var lazyAddress = lazyAddressOf(image);
            if (lazyAddress && lazyAddress !== src) {
                src = lazyAddress;
                via = "lazy";
            }
        }
        pictures.push([String(image.name || ""), src, String(image.referrerPolicy || ""), via]);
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
)JS";

} // namespace

QString WebEnginePane::readPicturesCall(const PictureReading& reading)
{
    return QString::fromLatin1(kReadPicturesScript) +
           QStringLiteral("(%1, %2, %3, %4)")
               .arg(reading.largestCandidates ? QLatin1String("true") : QLatin1String("false"),
                    reading.backgrounds ? QLatin1String("true") : QLatin1String("false"),
                    reading.lazy ? QLatin1String("true") : QLatin1String("false"),
                    reading.links ? QLatin1String("true") : QLatin1String("false"));
}

QList<PictureElement> WebEnginePane::readPictures(const PictureReading& reading)
{
    if (!reading.any())
        return documentPictures();
    if (currentUrl().isEmpty())
        throw AppError(QStringLiteral("浏览页面还没有打开网页，请先跳转网址。"));
    const QVariantMap answer = evaluate(picturesScript(reading)).toMap();
    QList<PictureElement> pictures = picturesFromAnswer(answer);
    keepReferrerPolicies(answer);
    return pictures;
}

// Frames. A page's script cannot reach into a frame of another origin, and this Qt has no API for frames: each
// frame's document gets a script of the program's own world instead, which reads its pictures when the page's
// document (the program's world there) asks, and reports them on its console, which the program reads.
namespace {

// Called with the program's token, the reading function and the referrer-policy function.
const char* const kFrameScript = R"JS(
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
)JS";

// Called in the page's document with the round's mark and the reading's four booleans: asks every frame, depth
// first in document order, and lists them with their addresses where the page may read them.
const char* const kAskFramesScript = R"JS(
(function (ask, largest, backgrounds, lazy, links) {
    var listed = [];
    (function visit(w, path) {
        for (var i = 0; i < w.length; ++i) {
            var child = w[i], address = "", at = path.concat([i]);
            try {
                address = String(child.location.href);
            } catch (e) {
            }
            listed.push([at.join("."), address]);
            var question = { webpixFrames: ask, largest: largest, backgrounds: backgrounds, lazy: lazy, links: links };
            child.postMessage(question, "*");
            visit(child, at);
        }
    })(window, []);
    return listed;
})
)JS";

QString randomToken()
{
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toHex());
}

QString jsBoolean(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

struct WebEnginePane::FrameRound
{
    QString ask;
    bool listed = false;
    QList<std::pair<QString, QString>> frames; // path, address as the page could read it
    QHash<QString, QStringList> parts;         // reports in parts, by their id
    QHash<QString, QVariantMap> reports;       // by path
    QEventLoop loop;

    void quitWhenComplete()
    {
        if (!listed)
            return;
        for (const auto& frame : std::as_const(frames)) {
            if (!reports.contains(frame.first))
                return;
        }
        loop.quit();
    }
};

void WebEnginePane::setReadsFrames(bool reads)
{
    QWebEngineScriptCollection& scripts = m_view->page()->scripts();
    for (const QWebEngineScript& script : scripts.find(QStringLiteral("webpix-frame-reading")))
        scripts.remove(script);
    for (const QWebEngineScript& script : scripts.find(QStringLiteral("webpix-frame-referrer-policy-header")))
        scripts.remove(script);
    m_frameToken.clear();
    if (!reads)
        return;
    m_frameToken = randomToken();
    QWebEngineScript reading;
    reading.setName(QStringLiteral("webpix-frame-reading"));
    reading.setSourceCode(QString::fromLatin1(kFrameScript) + QStringLiteral("(\"%1\", ").arg(m_frameToken) +
                          QString::fromLatin1(kReadPicturesScript) + QStringLiteral(", ") +
                          documentReferrerPolicyFunction() + QStringLiteral(");"));
    reading.setInjectionPoint(QWebEngineScript::DocumentCreation);
    reading.setWorldId(QWebEngineScript::ApplicationWorld);
    reading.setRunsOnSubFrames(true);
    scripts.insert(reading);
    // A frame's referrer policy may come in its header, as the page's does.
    QWebEngineScript header;
    header.setName(QStringLiteral("webpix-frame-referrer-policy-header"));
    header.setSourceCode(QStringLiteral("if (window !== window.top) ") + referrerPolicyHeaderScript());
    header.setInjectionPoint(QWebEngineScript::DocumentCreation);
    header.setWorldId(QWebEngineScript::ApplicationWorld);
    header.setRunsOnSubFrames(true);
    scripts.insert(header);
    if (auto* page = dynamic_cast<GuardedPage*>(m_view->page()))
        page->setConsoleReader([pane = QPointer<WebEnginePane>(this)](const QString& message) {
            return pane && pane->takeFrameReport(message);
        });
}

bool WebEnginePane::takeFrameReport(const QString& message)
{
    if (m_frameToken.isEmpty() || !message.startsWith(m_frameToken + QLatin1Char(' ')))
        return false;
    // token ask id part parts text
    const QStringList fields = message.split(QLatin1Char(' '));
    if (!m_frameRound || fields.size() < 6 || fields.at(1) != m_frameRound->ask)
        return true; // a late report of an earlier round
    const QString& id = fields.at(2);
    const int part = fields.at(3).toInt();
    const int count = fields.at(4).toInt();
    if (count < 1 || part < 0 || part >= count)
        return true;
    QStringList& parts = m_frameRound->parts[id];
    if (parts.isEmpty())
        parts.resize(count);
    if (parts.size() != count)
        return true;
    parts[part] = message.section(QLatin1Char(' '), 5);
    if (std::any_of(parts.cbegin(), parts.cend(), [](const QString& text) { return text.isNull(); }))
        return true;
    const QVariantMap report = QJsonDocument::fromJson(parts.join(QString()).toUtf8()).object().toVariantMap();
    m_frameRound->parts.remove(id);
    const QString path = report.value(QStringLiteral("path")).toString();
    if (!path.isEmpty() && !m_frameRound->reports.contains(path))
        m_frameRound->reports.insert(path, report);
    m_frameRound->quitWhenComplete();
    return true;
}

QList<WebEnginePane::FrameAnswer> WebEnginePane::readFramePictures(const PictureReading& reading, int timeoutMs)
{
    if (m_frameToken.isEmpty())
        return {};
    if (m_waitsInterrupted)
        throw AppError(QStringLiteral("stopped"));
    auto round = std::make_shared<FrameRound>();
    round->ask = randomToken();
    m_frameRound = round;
    const auto endRound = qScopeGuard([this] { m_frameRound.reset(); });
    const QString ask = QString::fromLatin1(kAskFramesScript) +
                        QStringLiteral("(\"%1\", %2, %3, %4, %5)")
                            .arg(round->ask, jsBoolean(reading.largestCandidates), jsBoolean(reading.backgrounds),
                                 jsBoolean(reading.lazy), jsBoolean(reading.links));
    m_view->page()->runJavaScript(ask, QWebEngineScript::ApplicationWorld, [round](const QVariant& value) {
        for (const QVariant& item : value.toList()) {
            const QVariantList fields = item.toList();
            round->frames.append({fields.value(0).toString(), fields.value(1).toString()});
        }
        round->listed = true;
        round->quitWhenComplete();
    });
    {
        const GuardedPage::ProgramWait wait;
        QTimer::singleShot(timeoutMs, &round->loop, &QEventLoop::quit);
        connect(this, &WebEnginePane::waitsCutShort, &round->loop, &QEventLoop::quit);
        round->quitWhenComplete();
        if (!round->listed || round->reports.size() < round->frames.size())
            round->loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (m_waitsInterrupted)
        throw AppError(QStringLiteral("stopped"));

    QList<FrameAnswer> answers;
    for (const auto& [path, listedAddress] : std::as_const(round->frames)) {
        FrameAnswer frame;
        frame.path = path;
        frame.address = listedAddress;
        const auto report = round->reports.constFind(path);
        if (report == round->reports.cend()) {
            answers.append(frame);
            continue;
        }
        frame.answered = true;
        frame.address = report->value(QStringLiteral("address")).toString();
        frame.referrerPolicy = report->value(QStringLiteral("referrerPolicy")).toString();
        const QString error = report->value(QStringLiteral("error")).toString();
        if (error == QLatin1String("nothtml") &&
            report->value(QStringLiteral("type")).toString().startsWith(QLatin1String("image/"))) {
            // A frame that shows a picture alone.
            PictureElement picture;
            picture.name = QStringLiteral("IMG");
            picture.src = frame.address;
            picture.frame = frame.address;
            frame.pictures.append(picture);
        }
        if (error.isEmpty()) {
            try {
                frame.pictures = picturesFromAnswer(*report);
            } catch (const AppError&) {
                frame.pictures.clear(); // a report without pictures: the frame holds none to read
            }
            for (PictureElement& picture : frame.pictures)
                picture.frame = frame.address;
            for (const QVariant& item : report->value(QStringLiteral("pictures")).toList()) {
                const QVariantList fields = item.toList();
                const QString src = fields.value(1).toString();
                const QString policy = fields.value(2).toString();
                if (!policy.isEmpty() && !frame.pictureReferrerPolicies.contains(src))
                    frame.pictureReferrerPolicies.insert(src, policy);
            }
        }
        answers.append(frame);
    }
    return answers;
}
