#pragma once

#include "extract/LeftOutPictures.h"
#include "extract/LinkedPictures.h"

#include <QStringList>

struct BatchOptions;

// What a run learnt that tells what it left out beyond its counts.
struct HintFacts
{
    LeftOutPictures dropped;
    int withoutAddress = 0;      // elements without an address
    int kept = 0;                // pictures every rule kept
    int linksWithoutPicture = 0; // with --links: link targets that held no picture
    PageLinks pageLinks;         // without --links, when nothing was kept: what the page's links lead to
};

// One line for each kind of picture the run left out or could not see, saying how many and why, with the option
// that brings them in where one does: "12 pictures of 50 KB or less left out: --min-kb 0 keeps them".
QStringList BatchHints(const BatchOptions& options, const HintFacts& facts);
