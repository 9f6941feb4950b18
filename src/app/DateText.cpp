#include "app/DateText.h"

QString DateText(const QDate& date, const QLocale& locale)
{
    // The POSIX "C" locale has no short date a user chose ("16 Dec 2026", with spaces, would end up in folder
    // names): it gets the ISO date instead.
    if (locale.language() == QLocale::C)
        return date.toString(Qt::ISODate);
    return locale.toString(date, QLocale::ShortFormat).remove(QLatin1Char('/'));
}
