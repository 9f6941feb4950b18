#pragma once

#include <QRegularExpression>
#include <QString>

// --match and --exclude: which picture addresses a batch run measures at all. A pattern is searched for anywhere
// in the address, as grep does; anchor it with ^ and $ to match the whole address.
struct AddressPatterns
{
    QRegularExpression match;   // empty pattern: every address
    QRegularExpression exclude; // empty pattern: none

    bool any() const { return !match.pattern().isEmpty() || !exclude.pattern().isEmpty(); }

    // True when the address is measured: it matches `match` (if given) and not `exclude` (if given).
    bool admits(const QString& address) const;

    friend bool operator==(const AddressPatterns&, const AddressPatterns&) = default;
};

// Reads the pattern of `option` ("match", "exclude") into `into`; returns why it is refused, or an empty text.
QString ReadAddressPattern(const QString& option, const QString& pattern, QRegularExpression& into);
