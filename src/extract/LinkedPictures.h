#pragma once

#include "extract/AddressPatterns.h"
#include "platform/BrowserPane.h"

#include <QList>

// Which pictures a run measures beside the page's own (--links).
enum class LinkedPictures
{
    None, // the page's own pictures only
    Add,  // then the pictures its links point to
    Only, // only the pictures its links point to
};

struct ArrangedPictures
{
    QList<PictureElement> pictures;
    int read = 0;    // the page's own pictures as read
    int leftOut = 0; // of those, the ones the address patterns left out
    int links = 0;   // linked addresses in `pictures`
    // Patterns whose search was given up in some addresses; those addresses are left out.
    QList<PatternFailure> patternFailures;
};

// The list a run measures, from a reading of the page: its own pictures, then the targets of its links ("via"
// "link", `thumbnail` the index of the picture a link wraps). The page's pictures that the patterns admit come
// first (none with LinkedPictures::Only); then each link target once, in document order, unless it is one of those
// pictures or the patterns refuse it, with its thumbnail's index in the new list (-1 when that picture is not in
// it). A pattern given up from the start (PatternFailure::fromTheStart) ends the arranging there.
ArrangedPictures ArrangePictures(const QList<PictureElement>& read, const AddressPatterns& addresses,
                                 LinkedPictures links);

// What the page's links lead to, told by their addresses alone: nothing is downloaded to tell it.
struct PageLinks
{
    int pictures = 0; // distinct targets whose address names a picture type ("photo.jpg")
    // Distinct other targets of links that wrap one of the page's pictures: photo pages, or pictures at addresses
    // without an extension.
    int aroundPictures = 0;

    bool any() const { return pictures + aroundPictures > 0; }
};

// Counts the link targets (via Link) of a reading of the page; a target that is one of the page's own pictures is
// none.
PageLinks CountPageLinks(const QList<PictureElement>& read);
