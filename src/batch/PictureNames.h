#pragma once

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QSize>
#include <QString>

#include <optional>

// What a saved picture's name can be made of.
struct PictureNameFields
{
    int number = 0;  // the picture's row in the list, from 1
    QString address; // where it was downloaded from
    QString sha256;  // hex; empty when not known
    QSize size;      // pixels; invalid when not known
};

// A naming template of --name: text with the fields {n} (the number; {n:03} pads it with zeros to three digits),
// {stem} (the file name in the address without its extension), {host}, {sha8} (the first 8 hex digits of the
// SHA-256), {w} and {h} (pixels; empty when not known). "{{" and "}}" stand for braces.
class PictureNameTemplate final
{
public:
    // nullopt, with `error` set, when the text is no template.
    static std::optional<PictureNameTemplate> parse(const QString& text, QString* error);

    // The name before it is made safe.
    QString expand(const PictureNameFields& fields) const;
    // The file stems this template can give (the "-2" of a name given twice included): the pictures of an earlier
    // save named by it.
    QRegularExpression stemPattern() const;
    bool usesHash() const { return m_usesHash; }
    bool usesPixels() const { return m_usesPixels; }

private:
    enum class Field
    {
        Text,
        Number,
        Stem,
        Host,
        Sha8,
        Width,
        Height,
    };
    struct Piece
    {
        Field field = Field::Text;
        QString text;  // the literal text of a Text piece
        int width = 0; // the zero-padded width of a Number piece
    };

    QList<Piece> m_pieces;
    bool m_usesHash = false;
    bool m_usesPixels = false;
};

// The file stem of an address: its last path segment, percent-decoded, without its extension.
QString AddressStem(const QString& address);

// A stem that is safe as a file name together with `extension` (".jpg"): no path separators, no control characters,
// no "..", no leading dot, the whole name at most 200 bytes of UTF-8. Empty when nothing is left of it.
QString SafeFileStem(const QString& stem, const QString& extension);

// Hands out names within one folder: a name already given gets "-2", "-3" … before its extension. Names that differ
// only in case count as the same, since the folder may be on a file system that does not tell them apart.
class UniqueFileNames final
{
public:
    // The stem to use for a safe `stem` with `extension`; `fallback` when the stem is empty.
    QString claim(const QString& stem, const QString& extension, const QString& fallback);
    // The stem is taken with every extension (a file already in the folder).
    void reserveStem(const QString& stem) { m_reservedStems.insert(stem.toCaseFolded()); }

private:
    QSet<QString> m_taken;         // whole names, case-folded
    QSet<QString> m_reservedStems; // case-folded
};
