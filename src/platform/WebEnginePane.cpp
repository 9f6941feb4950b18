/*
 * Drives a web view that loads pages and asks the loaded document questions through scripts.
 * navigate() marks a load as begun, the page's signals record how it ended and announce
 * documentComplete(), and waitForLoad() judges the load by the same two flags. documentPictures()
 * and styleSingleImageBody() both go through evaluate(), which turns the engine's asynchronous
 * answer into a plain return value by running a nested event loop, so timers and signals can fire
 * before it returns.
 */
#include "platform/WebEnginePane.h"

#include "common/AppError.h"

#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

namespace {

// Links that would open a new window open in the same pane, as an embedded browser has no windows of its own.
class SingleWindowPage final : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return this; }
};

// Problems come back as an "error" entry, which documentPictures() turns into a message. The src
// property, unlike the attribute, is already resolved to an absolute address.
const char* const kPicturesScript = R"JS(
(function () {
    if (!document || !document.documentElement)
        return { error: "nodocument" };
    var type = document.contentType || "";
    if (type !== "text/html" && type !== "application/xhtml+xml")
        return { error: "nothtml" };
    var images = document.images, pictures = [];
    for (var i = 0; i < images.length; ++i)
        pictures.push([String(images[i].name || ""), String(images[i].src || "")]);
    return { pictures: pictures };
})()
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

WebEnginePane::WebEnginePane(QWidget* parent, QWebEngineProfile* profile)
    : BrowserPane(parent)
    , m_view(new QWebEngineView(parent))
{
    auto* page = new SingleWindowPage(profile ? profile : QWebEngineProfile::defaultProfile(), m_view);
    m_view->setPage(page);
    // The program writes its own pages in GBK.
    page->settings()->setDefaultTextEncoding(QStringLiteral("GBK"));
    connect(page, &QWebEnginePage::loadStarted, this, [this] { m_loading = true; });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // Both flags are set before the signal, since whoever hears it, waitForLoad() included,
        // may read them at once.
        m_loading = false;
        m_lastLoadOk = ok;
        Q_EMIT documentComplete();
    });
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
    // Typed text without a scheme gets one here: "example.com" becomes an http address.
    return QUrl::fromUserInput(text);
}

void WebEnginePane::navigate(const QString& text)
{
    const QUrl url = urlFromUserText(text);
    if (!url.isValid())
        throw AppError(QStringLiteral("无法打开这个网址：%1").arg(text));
    // Set here without waiting for loadStarted, so that waitForLoad() called right after
    // navigate() waits for this load and does not return the previous one's result.
    m_loading = true;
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
    auto answer = std::make_shared<Answer>();
    // The callback holds its own share of the answer, which keeps the event loop it quits alive
    // after a timeout.
    m_view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant& value) {
        answer->arrived = true;
        answer->value = value;
        answer->loop.quit();
    });
    // A quit() before exec() has no effect, so an answer that is already here must skip the loop
    // or it would wait out the whole time.
    if (!answer->arrived) {
        QTimer::singleShot(timeoutMs, &answer->loop, &QEventLoop::quit);
        answer->loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!answer->arrived)
        throw AppError(QStringLiteral("网页没有响应，请稍后再试。"));
    return answer->value;
}

bool WebEnginePane::waitForLoad(int timeoutMs)
{
    if (m_loading) {
        QEventLoop loop;
        connect(this, &BrowserPane::documentComplete, &loop, &QEventLoop::quit);
        // The loop is the timer's context: once it is destroyed, a timer still running has nothing
        // to call.
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // After a timeout m_loading is still true, so this gives false as for a failed load.
    return !m_loading && m_lastLoadOk;
}

QList<PictureElement> WebEnginePane::documentPictures()
{
    if (currentUrl().isEmpty())
        throw AppError(QStringLiteral("浏览页面还没有打开网页，请先跳转网址。"));
    const QVariantMap answer = evaluate(QString::fromLatin1(kPicturesScript)).toMap();
    const QString error = answer.value(QStringLiteral("error")).toString();
    if (error == QLatin1String("nothtml"))
        throw AppError(QStringLiteral("Interface not supported"));
    // Also catches an answer that was no object: toMap() made it empty, with neither entry.
    if (!error.isEmpty() || !answer.contains(QStringLiteral("pictures")))
        throw AppError(QStringLiteral("浏览页面还没有打开网页，请先跳转网址。"));

    QList<PictureElement> pictures;
    const QVariantList items = answer.value(QStringLiteral("pictures")).toList();
    pictures.reserve(items.size());
    for (const QVariant& item : items) {
        const QVariantList fields = item.toList();
        // value() gives an empty text for a field that is absent; the other members keep their
        // defaults.
        pictures.append(PictureElement{fields.value(0).toString(), fields.value(1).toString()});
    }
    return pictures;
}

void WebEnginePane::styleSingleImageBody()
{
    // The script's "nobody" is ignored, so a document without a body stays unstyled silently, but
    // a timeout still throws.
    evaluate(QString::fromLatin1(kSingleImageStyleScript));
}
