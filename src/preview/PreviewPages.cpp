/*
 * Builds preview pages by joining constant HTML fragments around the rows' addresses and captions.
 * Both gallery builders go through GalleryLine and differ only in the caption they hand it, while
 * the full-size and single-picture builders put together their own markup. Text stays a QString
 * until a line is complete and is then converted by ToGbk in one piece, fragments and row texts
 * together. The functions share no state, so they can be called in any order.
 */
#include "preview/PreviewPages.h"

#include "preview/Gbk.h"
#include "preview/HtmlEscape.h"

namespace {

// Each thumbnail is a small floating table so that the browser flows them into rows.
constexpr QStringView kGalleryOpen =
    u"<table style=\"float:left;margin:10px;border-collapse:collapse;\" width=\"100\" border=\"0\" cellpadding=\"0\" "
    u"cellspacing=\"0\"><tr><td bgcolor=\"#999\"><img src=\"";
// Ends the src value and starts an unquoted height: a height text of 120 gives height=120/>.
constexpr QStringView kGalleryHeight = u"\" height=";
constexpr QStringView kGalleryImageClose = u"/>";
constexpr QStringView kGalleryCaptionOpen = u"</td></tr><tr><td height=\"30\" align=\"center\" bgcolor=\"#FFFFFF\" "
                                            u"style=\"font-size:13px;color:#333;font-family:Microsoft YaHei\">";
// The bracket closed here was opened by the caption, so a caption handed to GalleryLine must
// contain " [ ".
constexpr QStringView kGalleryClose = u" ] </td></tr></table>";

// The space before the closing quote belongs to the page as it has always been written.
constexpr QStringView kFullSizeOpen = u"<img src=\"";
constexpr QStringView kFullSizeClose = u" \"/>";

constexpr QStringView kSingleOpen = u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html><head>"
                                    u"<meta charset=\"GB2312\"></head><body><img src=\"";
// Only the width is set, so the browser keeps the picture's proportions.
constexpr QStringView kSingleImageClose = u"\" width=\"350\"/>";
constexpr QStringView kSingleClose = u"</body></html>";

// Splits like a line list given its whole text: CR, LF and CR LF each end a line, and a break at the very end
// adds no empty line.
QStringList splitIntoLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        lines.append(text.mid(start, i - start));
        ++i;
        // Here i is already past the CR, so a following LF belongs to the same break. For
        // "a\r\nb", "a" is added, i goes from 2 to 3, and the rest "b" starts at 3.
        if (c == u'\r' && i < text.size() && text.at(i) == u'\n')
            ++i;
        start = i;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

} // namespace

QString PreviewFormCaption(const ImageEntry& row)
{
    // The bracket stays open because kGalleryClose ends it: "Cat" with "20 KB" shows as "Cat [ 20
    // KB ]".
    return row.caption + QStringLiteral(" [ ") + row.sizeText;
}

QString ExtractionFormCaption(int position, const QString& sizeText)
{
    return QStringLiteral("第 ") + QString::number(position) + QStringLiteral(" 张 [ ") + sizeText;
}

QByteArray GalleryLine(const QString& address, const QString& heightText, const QString& captionText)
{
    QString line;
    line += kGalleryOpen;
    line += HtmlEscape(address);
    line += kGalleryHeight;
    line += heightText;
    line += kGalleryImageClose;
    line += kGalleryCaptionOpen;
    // Captions arrive unescaped; a caller that escaped one itself would have it escaped twice.
    line += HtmlEscape(captionText);
    line += kGalleryClose;
    return ToGbk(line);
}

QList<QByteArray> GalleryPreviewPage(const QList<ImageEntry>& rows, const QString& heightText)
{
    QList<QByteArray> lines;
    lines.reserve(rows.size());
    for (const ImageEntry& row : rows)
        lines.append(GalleryLine(row.address, heightText, PreviewFormCaption(row)));
    return lines;
}

QList<QByteArray> GalleryExtractionPage(const QList<ImageEntry>& rows, const QString& heightText,
                                        const std::function<QString(const QString& address)>& sizeTextOf)
{
    QList<QByteArray> lines;
    lines.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString& address = rows.at(i).address;
        // The index counts from 0 and the shown position from 1.
        const QString caption = ExtractionFormCaption(static_cast<int>(i + 1), sizeTextOf(address));
        lines.append(GalleryLine(address, heightText, caption));
    }
    return lines;
}

QList<QByteArray> FullSizePage(const QList<ImageEntry>& rows)
{
    QList<QByteArray> lines;
    lines.reserve(rows.size());
    for (const ImageEntry& row : rows) {
        QString line;
        line += kFullSizeOpen;
        line += HtmlEscape(row.address);
        line += kFullSizeClose;
        lines.append(ToGbk(line));
    }
    return lines;
}

QList<QByteArray> SingleImagePage(const QString& address)
{
    QString text;
    text += kSingleOpen;
    text += HtmlEscape(address);
    text += kSingleImageClose;
    text += kSingleClose;

    QList<QByteArray> lines;
    // The fragments hold no line breaks, so any split comes from the address: "a\nb" gives one
    // line ending in src="a and a second starting with b.
    for (const QString& line : splitIntoLines(text))
        lines.append(ToGbk(line));
    return lines;
}
