/*
 * Checks how FrameReports turns tagged console messages back into whole reports. The helpers build
 * a report as compact JSON and cut it into messages made of token, round, id, part number, part
 * count and a piece of text. The tests feed these to take(), whose answer says separately whether
 * the message was the program's own (ours) and whether it completed a report (report). A round
 * must be open for a report to come out, so each test calls beginRound() before it builds its
 * messages.
 */
#include "platform/engine/FrameReports.h"
#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

QString reportText(const QString& path, int pictures)
{
    QJsonObject report{{QStringLiteral("path"), path}, {QStringLiteral("address"), QStringLiteral("https://a.test/")}};
    QJsonArray list;
    for (int i = 0; i < pictures; ++i)
        list.append(QJsonArray{QString(), QStringLiteral("https://a.test/%1.jpg").arg(i)});
    report.insert(QStringLiteral("pictures"), list);
    return QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact));
}

// The console messages of one report, cut into `parts` as the frame script cuts it.
QStringList messages(const QString& token, const QString& round, const QString& id, const QString& text, int parts)
{
    QStringList lines;
    // Rounds up, so that no character is left over after the last part: 10 characters in 3 parts
    // give (10 + 2) / 3 = 4, cut as 4, 4 and 2. The last mid() may ask for more than is left and
    // then returns just the rest.
    const qsizetype size = (text.size() + parts - 1) / parts;
    for (int p = 0; p < parts; ++p)
        lines.append(QStringLiteral("%1 %2 %3 %4 %5 ").arg(token, round, id).arg(p).arg(parts) +
                     text.mid(p * size, size));
    return lines;
}

} // namespace

TEST(FrameReportsTest, AReportInPartsComesWholeOnceItsLastPartIsIn)
{
    FrameReports reports;
    const QString round = reports.beginRound();
    const QString text = reportText(QStringLiteral("0.1"), 40);
    QStringList parts = messages(reports.token(), round, QStringLiteral("k3"), text, 3);
    // Out of order, with another frame's report between them.
    const QStringList other =
        messages(reports.token(), round, QStringLiteral("z9"), reportText(QStringLiteral("1"), 2), 1);

    // The last part comes first, so the count of parts received has to decide when a report is
    // whole, not the arrival of the highest part number.
    FrameReports::Taken taken = reports.take(parts.at(2));
    EXPECT_TRUE(taken.ours);
    EXPECT_FALSE(taken.report);
    // A report in one part is complete at once, and its different id keeps it from mixing with the
    // parts of "k3" that are still waiting.
    taken = reports.take(other.at(0));
    ASSERT_TRUE(taken.report);
    EXPECT_EQ(taken.report->value(QStringLiteral("path")).toString(), QStringLiteral("1"));
    EXPECT_FALSE(reports.take(parts.at(0)).report);
    taken = reports.take(parts.at(1));
    EXPECT_TRUE(taken.ours);
    ASSERT_TRUE(taken.report);
    // Comparing with the whole original text shows that the pieces were joined by part number:
    // they arrived as 2, 0, 1, and joining them in that order would not give the same JSON.
    EXPECT_EQ(*taken.report, QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap());
}

TEST(FrameReportsTest, WhatThePageWritesOrAnEarlierRoundSentIsNoReport)
{
    FrameReports reports;
    const QString earlier = reports.beginRound();
    const QString text = reportText(QStringLiteral("0"), 1);
    const QString late = messages(reports.token(), earlier, QStringLiteral("a"), text, 1).front();
    // Opening a second round makes the message in `late` outdated. Its token still counts, which
    // is why that case expects ours to be true but no report.
    const QString round = reports.beginRound();
    const QString token = reports.token();
    // A message is ours once it starts with the token and a space, even if the rest is malformed.
    // Part numbers count from 0, so part 3 of 2 and part -1 of 2 are both out of range.
    const struct
    {
        const char* name;
        QString message;
        bool ours;
    } cases[] = {
        {"the page's own message", QStringLiteral("hello from the page"), false},
        {"a forged token", messages(QStringLiteral("0000"), round, QStringLiteral("a"), text, 1).front(), false},
        {"the token without its space", token + round, false},
        {"a late report of an earlier round", late, true},
        {"too few fields", token + QStringLiteral(" ") + round + QStringLiteral(" a 0"), true},
        {"a part past the count", QStringLiteral("%1 %2 a 3 2 {}").arg(token, round), true},
        {"a negative part", QStringLiteral("%1 %2 a -1 2 {}").arg(token, round), true},
        {"no parts", QStringLiteral("%1 %2 a 0 0 {}").arg(token, round), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameReports::Taken taken = reports.take(c.message);
        EXPECT_EQ(taken.ours, c.ours);
        EXPECT_FALSE(taken.report);
    }
}

TEST(FrameReportsTest, NoReportComesBetweenRoundsAndEachReportHasATokenOfItsOwn)
{
    FrameReports reports;
    const QString round = reports.beginRound();
    const QString message =
        messages(reports.token(), round, QStringLiteral("a"), reportText(QStringLiteral("0"), 1), 1).front();
    // The message was built with the token and the round that were valid until here, so only the
    // closed round can be the reason that no report comes.
    reports.endRound();
    const FrameReports::Taken taken = reports.take(message);
    EXPECT_TRUE(taken.ours);
    EXPECT_FALSE(taken.report);

    const FrameReports other;
    EXPECT_NE(other.token(), reports.token());
    EXPECT_GE(reports.token().size(), 32);
}
