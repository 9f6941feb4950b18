#include "fakes/FakeBrowserPane.h"

#include "common/AppError.h"

#include <QEventLoop>
#include <QTimer>
#include <QWidget>

FakeBrowserPane::FakeBrowserPane(QWidget* parent) : BrowserPane(parent), m_widget(new QWidget(parent)) {}

void FakeBrowserPane::navigate(const QString& text)
{
    if (refuseNavigation)
        throw AppError(QStringLiteral("无法打开这个网址：%1").arg(text));
    navigations.append(text);
    m_documentReadsFrames = readsFrames;
    m_url = QUrl::fromUserInput(text);
}

QList<PictureElement> FakeBrowserPane::documentPictures()
{
    ++documentReads;
    // The engine answers a script later, from the event loop, and the real pane waits for the answer while other
    // events (timers, finished downloads, repaints; not the user's input) are handled meanwhile. So does this one.
    QEventLoop answer;
    QTimer::singleShot(0, &answer, &QEventLoop::quit);
    answer.exec(QEventLoop::ExcludeUserInputEvents);
    if (!documentIsHtml)
        throw AppError(QStringLiteral("Interface not supported"));
    return pictures;
}

void FakeBrowserPane::styleSingleImageBody()
{
    if (failStyling)
        throw AppError(QStringLiteral("styling failed"));
    ++stylings;
}

QList<PictureElement> FakeBrowserPane::readPictures(const PictureReading& reading)
{
    QList<PictureElement> result = documentPictures();
    if (reading.lazy) {
        for (auto it = lazyAddresses.cbegin(); it != lazyAddresses.cend(); ++it) {
            result[it.key()].src = it.value();
            result[it.key()].via = PictureVia::Lazy;
        }
    }
    if (reading.largestCandidates) {
        for (auto it = largestCandidates.cbegin(); it != largestCandidates.cend(); ++it)
            result[it.key()].src = it.value();
    }
    if (reading.backgrounds)
        result.append(backgrounds);
    if (reading.links)
        result.append(links);
    if (reading.frames && m_documentReadsFrames)
        result.append(framePictures);
    return result;
}
