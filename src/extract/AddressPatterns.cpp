#include "extract/AddressPatterns.h"

bool AddressPatterns::admits(const QString& address) const
{
    if (!match.pattern().isEmpty() && !match.match(address).hasMatch())
        return false;
    return exclude.pattern().isEmpty() || !exclude.match(address).hasMatch();
}

QString ReadAddressPattern(const QString& option, const QString& pattern, QRegularExpression& into)
{
    if (pattern.isEmpty())
        return QStringLiteral("--%1 needs a pattern of the picture addresses, e.g. \"\\.jpe?g$\"").arg(option);
    QRegularExpression expression(pattern);
    if (!expression.isValid()) {
        return QStringLiteral("--%1: \"%2\" is not a valid pattern: %3 at character %4")
            .arg(option, pattern, expression.errorString())
            .arg(expression.patternErrorOffset() + 1);
    }
    expression.optimize();
    into = expression;
    return {};
}
