#pragma once

#include <QString>
#include <QStringList>

// The known names closest to a mistyped one: those one or two edits away (a letter more, less, changed, or two
// swapped), else those it starts with or that start with it ("lazyload" gives "lazy"). Case does not count. Empty
// when none is close; the best ones in `known`'s order otherwise.
QStringList NearestOptionNames(const QString& typed, const QStringList& known);

// "; did you mean --lazy?" for an unknown option, or empty when no known option is close.
QString OptionSuggestion(const QString& typed, const QStringList& known);
