#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// The reports of a page's frames on their pictures, as their script (scripts/frame-reports.js) writes them on the
// console of the program's world: "<token> <round> <id> <part> <parts> <text>", a long report in several parts.
// The token is random and only the program's scripts know it, so the page's scripts can neither read nor forge a
// report; each round of asking has a mark of its own, so a report that comes late for an earlier round is passed
// over.
class FrameReports final
{
public:
    // What take() made of a console message.
    struct Taken
    {
        bool ours = false;                 // a report (part) of the program's, which the page's console must not show
        std::optional<QVariantMap> report; // once all parts of a report of the round under way have come
    };

    FrameReports();
    // 32 random hexadecimal digits.
    static QString randomToken();

    const QString& token() const { return m_token; }
    // Starts a round of asking and gives its mark; parts of earlier rounds' reports go.
    QString beginRound();
    void endRound();
    Taken take(const QString& message);

private:
    QString m_token;
    QString m_round;                     // empty between rounds
    QHash<QString, QStringList> m_parts; // reports in parts, by their id
};
