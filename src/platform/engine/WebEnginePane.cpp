#include "platform/engine/WebEnginePane.h"

#include "common/AppError.h"
#include "platform/engine/GuardedPage.h"

#include <QDateTime>
#include <QEventLoop>
#include <QNetworkCookie>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <memory>
#include <utility>

namespace {

// The engine's code for a load that was given up (net::ERR_ABORTED).
constexpr int kAborted = -3;

const char* const kPicturesScript = R"JS(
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
)JS";

// Asks the page's server once more for the document's headers, for the Referrer-Policy header, which scripts cannot
// read otherwise. Runs in the program's world as the document is created, so that the answer is in long before the
// page has loaded; it stays in that world's window, out of the page's reach.
const char* const kReferrerPolicyHeaderScript = R"JS(
(function () {
    if (location.protocol !== "http:" && location.protocol !== "https:")
        return;
    fetch(location.href, { method: "HEAD", credentials: "same-origin" }).then(function (response) {
        window.webpixReferrerPolicyHeader = response.headers.get("Referrer-Policy") || "";
    }, function () {});
})();
)JS";

// Called with a picture script's answer; adds the document's referrer policy: the header's, unless a
// <meta name="referrer"> sets one, the last that does (an unknown value changes nothing).
const char* const kDocumentReferrerPolicyCall = R"JS(
(function (answer) {
    if (!answer || answer.error)
        return answer;
    var tokens = ["no-referrer", "no-referrer-when-downgrade", "same-origin", "origin", "strict-origin",
                  "origin-when-cross-origin", "strict-origin-when-cross-origin", "unsafe-url"];
    var legacy = { "never": "no-referrer", "default": "strict-origin-when-cross-origin", "always": "unsafe-url",
                   "origin-when-crossorigin": "origin-when-cross-origin" };
    var policy = "";
    var header = window.webpixReferrerPolicyHeader;
    if (typeof header === "string") {
        header.split(",").forEach(function (token) {
            token = token.trim().toLowerCase();
            if (tokens.indexOf(token) >= 0)
                policy = token;
        });
    }
    var metas = document.getElementsByTagName("meta");
    for (var i = 0; i < metas.length; ++i) {
        if (String(metas[i].getAttribute("name") || "").toLowerCase() !== "referrer")
            continue;
        var value = String(metas[i].getAttribute("content") || "").trim().toLowerCase();
        if (Object.prototype.hasOwnProperty.call(legacy, value))
            value = legacy[value];
        if (tokens.indexOf(value) >= 0)
            policy = value;
    }
    answer.referrerPolicy = policy;
    return answer;
})
)JS";

// The body's scroll attribute first, then border, border style, margin, padding and overflow of its style.
const char* const kSingleImageStyleScript = R"JS(
(function () {
    var body = document.body;
    if (!body)
        return "nobody";
    body.setAttribute("scroll", "no");
    body.style.border = "0";
    body.style.borderStyle = "none";
    body.style.margin = "0";
    body.style.padding = "0";
    body.style.overflow = "hidden";
    return "ok";
})()
)JS";

} // namespace

// Picture downloads go past the browser, so they need a copy of its cookies. The cookie store only reports changes
// (and, on loadAllCookies(), the cookies it reads from disk), so the copy must listen from the first pane on: it
// belongs to the profile, and every later pane on the profile shares it.
class WebEnginePane::CookieCopy final : public QObject
{
public:
    explicit CookieCopy(QWebEngineProfile* profile);

    const QList<QNetworkCookie>& cookies() const { return m_cookies; }

private:
    void keep(const QNetworkCookie& cookie);
    void forget(const QNetworkCookie& cookie);

    QList<QNetworkCookie> m_cookies;
};

WebEnginePane::CookieCopy::CookieCopy(QWebEngineProfile* profile) : QObject(profile)
{
    setObjectName(QStringLiteral("WebEnginePane::CookieCopy"));
    QWebEngineCookieStore* store = profile->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie& cookie) { keep(cookie); });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this,
            [this](const QNetworkCookie& cookie) { forget(cookie); });
    store->loadAllCookies();
}

void WebEnginePane::CookieCopy::keep(const QNetworkCookie& cookie)
{
    // A new value of a cookie comes as the old one removed and the new one added; replacing keeps it right even
    // when the two come the other way round.
    forget(cookie);
    m_cookies.append(cookie);
}

void WebEnginePane::CookieCopy::forget(const QNetworkCookie& cookie)
{
    m_cookies.removeIf([&](const QNetworkCookie& kept) { return kept.hasSameIdentifier(cookie); });
}

namespace {

// Adds the same headers to every request of a page.
class HeaderInterceptor final : public QWebEngineUrlRequestInterceptor
{
public:
    HeaderInterceptor(QList<RequestHeader> headers, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), m_headers(std::move(headers))
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        for (const RequestHeader& header : m_headers)
            info.setHttpHeader(header.name, header.value);
    }

private:
    const QList<RequestHeader> m_headers;
};

} // namespace

void WebEnginePane::setRequestHeaders(const QList<RequestHeader>& headers)
{
    m_requestHeaders = headers;
    QWebEnginePage* page = m_view->page();
    page->setUrlRequestInterceptor(headers.isEmpty() ? nullptr : new HeaderInterceptor(headers, page));
}

WebEnginePane::CookieCopy* WebEnginePane::cookieCopyOf(QWebEngineProfile* profile)
{
    const auto children =
        profile->findChildren<QObject*>(QStringLiteral("WebEnginePane::CookieCopy"), Qt::FindDirectChildrenOnly);
    for (QObject* child : children) {
        if (auto* copy = dynamic_cast<CookieCopy*>(child))
            return copy;
    }
    return new CookieCopy(profile);
}

WebEnginePane::WebEnginePane(QWidget* parent, QWebEngineProfile* profile, PageDialogs dialogs)
    : BrowserPane(parent), m_view(new QWebEngineView(parent))
{
    auto* page = new GuardedPage(profile ? profile : QWebEngineProfile::defaultProfile(), m_view, std::move(dialogs));
    m_view->setPage(page);
    // The program writes its own pages in GBK.
    page->settings()->setDefaultTextEncoding(QStringLiteral("GBK"));
    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        m_loading = true;
        // What the last document said about the Referer is not the next one's.
        m_referrerPolicy.clear();
        m_pictureReferrerPolicies.clear();
        m_pictureFrames.clear();
    });
    QWebEngineScript headerRead;
    headerRead.setName(QStringLiteral("webpix-referrer-policy-header"));
    headerRead.setSourceCode(QString::fromLatin1(kReferrerPolicyHeaderScript));
    headerRead.setInjectionPoint(QWebEngineScript::DocumentCreation);
    headerRead.setWorldId(QWebEngineScript::ApplicationWorld);
    headerRead.setRunsOnSubFrames(false);
    page->scripts().insert(headerRead);
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        // Only a page that could not be fetched at all is replaced by the engine's error page. A load given up for
        // another (a new address, a link that became a download) leaves the page before it, and a server's answer
        // with an error status ("not found") is a page of the server's own.
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            if (!info.isErrorPage())
                m_pageFailed = false;
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            if (info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain && info.errorCode() != kAborted)
                m_pageFailed = true;
            break;
        default:
            break;
        }
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_loading = false;
        m_lastLoadOk = ok;
        Q_EMIT documentComplete();
    });
    m_cookies = cookieCopyOf(page->profile());
}

WebEnginePane::WebEnginePane(QWidget* parent, PaneKind kind, QWebEngineProfile* profile)
    : WebEnginePane(parent, profile)
{
    if (kind != PaneKind::Preview)
        return;
    QWebEngineSettings* settings = m_view->page()->settings();
    // The preview file is local and its pictures are on the web, which a local page may not load by default.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    // The captions ask for a face this system lacks; the engine then takes its default family.
    const QString family = previewFontFamily();
    settings->setFontFamily(QWebEngineSettings::StandardFont, family);
    settings->setFontFamily(QWebEngineSettings::SansSerifFont, family);
}

QString WebEnginePane::previewFontFamily()
{
    return QStringLiteral("Noto Sans CJK SC");
}

WebEnginePane::~WebEnginePane() = default;

QWidget* WebEnginePane::widget()
{
    return m_view;
}

QUrl WebEnginePane::urlFromUserText(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QUrl(QStringLiteral("about:blank"));
    return QUrl::fromUserInput(text);
}

void WebEnginePane::navigate(const QString& text)
{
    const QUrl url = urlFromUserText(text);
    if (!url.isValid())
        throw AppError(QStringLiteral("无法打开这个网址：%1").arg(text));
    m_loading = true;
    if (auto* page = dynamic_cast<GuardedPage*>(m_view->page()))
        page->leave();
    m_view->setUrl(url);
}

QUrl WebEnginePane::currentUrl() const
{
    return m_view->url();
}

QVariant WebEnginePane::evaluate(const QString& script, int timeoutMs)
{
    // The answer may come after we gave up waiting, so what the callback touches must outlive this call.
    struct Answer
    {
        bool arrived = false;
        QVariant value;
        QEventLoop loop;
    };
    if (m_waitsInterrupted)
        throw AppError(QStringLiteral("stopped"));
    // Its scripts wait for the person's answer, and so would this.
    if (auto* page = dynamic_cast<GuardedPage*>(m_view->page()); page && page->asking())
        throw AppError(QStringLiteral("网页正在显示对话框，请先回答它，再试一次。"));
    auto answer = std::make_shared<Answer>();
    m_view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant& value) {
        answer->arrived = true;
        answer->value = value;
        answer->loop.quit();
    });
    if (!answer->arrived) {
        const GuardedPage::ProgramWait wait;
        QTimer::singleShot(timeoutMs, &answer->loop, &QEventLoop::quit);
        connect(this, &WebEnginePane::waitsCutShort, &answer->loop, &QEventLoop::quit);
        answer->loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!answer->arrived && m_waitsInterrupted)
        throw AppError(QStringLiteral("stopped"));
    if (!answer->arrived)
        throw AppError(QStringLiteral("网页没有响应，请稍后再试。"));
    return answer->value;
}

bool WebEnginePane::waitForLoad(int timeoutMs)
{
    if (m_loading && !m_waitsInterrupted) {
        const GuardedPage::ProgramWait wait;
        QEventLoop loop;
        connect(this, &BrowserPane::documentComplete, &loop, &QEventLoop::quit);
        connect(this, &WebEnginePane::waitsCutShort, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return !m_waitsInterrupted && !m_loading && m_lastLoadOk;
}

void WebEnginePane::interruptWaits()
{
    m_waitsInterrupted = true;
    Q_EMIT waitsCutShort();
}

QList<PictureElement> WebEnginePane::documentPictures()
{
    if (currentUrl().isEmpty())
        throw AppError(QStringLiteral("浏览页面还没有打开网页，请先跳转网址。"));
    // The engine's error page stands in for the page; its pictures are the engine's own, not the page's.
    if (m_pageFailed && !m_loading)
        throw AppError(QStringLiteral("网页没有打开：%1\n请检查网址后重新跳转。").arg(currentUrl().toDisplayString()));
    const QVariantMap answer = evaluate(picturesScript(PictureReading{})).toMap();
    QList<PictureElement> pictures = picturesFromAnswer(answer);
    keepReferrerPolicies(answer);
    return pictures;
}

QString WebEnginePane::documentReferrerPolicyFunction()
{
    return QString::fromLatin1(kDocumentReferrerPolicyCall);
}

QString WebEnginePane::referrerPolicyHeaderScript()
{
    return QString::fromLatin1(kReferrerPolicyHeaderScript);
}

QString WebEnginePane::picturesScript(const PictureReading& reading)
{
    const QString pictures = reading.any() ? readPicturesCall(reading) : QString::fromLatin1(kPicturesScript);
    return QString::fromLatin1(kDocumentReferrerPolicyCall) + QLatin1Char('(') + pictures + QLatin1Char(')');
}

void WebEnginePane::keepReferrerPolicies(const QVariantMap& answer)
{
    m_referrerPolicy = answer.value(QStringLiteral("referrerPolicy")).toString();
    m_pictureReferrerPolicies.clear();
    const bool indexed = answer.contains(QStringLiteral("addresses"));
    const QVariantList addresses = answer.value(QStringLiteral("addresses")).toList();
    for (const QVariant& item : answer.value(QStringLiteral("pictures")).toList()) {
        const QVariantList fields = item.toList();
        const QString policy = fields.value(2).toString();
        if (policy.isEmpty())
            continue;
        const QString src = indexed ? addresses.value(fields.value(1).toInt()).toString() : fields.value(1).toString();
        // One address in several elements: the first element's policy, as the first request of it would carry.
        if (!m_pictureReferrerPolicies.contains(src))
            m_pictureReferrerPolicies.insert(src, policy);
    }
}

QList<PictureElement> WebEnginePane::picturesFromAnswer(const QVariantMap& answer)
{
    const QString error = answer.value(QStringLiteral("error")).toString();
    if (error == QLatin1String("nothtml"))
        throw AppError(QStringLiteral("Interface not supported"));
    if (!error.isEmpty() || !answer.contains(QStringLiteral("pictures")))
        throw AppError(QStringLiteral("浏览页面还没有打开网页，请先跳转网址。"));

    // The picture script sends each distinct address once and the pictures by its index; the reading script sends
    // every picture's address.
    const bool indexed = answer.contains(QStringLiteral("addresses"));
    QStringList addresses;
    for (const QVariant& address : answer.value(QStringLiteral("addresses")).toList())
        addresses.append(address.toString());
    QList<PictureElement> pictures;
    const QVariantList items = answer.value(QStringLiteral("pictures")).toList();
    pictures.reserve(items.size());
    for (const QVariant& item : items) {
        const QVariantList fields = item.toList();
        const QString src = indexed ? addresses.value(fields.value(1).toInt()) : fields.value(1).toString();
        PictureElement picture;
        picture.name = fields.value(0).toString();
        picture.src = src;
        picture.via = PictureViaFromName(fields.value(3).toString());
        pictures.append(picture);
    }
    for (const QVariant& item : answer.value(QStringLiteral("links")).toList()) {
        const QVariantList fields = item.toList();
        PictureElement link;
        link.src = fields.value(0).toString();
        link.via = PictureVia::Link;
        link.thumbnail = fields.value(1).toInt();
        pictures.append(link);
    }
    return pictures;
}

void WebEnginePane::askPictures(const PictureReading& reading, std::function<void(const PictureAnswer&)> answer)
{
    m_view->page()->runJavaScript(
        picturesScript(reading), QWebEngineScript::ApplicationWorld,
        [pane = QPointer<WebEnginePane>(this), answer = std::move(answer)](const QVariant& value) {
            if (!pane)
                return;
            const QVariantMap map = value.toMap();
            PictureAnswer reply;
            try {
                reply.pictures = picturesFromAnswer(map);
                reply.documentStartMs = qint64(map.value(QStringLiteral("start")).toDouble());
                reply.documentAddress = map.value(QStringLiteral("address")).toString();
                pane->keepReferrerPolicies(map);
            } catch (const AppError& error) {
                reply.error = error.message();
                reply.documentAddress = map.value(QStringLiteral("address")).toString();
                reply.contentType = map.value(QStringLiteral("type")).toString();
            }
            answer(reply);
        });
}

void WebEnginePane::setLoadsPictures(bool loads)
{
    m_view->page()->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, loads);
}

void WebEnginePane::styleSingleImageBody()
{
    evaluate(QString::fromLatin1(kSingleImageStyleScript));
}

DownloadContext WebEnginePane::downloadContext() const
{
    DownloadContext context;
    context.referer = refererFor(currentUrl());
    context.userAgent = m_view->page()->profile()->httpUserAgent();
    context.referrerPolicy = m_referrerPolicy;
    context.pictureReferrerPolicies = m_pictureReferrerPolicies;
    context.headers = m_requestHeaders;
    context.pictureFrames = m_pictureFrames;
    if (!m_cookies)
        return context;
    // Cookies come while a page loads, so this page's host is the best guess for one without a domain. The store
    // reports an expired cookie as removed only when it next looks at it.
    const QString originHost = currentUrl().host();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const QNetworkCookie& cookie : m_cookies->cookies()) {
        const std::optional<DownloadCookie> converted = downloadCookieFrom(cookie, originHost);
        if (!converted || (converted->expires != 0 && converted->expires <= now))
            continue;
        // A page that is no web page (a local file) is no cookie's site: its pictures get only the cookies that go
        // to other sites too.
        if (!currentUrl().isEmpty() && context.referer.isEmpty() &&
            !(converted->sameSite == CookieSameSite::None && converted->secure))
            continue;
        context.cookies.append(*converted);
    }
    return context;
}

QString WebEnginePane::refererFor(const QUrl& page)
{
    const QString scheme = page.scheme().toLower();
    if (!page.isValid() || page.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return page.adjusted(QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded);
}

std::optional<DownloadCookie> WebEnginePane::downloadCookieFrom(const QNetworkCookie& cookie, const QString& originHost)
{
    DownloadCookie converted;
    // The engine writes a cookie for a whole domain with a leading dot and a cookie for one host without.
    converted.domain = cookie.domain();
    while (converted.domain.startsWith(QLatin1Char('.'))) {
        converted.domain.remove(0, 1);
        converted.includeSubdomains = true;
    }
    if (converted.domain.isEmpty()) {
        converted.domain = originHost;
        converted.includeSubdomains = false;
    }
    if (converted.domain.isEmpty() || cookie.name().isEmpty())
        return std::nullopt;
    converted.path = cookie.path().isEmpty() ? QStringLiteral("/") : cookie.path();
    converted.secure = cookie.isSecure();
    // A cookie dated before 1970 has expired; 1 keeps it apart from a session cookie.
    converted.expires = cookie.isSessionCookie() ? 0 : qMax<qint64>(1, cookie.expirationDate().toSecsSinceEpoch());
    converted.name = QString::fromUtf8(cookie.name());
    converted.value = QString::fromUtf8(cookie.value());
    switch (cookie.sameSitePolicy()) {
    case QNetworkCookie::SameSite::None:
        converted.sameSite = CookieSameSite::None;
        break;
    case QNetworkCookie::SameSite::Strict:
        converted.sameSite = CookieSameSite::Strict;
        break;
    case QNetworkCookie::SameSite::Default:
    case QNetworkCookie::SameSite::Lax:
        converted.sameSite = CookieSameSite::Lax;
        break;
    }
    return converted;
}
