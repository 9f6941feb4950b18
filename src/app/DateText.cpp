#include "app/DateText.h"

QString DateText(const QDate& date, const QLocale& locale)
{
    return locale.toString(date, QLocale::ShortFormat).remove(QLatin1Char('/'));
}
