#pragma once

#include "lists/ImageEntry.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// The three kinds of page shown from the preview file. Each page is a list of lines in GBK bytes, without line
// ends. Addresses and caption texts are HTML-escaped; the thumbnail height is the user's own text and goes in as
// typed.

// Caption under a thumbnail of the preview form: the row's caption and its stored size text.
QString PreviewFormCaption(const ImageEntry& row);
// Caption under a thumbnail of the extraction form: the 1-based position and a freshly measured size text.
QString ExtractionFormCaption(int position, const QString& sizeText);

// One captioned thumbnail.
QByteArray GalleryLine(const QString& address, const QString& heightText, const QString& captionText);

// One thumbnail per row, captioned with the rows' own texts.
QList<QByteArray> GalleryPreviewPage(const QList<ImageEntry>& rows, const QString& heightText);
// One thumbnail per row, numbered by position. sizeTextOf measures a row's picture; it is called once per row,
// first to last, while the page is built, and an error it throws leaves the page unbuilt.
QList<QByteArray> GalleryExtractionPage(const QList<ImageEntry>& rows, const QString& heightText,
                                        const std::function<QString(const QString& address)>& sizeTextOf);

// Every picture at its own size, one per line.
QList<QByteArray> FullSizePage(const QList<ImageEntry>& rows);

// A whole document holding one picture 350 pixels wide. Normally one line; a line break inside the address
// (CR, LF or CR LF) starts a new line.
QList<QByteArray> SingleImagePage(const QString& address);
