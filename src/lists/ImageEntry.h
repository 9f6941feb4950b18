#pragma once

#include <QString>

// One row of a picture list. Rows are matched across lists by caption.
struct ImageEntry
{
    QString caption;  // "第 07 张"
    QString address;  // the picture's URL
    QString sizeText; // "1.00M"
    bool checked = false; // only the image list shows it; never copied between lists

    // A row copied into another list keeps its texts but never its check mark.
    ImageEntry copied() const { return ImageEntry{caption, address, sizeText, false}; }

    friend bool operator==(const ImageEntry&, const ImageEntry&) = default;
};
