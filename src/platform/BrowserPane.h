#pragma once

#include "platform/DownloadTypes.h"
#include "platform/PictureElement.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class PictureFallbacks;
class QWidget;

// What a pane shows: web pages the user browses, or the pages the program writes into its preview file (a local
// file whose pictures are web addresses).
enum class PaneKind
{
    Browse,
    Preview,
};

// An embedded browser: the browse pane, the preview pane and the single-image pane each hold one.
// Calls that ask the document something wait for the answer while the window keeps painting;
// user input waits until the running command has ended.
class BrowserPane : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QWidget* widget() = 0;

    // Starts loading and returns at once. The text is read like a browser's address bar reads it.
    // Throws AppError when the address cannot be loaded at all.
    virtual void navigate(const QString& text) = 0;

    // The address of the document the pane holds now; empty before anything was loaded.
    virtual QUrl currentUrl() const = 0;

    // The document's pictures in document order. Throws AppError("Interface not supported") when the
    // document is not HTML, and AppError when there is no document yet.
    virtual QList<PictureElement> documentPictures() = 0;
    // documentPictures(), read as `reading` asks; with nothing asked the same list. Throws as documentPictures().
    virtual QList<PictureElement> readPictures(const PictureReading& reading) = 0;

    // From the next document on, the pane can read the pictures of a page's frames (PictureReading::frames).
    virtual void setReadsFrames(bool reads) = 0;

    // What a picture request from the current page sends: the page as Referer, the browser's User-Agent and the
    // cookies of the browsing session.
    virtual DownloadContext downloadContext() const = 0;

    // The error handlers of the pictures of the document the pane holds; null when the pane cannot run them. Lives
    // as long as the pane.
    virtual PictureFallbacks* pictureFallbacks() { return nullptr; }

    // Puts a lone picture in the top-left corner: no scroll bars, no border, margin or padding on the body.
    virtual void styleSingleImageBody() = 0;

Q_SIGNALS:
    // The pane finished loading a document.
    void documentComplete();
};
