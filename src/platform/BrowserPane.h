#pragma once

#include "platform/DownloadTypes.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QWidget;

// What a pane shows: web pages the user browses, or the pages the program writes into its preview file (a local
// file whose pictures are web addresses).
enum class PaneKind
{
    Browse,
    Preview,
};

// A picture element of the loaded document, as its DOM reports it.
struct PictureElement
{
    QString name;
    QString src; // resolved, absolute
    // Where a batch run's reading found the address when not in what the element shows: "lazy" (a lazy-loading
    // attribute or a <noscript> fallback), "link" (a link's target); empty otherwise.
    QString via;
    int thumbnail = -1; // of a link: the index in the list of the picture the link wraps; -1 for none
    QString frame; // the address of the frame's document that holds it; empty for the page's own document

    friend bool operator==(const PictureElement&, const PictureElement&) = default;
};

// What a batch run may ask to read of a document beyond its <img> elements' src.
struct PictureReading
{
    bool largestCandidates = false; // a picture with srcset or inside <picture>: its largest candidate
    bool backgrounds = false;       // then the CSS background pictures of visible elements, in document order
    bool lazy = false; // the address a lazy-loading script would put in place (data-src …, <noscript> fallbacks)
    // Last, the http, https and file targets of the page's links (<a href>, <area href>) in document order, with
    // via "link" and the picture each wraps.
    bool links = false;

    bool any() const { return largestCandidates || backgrounds || lazy || links; }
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

    // What a picture request from the current page sends: the page as Referer, the browser's User-Agent and the
    // cookies of the browsing session.
    virtual DownloadContext downloadContext() const = 0;

    // Puts a lone picture in the top-left corner: no scroll bars, no border, margin or padding on the body.
    virtual void styleSingleImageBody() = 0;

Q_SIGNALS:
    // The pane finished loading a document.
    void documentComplete();
};
