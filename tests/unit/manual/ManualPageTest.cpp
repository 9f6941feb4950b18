#include "manual/ManualPage.h"

#include "batch/BatchOptionTable.h"
#include "batch/BatchOptions.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

const QString kPage = ManualPage(QStringLiteral("5.0.0"), QStringLiteral("2026-12-17"));

// The page as man shows it, 200 columns wide and without hyphens at line ends, its runs of spaces made one; a null
// text when groff is missing.
QString Rendered(QString* warnings)
{
    const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
    if (groff.isEmpty())
        return {};
    QProcess process;
    process.start(groff, {QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral("-ww"),
                          QStringLiteral("-rLL=200n"), QStringLiteral("-rHY=0"), QStringLiteral("-P-cbou")});
    process.write(kPage.toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(30000))
        return {};
    *warnings = QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

TEST(ManualPage, IsTitledWithTheVersionAndTheDate)
{
    EXPECT_TRUE(kPage.startsWith(QStringLiteral(".TH WEBPIX 1 \"2026-12-17\" \"webpix 5.0.0\" \"User Commands\"\n")))
        << kPage.left(80).toStdString();
}

// Read as man shows it, every option of the table is there with its value's name and the whole of its --help text;
// and so is every exit code with its meaning.
TEST(ManualPage, ShowsEveryOptionWithItsHelpAndEveryExitCode)
{
    QString warnings;
    const QString shown = Rendered(&warnings);
    if (shown.isNull())
        GTEST_SKIP() << "groff is not installed";
    EXPECT_TRUE(warnings.isEmpty()) << warnings.toStdString();

    for (const BatchOptionRow& row : BatchOptionTable()) {
        if (row.refused)
            continue;
        const QString name = QStringLiteral("--") + row.names.first();
        if (row.help.isEmpty()) {
            EXPECT_TRUE(shown.contains(name)) << name.toStdString();
            continue;
        }
        const QString head = row.valueName.isEmpty() ? name : name + QLatin1Char(' ') + row.valueName;
        const QString entry = head + QLatin1Char(' ') + QString(row.help).replace(QLatin1Char('\n'), QLatin1Char(' '));
        EXPECT_TRUE(shown.contains(entry.simplified())) << entry.toStdString();
    }
    for (const BatchExitCode& code : BatchExitCodes()) {
        const QString entry = QString::number(code.code) + QLatin1Char(' ') + code.meaning;
        EXPECT_TRUE(shown.contains(entry)) << entry.toStdString();
    }
}

// --help and the page tell the same exit codes.
TEST(ManualPage, ExitCodesAreThoseOfTheHelp)
{
    const QString usage = BatchUsage().simplified();
    for (const BatchExitCode& code : BatchExitCodes()) {
        const QString entry = QString::number(code.code) + QLatin1Char(' ') + code.meaning;
        EXPECT_TRUE(usage.contains(entry)) << entry.toStdString();
    }
}

// The dashes of an option are minus signs, so that a name copied from the page works; no line of text starts a
// request of roff.
TEST(ManualPage, OptionsAreWrittenWithMinusSignsAndNoTextLineIsARequest)
{
    for (const BatchOptionRow& row : BatchOptionTable()) {
        if (row.refused)
            continue;
        const QString name = QStringLiteral("\\-\\-") + QString(row.names.first()).replace(QLatin1Char('-'), "\\-");
        // An option without help text of its own (--batch) is named in the synopsis.
        const QString written = row.help.isEmpty() ? name : QStringLiteral("\\fB") + name + QStringLiteral("\\fR");
        EXPECT_TRUE(kPage.contains(written)) << written.toStdString();
    }
    static const QRegularExpression request(QStringLiteral("^[.'](?!(TH|SH|SS|TP|PP|B|I|BR|br) |(PP|TP|br)$)"),
                                            QRegularExpression::MultilineOption);
    const QRegularExpressionMatch stray = request.match(kPage);
    EXPECT_FALSE(stray.hasMatch()) << stray.captured(0).toStdString();
}

} // namespace
