#include "fakes/FakeBrowserPane.h"

#include "common/AppError.h"

#include <QWidget>

FakeBrowserPane::FakeBrowserPane(QWidget* parent) : BrowserPane(parent), m_widget(new QWidget(parent)) {}

void FakeBrowserPane::navigate(const QString& text)
{
    if (refuseNavigation)
        throw AppError(QStringLiteral("无法打开这个网址：%1").arg(text));
    navigations.append(text);
    m_url = QUrl::fromUserInput(text);
}

QList<PictureElement> FakeBrowserPane::documentPictures()
{
    ++documentReads;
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
    return result;
}
