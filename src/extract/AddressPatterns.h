#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

// --match and --exclude: which picture addresses a batch run measures at all. A pattern is searched for anywhere
// in the address, as grep does; anchor it with ^ and $ to match the whole address.
struct AddressPatterns
{
    QRegularExpression match;   // empty pattern: every address
    QRegularExpression exclude; // empty pattern: none

    bool any() const { return !match.pattern().isEmpty() || !exclude.pattern().isEmpty(); }

    // The verdict on one address. A search that the regular-expression engine gives up (its match limit, hit by a
    // pattern that backtracks without end) never lets the address through: it counts as not matched for `match`
    // and as a match, to leave out, for `exclude`.
    struct Verdict
    {
        bool admitted = false;
        bool matchSearched = false;   // `match` was searched in the address
        bool matchFailed = false;     // and the search was given up
        bool excludeSearched = false; // `exclude` was searched in it (only in what `match` admits)
        bool excludeFailed = false;   // and the search was given up
    };
    Verdict check(const QString& address) const;
    // True when the address is measured: it matches `match` (if given) and not `exclude` (if given).
    bool admits(const QString& address) const { return check(address).admitted; }

    friend bool operator==(const AddressPatterns&, const AddressPatterns&) = default;
};

// A pattern whose search the regular-expression engine gave up in some of a page's addresses.
struct PatternFailure
{
    enum class Option
    {
        Match,
        Exclude,
    };
    Option option = Option::Match;
    QString pattern;
    int failed = 0;   // addresses it could not be searched in
    int searched = 0; // addresses it was searched in
    // It was given up in each of the first addresses: the pattern is at fault, not an address, and the extraction
    // ends before anything is downloaded.
    bool fromTheStart = false;

    friend bool operator==(const PatternFailure&, const PatternFailure&) = default;
};

// Counts the searches of one page's addresses, in the order they are checked.
class PatternSearches final
{
public:
    // A pattern given up on each of this many first addresses (or on all, when there are fewer) fails from the start.
    static constexpr int kFirstAddresses = 3;

    explicit PatternSearches(const AddressPatterns& patterns) : m_patterns(patterns) {}

    // The verdict on the next address, counted.
    bool admits(const QString& address);
    // The patterns that were given up at least once.
    QList<PatternFailure> failures() const;
    // A pattern was given up in each of the first kFirstAddresses addresses: searching on is no use.
    bool givenUp() const { return givenUp(m_match) || givenUp(m_exclude); }

private:
    struct Count
    {
        int searched = 0;
        int failed = 0;
        int failedFirst = 0; // of the first kFirstAddresses searches
    };
    static void count(Count& count, bool searched, bool failed);
    static bool givenUp(const Count& count) { return count.failedFirst == kFirstAddresses; }

    const AddressPatterns& m_patterns;
    Count m_match;
    Count m_exclude;
};

// Reads the pattern of `option` ("match", "exclude") into `into`; returns why it is refused, or an empty text.
QString ReadAddressPattern(const QString& option, const QString& pattern, QRegularExpression& into);
