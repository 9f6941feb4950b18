#include "extract/SizeText.h"

#include "common/AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 kKilo = 1024;
constexpr qint64 kMega = 1024 * kKilo;
constexpr qint64 kGiga = 1024 * kMega;

// Integer part grouped by threes with the locale's separator. Digits stay ASCII on purpose: the texts are the
// same in every regional setting apart from the two separators.
QString groupedDigits(quint64 value, int minDigits, const QLocale& locale)
{
    QString digits = QString::number(value);
    if (digits.size() < minDigits)
        digits.prepend(QString(minDigits - digits.size(), QLatin1Char('0')));
    const QString separator = locale.groupSeparator();
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3 * separator.size());
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += separator;
        grouped += digits.at(i);
    }
    return grouped;
}

// value / unit rounded half up to a whole number. Split into quotient and remainder so that nothing overflows
// and no double can misround a value just below or at a half.
quint64 roundedQuotient(quint64 value, quint64 unit, quint64 scale)
{
    const quint64 whole = value / unit;
    const quint64 rest = value % unit; // below 2^30, so rest * scale fits easily
    return whole * scale + (rest * scale + unit / 2) / unit;
}

QString withTwoDecimals(quint64 bytes, quint64 unit, QChar letter, const QLocale& locale)
{
    const quint64 hundredths = roundedQuotient(bytes, unit, 100);
    const quint64 cents = hundredths % 100;
    QString text = groupedDigits(hundredths / 100, 1, locale);
    text += locale.decimalPoint();
    if (cents < 10)
        text += QLatin1Char('0');
    text += QString::number(cents);
    text += letter;
    return text;
}

} // namespace

QString FormatSizeText(qint64 bytes, const QLocale& locale)
{
    QString text;
    if (bytes > kGiga) {
        text = withTwoDecimals(quint64(bytes), kGiga, QLatin1Char('G'), locale);
    } else if (bytes > kMega) {
        text = withTwoDecimals(quint64(bytes), kMega, QLatin1Char('M'), locale);
    } else if (bytes > kKilo) {
        text = groupedDigits(roundedQuotient(quint64(bytes), kKilo, 1), 2, locale) + QLatin1Char('K');
    } else if (bytes >= 0) {
        text = groupedDigits(quint64(bytes), 1, locale) + QLatin1Char('B');
    } else {
        // Sizes are never negative; a caller passing one still gets a readable text rather than garbage.
        text = QLatin1Char('-') + groupedDigits(0 - quint64(bytes), 1, locale) + QLatin1Char('B');
    }
    // The K rendering pads to two digits ("05K"); a single padded digit reads better without its zero, while
    // "0B" keeps its only digit.
    if (text.size() > 2 && text.startsWith(QLatin1Char('0')))
        text.remove(0, 1);
    return text;
}

qint64 FileSizeOf(const QString& path)
{
    QFile file(path);
    // Read-only is all a length needs; Qt also refuses a directory here, with its own reason.
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppError(QStringLiteral("Cannot open file \"%1\". %2")
                           .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), file.errorString()));
    }
    return file.size();
}

QString FileSizeText(const QString& path, const QLocale& locale)
{
    return FormatSizeText(FileSizeOf(path), locale);
}
