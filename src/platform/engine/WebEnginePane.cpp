#include "platform/engine/WebEnginePane.h"

#include "common/AppError.h"
#include "platform/engine/EnginePictureFallbacks.h"
#include "platform/engine/FrameReports.h"
#include "platform/engine/GuardedPage.h"
#include "platform/engine/LoadingReports.h"
#include "platform/engine/PaneDownloadContext.h"
#include "platform/engine/PaneScripts.h"
#include "platform/engine/ReferrerPolicyWait.h"

#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>
#include <utility>

namespace {

// A list of a picture answer: JSON text from the picture scripts (PaneScripts::pictures), an array from the frames'
// reports.
QJsonArray ListField(const QVariantMap& answer, const QString& key)
{
    const QVariant value = answer.value(key);
    if (value.typeId() == QMetaType::QString)
        return QJsonDocument::fromJson(value.toString().toUtf8()).array();
    return QJsonArray::fromVariantList(value.toList());
}

// The engine's code for a load that was given up (net::ERR_ABORTED).
constexpr int kAborted = -3;

} // namespace

void WebEnginePane::setRequestHeaders(const QList<RequestHeader>& headers, bool everywhere)
{
    m_downloadContext->setRequestHeaders(headers, everywhere);
    auto* page = dynamic_cast<GuardedPage*>(m_view->page());
    if (page == nullptr)
        return;
    if (headers.isEmpty() || everywhere) {
        page->setNavigationFilter({});
        return;
    }
    // The page may outlive the pane, with the window that holds both.
    page->setNavigationFilter(
        [pane = QPointer<WebEnginePane>(this)](const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
            if (!pane)
                return true;
            if (type == QWebEnginePage::NavigationTypeRedirect)
                return pane->redirectKeepsHeadersHome(url, isMainFrame);
            const bool carries = pane->m_downloadContext->headerScope().covers(url);
            if (isMainFrame) {
                pane->m_pageCarriesHeaders = carries;
                pane->m_aFrameCarriesHeaders = false;
            } else {
                pane->m_aFrameCarriesHeaders = pane->m_aFrameCarriesHeaders || carries;
            }
            return true;
        });
}

bool WebEnginePane::redirectKeepsHeadersHome(const QUrl& target, bool isMainFrame)
{
    // A hop within the site, or of a load that never had the headers, tells nobody else anything.
    if (m_downloadContext->headerScope().covers(target))
        return true;
    if (isMainFrame) {
        if (!m_pageCarriesHeaders)
            return true;
        m_refusedRedirect = target;
        return false;
    }
    // Which frame a hop belongs to is not told: once any frame began within the site, none may leave it.
    return !m_aFrameCarriesHeaders;
}

void WebEnginePane::setPictureFrames(QHash<QString, FrameReferer> frames)
{
    m_downloadContext->setPictureFrames(std::move(frames));
}

WebEnginePane::WebEnginePane(QWidget* parent, QWebEngineProfile* profile, PageDialogs dialogs)
    : BrowserPane(parent), m_view(new QWebEngineView(parent))
{
    auto* page = new GuardedPage(profile ? profile : QWebEngineProfile::defaultProfile(), m_view, std::move(dialogs));
    m_view->setPage(page);
    // The program writes its own pages in GBK.
    page->settings()->setDefaultTextEncoding(QStringLiteral("GBK"));
    m_downloadContext = std::make_unique<PaneDownloadContext>(*page);
    m_fallbacks = new EnginePictureFallbacks(page, this);
    page->setConsoleReader([pane = QPointer<WebEnginePane>(this)](const QString& message) {
        return pane && pane->takeConsoleReport(message);
    });
    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        m_loading = true;
        m_downloadContext->forgetDocument();
    });
    page->scripts().insert(PaneScripts::atDocumentCreation(QStringLiteral("webpix-referrer-policy-header"),
                                                           PaneScripts::referrerPolicyHeader(), false));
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
    m_loadStartedMs = QDateTime::currentMSecsSinceEpoch();
    m_refusedRedirect.clear();
    m_downloadContext->setHeaderSite(url);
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
    return waitForAnswer(
        [this, script](std::function<void(const QVariant&)> reply) {
            m_view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, std::move(reply));
        },
        timeoutMs);
}

QVariant WebEnginePane::waitForAnswer(const std::function<void(std::function<void(const QVariant&)>)>& ask,
                                      int timeoutMs)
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
    ask([answer](const QVariant& value) {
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
    const QVariantMap answer = waitForAnswer(
                                   [this](std::function<void(const QVariant&)> reply) {
                                       askPictureMap(PictureReading{}, [reply](const QVariantMap& map) { reply(map); });
                                   },
                                   AnswerTimeoutMs)
                                   .toMap();
    return takePictureAnswer(answer);
}

void WebEnginePane::askPictureMap(const PictureReading& reading, std::function<void(const QVariantMap&)> answer)
{
    m_view->page()->runJavaScript(PaneScripts::pictures(reading), QWebEngineScript::ApplicationWorld,
                                  [pane = QPointer<WebEnginePane>(this), answer](const QVariant& value) {
                                      if (!pane)
                                          return;
                                      ReferrerPolicyWait::settle(*pane->m_view->page(), value.toMap(), answer);
                                  });
}

QList<PictureElement> WebEnginePane::takePictureAnswer(const QVariantMap& answer)
{
    QHash<QString, QString> pictureReferrerPolicies;
    QList<PictureElement> pictures = picturesFromAnswer(answer, &pictureReferrerPolicies);
    m_downloadContext->setReferrerPolicies(answer.value(QStringLiteral("referrerPolicy")).toString(),
                                           std::move(pictureReferrerPolicies));
    return pictures;
}

QList<PictureElement> WebEnginePane::picturesFromAnswer(const QVariantMap& answer,
                                                       QHash<QString, QString>* referrerPolicies)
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
    for (const QJsonValue& address : ListField(answer, QStringLiteral("addresses")))
        addresses.append(address.toString());
    QList<PictureElement> pictures;
    const QJsonArray items = ListField(answer, QStringLiteral("pictures"));
    const QJsonArray links = ListField(answer, QStringLiteral("links"));
    pictures.reserve(items.size() + links.size());
    for (const QJsonValue& item : items) {
        const QJsonArray fields = item.toArray();
        PictureElement picture;
        picture.name = fields.at(0).toString();
        picture.src = indexed ? addresses.value(fields.at(1).toInt()) : fields.at(1).toString();
        picture.via = PictureViaFromName(fields.at(3).toString());
        if (fields.size() > 4)
            picture.fallback = fields.at(4).toInt(-1);
        // One address in several elements: the first element's policy, as the first request of it would carry.
        if (const QString policy = fields.at(2).toString();
            referrerPolicies != nullptr && !policy.isEmpty() && !referrerPolicies->contains(picture.src))
            referrerPolicies->insert(picture.src, policy);
        pictures.append(picture);
    }
    for (const QJsonValue& item : links) {
        const QJsonArray fields = item.toArray();
        PictureElement link;
        link.src = fields.at(0).toString();
        link.via = PictureVia::Link;
        link.thumbnail = fields.at(1).toInt();
        pictures.append(link);
    }
    return pictures;
}

void WebEnginePane::askPictures(const PictureReading& reading, std::function<void(const PictureAnswer&)> answer)
{
    askPictureMap(reading, [pane = QPointer<WebEnginePane>(this), answer = std::move(answer)](const QVariantMap& map) {
        if (!pane)
            return;
        PictureAnswer reply;
        try {
            reply.pictures = pane->takePictureAnswer(map);
            reply.documentStartMs = qint64(map.value(QStringLiteral("start")).toDouble());
            reply.documentAddress = map.value(QStringLiteral("address")).toString();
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
    evaluate(PaneScripts::singleImageStyle());
}

PictureFallbacks* WebEnginePane::pictureFallbacks()
{
    return m_fallbacks;
}

DownloadContext WebEnginePane::downloadContext() const
{
    return m_downloadContext->forPage(currentUrl());
}
