/*
 * Checks how LoadingReports recognises its own console line and parses it. A line is the program's
 * when it starts with the instance's token and a space; the JSON after that becomes a report with
 * the document's start, address and policy, its pictures, and a table of the pictures' own
 * referrer policies. Unlike a frame report, a loading report is one message without rounds or
 * parts, so take() works on a const object here.
 */
#include "platform/engine/LoadingReports.h"
#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

QString reportText(const QJsonArray& pictures)
{
    // The start is written as a double because JSON numbers are doubles to Qt; 1700000000123 is
    // well below 2^53, so it comes back as an exact whole number of milliseconds.
    const QJsonObject report{{QStringLiteral("start"), 1700000000123.0},
                             {QStringLiteral("address"), QStringLiteral("https://a.test/page")},
                             {QStringLiteral("referrerPolicy"), QStringLiteral("origin")},
                             {QStringLiteral("pictures"), pictures}};
    return QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact));
}

} // namespace

TEST(LoadingReportsTest, AReportNamesThePicturesTheirWayAndTheirPolicies)
{
    const LoadingReports reports;
    const LoadingReports::Taken taken =
        reports.take(reports.token() + QLatin1Char(' ') +
                     reportText(QJsonArray{QJsonArray{QStringLiteral("https://a.test/1.jpg"), QString(), QString()},
                                           QJsonArray{QStringLiteral("https://a.test/2.jpg"), QStringLiteral("lazy"),
                                                      QStringLiteral("no-referrer")}}));
    EXPECT_TRUE(taken.ours);
    ASSERT_TRUE(taken.report);
    EXPECT_EQ(taken.report->documentStartMs, 1700000000123);
    EXPECT_EQ(taken.report->documentAddress, QStringLiteral("https://a.test/page"));
    EXPECT_EQ(taken.report->referrerPolicy, QStringLiteral("origin"));
    ASSERT_EQ(taken.report->pictures.size(), 2);
    EXPECT_EQ(taken.report->pictures.at(0).src, QStringLiteral("https://a.test/1.jpg"));
    // An empty second entry stands for an ordinary element, while "lazy" is mapped to
    // PictureVia::Lazy.
    EXPECT_EQ(taken.report->pictures.at(0).via, PictureVia::Element);
    EXPECT_EQ(taken.report->pictures.at(1).via, PictureVia::Lazy);
    // The table holds just the pictures that have a policy of their own: 1.jpg came with an empty
    // one and gets no entry.
    EXPECT_EQ(taken.report->pictureReferrerPolicies,
              (QHash<QString, QString>{{QStringLiteral("https://a.test/2.jpg"), QStringLiteral("no-referrer")}}));
}

// The page's own console lines, and lines that only look like reports, are not the program's.
TEST(LoadingReportsTest, WhatThePageWritesIsNoReport)
{
    const LoadingReports reports;
    const LoadingReports other;
    const QString text = reportText(QJsonArray{QJsonArray{QStringLiteral("https://evil.test/x.jpg")}});
    // In order: a report without a token, one with another instance's token, one with the right
    // token but no space after it, plain text, and an empty message.
    const QStringList messages{text, other.token() + QLatin1Char(' ') + text, reports.token() + text,
                               QStringLiteral("hello"), QString()};
    for (const QString& message : messages) {
        const LoadingReports::Taken taken = reports.take(message);
        EXPECT_FALSE(taken.ours) << message.toStdString();
        EXPECT_FALSE(taken.report) << message.toStdString();
    }
    EXPECT_NE(reports.token(), other.token());
}
