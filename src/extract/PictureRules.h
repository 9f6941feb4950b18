#pragma once

#include "extract/AddressPatterns.h"
#include "extract/LinkedPictures.h"
#include "platform/PictureElement.h"

#include <QStringList>

// What an extraction looks for on the page, which pictures it keeps beyond the byte minimum, and how it downloads
// them: one value for both front ends (the window's extraction options, batch mode's command line). The defaults
// read what the page's elements show and keep every picture larger than the minimum.
struct PictureRules
{
    // Where pictures are found
    bool lazy = false;                           // the addresses lazy-loading scripts would put in place
    LinkedPictures links = LinkedPictures::None; // the targets of the page's links, beside or instead of its own
    bool followPages = false;       // with links: a target that is a page of the site stands for its main picture
    bool frames = false;            // the pictures of the page's frames, after its own
    bool largestCandidates = false; // of a srcset or <picture>, the largest candidate
    bool shownCandidates = false;   // else the candidate the engine would show
    bool backgrounds = false;       // CSS background pictures of visible elements

    // Which addresses are downloaded at all
    AddressPatterns addresses;

    // Which pictures larger than the minimum are kept
    int minWidth = 0;    // pixels; 0: any
    int minHeight = 0;   // pixels; 0: any
    QStringList types;   // content types to keep ("jpg", "png" …); empty: every type
    bool unique = false; // of pictures with identical bytes only the first

    // How the pictures are downloaded
    static constexpr int kMostRetries = 10;
    static constexpr int kMostConnections = 64;
    int retries = 3;     // tries again after a passing failure, per picture: 0 to kMostRetries
    int connections = 6; // downloads at once to one host: 1 to kMostConnections

    PictureReading reading() const
    {
        return PictureReading{largestCandidates, backgrounds, lazy, links != LinkedPictures::None, frames,
                              shownCandidates};
    }
    // True when a rule looks at a picture's content (pixels, type, bytes), not only at its size.
    bool choosesByContent() const { return minWidth > 0 || minHeight > 0 || !types.isEmpty() || unique; }

    friend bool operator==(const PictureRules&, const PictureRules&) = default;
};

// The picture types a rule can name, by the names the manifest gives them.
QStringList KnownPictureTypes();
// The type a name stands for, with the other names people use ("jpeg" for "jpg"), or empty when it is no known type.
QString PictureTypeName(const QString& text);
