#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

// The start-up date as it ends the picture folder's name: the locale's short date with every "/" removed,
// other separators kept (2024/1/5 gives "202415", 2024-01-05 stays as it is). The "C" locale gives the ISO date.
QString DateText(const QDate& date, const QLocale& locale);
