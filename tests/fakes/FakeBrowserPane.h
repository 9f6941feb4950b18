#pragma once

#include "fakes/FakePictureFallbacks.h"
#include "platform/BrowserPane.h"

#include <QHash>
#include <QStringList>

// A browser pane that loads nothing: it records what it was asked to show and serves a scripted document. Its
// answers about the document come through the event loop, as the engine's do.
class FakeBrowserPane final : public BrowserPane
{
    Q_OBJECT

public:
    explicit FakeBrowserPane(QWidget* parent);

    QWidget* widget() override { return m_widget; }
    void navigate(const QString& text) override;
    QUrl currentUrl() const override { return m_url; }
    QList<PictureElement> documentPictures() override;
    // documentPictures() with the addresses of lazyAddresses and largestCandidates in place, then the backgrounds, then
    // the links, as asked.
    QList<PictureElement> readPictures(const PictureReading& reading) override;
    DownloadContext downloadContext() const override { return context; }
    PictureFallbacks* pictureFallbacks() override { return &fallbacks; }
    void setReadsFrames(bool reads) override { readsFrames = reads; }
    void styleSingleImageBody() override;

    // Script
    QList<PictureElement> pictures;
    QHash<int, QString> largestCandidates; // position in `pictures` → the address of its largest candidate
    QList<PictureElement> backgrounds;     // CSS background pictures
    QHash<int, QString> lazyAddresses;     // position in `pictures` → the address a lazy-loading script would show
    QList<PictureElement> links;           // link targets (via Link), each with the index of the picture it wraps
    QList<PictureElement> framePictures;   // the pictures of the page's frames, each with `frame` set
    bool documentIsHtml = true;
    bool refuseNavigation = false;
    bool failStyling = false;
    DownloadContext context; // what picture requests from the current page would send
    FakePictureFallbacks fallbacks; // the error handlers of `pictures` (their `fallback` indexes)
    void setCurrentUrl(const QUrl& url) { m_url = url; }
    void finishLoading() { Q_EMIT documentComplete(); }

    // Record
    QStringList navigations;
    int stylings = 0;
    int documentReads = 0;
    bool readsFrames = false; // as last set; the document loaded since navigate() reads frames as it was set then

private:
    QWidget* m_widget;
    QUrl m_url;
    bool m_documentReadsFrames = false;
};
