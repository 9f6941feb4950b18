/*
 * Decides which picture addresses pass the two patterns and keeps count of searches the engine
 * gave up. PatternSearches asks AddressPatterns::check about each address and books the verdict
 * per pattern; failures() then turns the counts into a report. ReadAddressPattern stands apart and
 * checks a typed pattern before it is used.
 */
#include "extract/AddressPatterns.h"

#include <algorithm>

AddressPatterns::Verdict AddressPatterns::check(const QString& address) const
{
    Verdict verdict;
    if (!match.pattern().isEmpty()) {
        const QRegularExpressionMatch found = match.match(address);
        verdict.matchSearched = true;
        // A match object that is not valid for a valid pattern: the engine gave the search up.
        verdict.matchFailed = !found.isValid();
        // A search given up has no match either, so it also leaves here with `admitted` still
        // false.
        if (!found.hasMatch())
            return verdict;
    }
    if (!exclude.pattern().isEmpty()) {
        const QRegularExpressionMatch found = exclude.match(address);
        verdict.excludeSearched = true;
        verdict.excludeFailed = !found.isValid();
        // Here a missing match would let the address through, so a search given up must be asked
        // for by itself.
        if (found.hasMatch() || verdict.excludeFailed)
            return verdict;
    }
    verdict.admitted = true;
    return verdict;
}

bool PatternSearches::admits(const QString& address)
{
    const AddressPatterns::Verdict verdict = m_patterns.check(address);
    count(m_match, verdict.matchSearched, verdict.matchFailed);
    count(m_exclude, verdict.excludeSearched, verdict.excludeFailed);
    return verdict.admitted;
}

void PatternSearches::count(Count& count, bool searched, bool failed)
{
    if (!searched)
        return;
    // Compared before `searched` grows: the values 0, 1 and 2 are the first three searches.
    if (failed && count.searched < kFirstAddresses)
        ++count.failedFirst;
    ++count.searched;
    if (failed)
        ++count.failed;
}

QList<PatternFailure> PatternSearches::failures() const
{
    QList<PatternFailure> failures;
    const auto add = [&failures](PatternFailure::Option option, const QRegularExpression& pattern, const Count& count) {
        if (count.failed == 0)
            return;
        // With two addresses, both given up, 2 equals min(2, 3): from the start. With five, of
        // which the first and fourth failed, 1 is not 3.
        const bool fromTheStart = count.failedFirst == std::min(count.searched, kFirstAddresses);
        failures.append(PatternFailure{option, pattern.pattern(), count.failed, count.searched, fromTheStart});
    };
    add(PatternFailure::Option::Match, m_patterns.match, m_match);
    add(PatternFailure::Option::Exclude, m_patterns.exclude, m_exclude);
    return failures;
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
    // Assigned only once the pattern has proved valid; a refusal leaves `into` as it was.
    into = expression;
    return {};
}
