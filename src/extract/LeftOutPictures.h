#pragma once

#include <QList>
#include <QStringList>

struct ManifestPicture;

// How many pictures of a run each rule left out, so that a front end can say what a run did not keep and which
// setting would keep it.
struct LeftOutPictures
{
    int address = 0;   // the address patterns refused them before any download
    int archived = 0;  // an earlier run saved them
    int size = 0;      // not larger than the minimum
    int type = 0;      // not of the types asked for
    int width = 0;     // narrower than asked for
    int height = 0;    // lower than asked for
    int duplicate = 0; // the same bytes as an earlier picture

    // Of those under the minimum, the ones the type and pixel rules would have kept: what a lower minimum brings.
    int sizeOtherwiseKept = 0;
    // The types of the pictures the type rule left out, in the order met; a picture of no known type adds none.
    QStringList typesLeftOut;

    int total() const { return address + archived + size + type + width + height + duplicate; }

    friend bool operator==(const LeftOutPictures&, const LeftOutPictures&) = default;
};

// Counts the manifest's dropped pictures by their rule; `byAddress` were left out before the manifest saw them.
LeftOutPictures CountLeftOutPictures(const QList<ManifestPicture>& pictures, int byAddress);
