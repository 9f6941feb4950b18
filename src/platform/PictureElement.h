#pragma once

#include <QString>

// Where a reading of the page found a picture's address.
enum class PictureVia
{
    Element, // what the element shows (its src, a srcset candidate, a CSS background)
    Lazy,    // a lazy-loading attribute or a <noscript> fallback
    Link,    // the target of a link (<a href>, <area href>)
    Page,    // the main picture of the photo page a link leads to
};

// "lazy", "link", "page"; empty for Element: the names the reading script and the picture manifest use.
QString PictureViaName(PictureVia via);
PictureVia PictureViaFromName(const QString& name);

// A picture element of the loaded document, as its DOM reports it.
struct PictureElement
{
    QString name;
    QString src; // resolved, absolute
    PictureVia via = PictureVia::Element;
    int thumbnail = -1; // of a link: the index in the list of the picture the link wraps; -1 for none
    QString frame;      // the address of the frame's document that holds it; empty for the page's own document
    QString page;       // of a photo page's main picture: the address of that page, the link's target
    // Of an element with an error handler (an onerror attribute) in the page's own document: its index among those
    // the pane's reading noted, for PictureFallbacks; -1 for none.
    int fallback = -1;
    QString fallbackOf; // of the address the error handler put in place: the address that failed

    bool isLink() const { return via == PictureVia::Link; }

    friend bool operator==(const PictureElement&, const PictureElement&) = default;
};

// What a reading of a document looks at beyond its <img> elements' src.
struct PictureReading
{
    bool largestCandidates = false; // a picture with srcset or inside <picture>: its largest candidate
    bool backgrounds = false;       // then the CSS background pictures of visible elements, in document order
    bool lazy = false; // the address a lazy-loading script would put in place (data-src …, <noscript> fallbacks)
    // Last, the http, https and file targets of the page's links (<a href>, <area href>) in document order, with
    // via Link and the picture each wraps.
    bool links = false;
    // Then the pictures of the page's frames, read alike, depth first in frame order (a pane reads frames only for
    // the documents it loads once told to, BrowserPane::setReadsFrames()).
    bool frames = false;
    // A picture with srcset or inside <picture>: the candidate the engine would show at the pane's size, <source>
    // media and type included (largestCandidates goes first).
    bool shownCandidates = false;

    bool any() const { return largestCandidates || backgrounds || lazy || links || frames || shownCandidates; }
};
