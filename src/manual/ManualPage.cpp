/*
 * Builds the manual page as one roff string, section by section from the title line down.
 * Descriptive text passes through roff(), which escapes it, while the literals with requests and
 * font changes are already markup and must bypass it. Option entries and exit codes are read from
 * the batch tables, the options filtered by help block. Each piece ends with a line break, because
 * a roff request is recognized only at the start of a line.
 */
#include "manual/ManualPage.h"

#include "batch/BatchOptionTable.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

// Plain text for roff: a backslash is printed as such, the dashes of an option are minus signs (so that the option
// can be copied from the page), and a line never starts a request.
QString roff(const QString& plain)
{
    // Backslashes go first, since the later steps add escapes of their own that must not be
    // doubled.
    QString text = QString(plain).replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    // Matches one or two dashes at the start of the text or after a space, bracket, slash or
    // quote, when a letter or digit follows. So "(--from)" becomes "(\-\-from)", while the hyphen
    // in "built-in" stays a hyphen.
    static const QRegularExpression optionDashes(QStringLiteral("(?:^|(?<=[\\s(\\[/\"']))(-{1,2})(?=[A-Za-z0-9])"));
    QString marked;
    qsizetype from = 0;
    for (const QRegularExpressionMatch& dashes : optionDashes.globalMatch(text)) {
        marked +=
            text.mid(from, dashes.capturedStart(1) - from) + QStringLiteral("\\-").repeated(dashes.capturedLength(1));
        from = dashes.capturedEnd(1);
    }
    // Adds the rest after the last match, or the whole text when nothing matched.
    marked += text.mid(from);
    // The zero-width \& keeps a leading dot or apostrophe from being read as a request. Only the
    // start of the text is checked, so a line break inside it would leave the next line
    // unprotected.
    if (marked.startsWith(QLatin1Char('.')) || marked.startsWith(QLatin1Char('\'')))
        marked.prepend(QStringLiteral("\\&"));
    return marked;
}

// "\fB\-\-min\-kb\fR \fIN\fR": the names in bold, the value's name in italics.
QString optionHead(const BatchOptionRow& row)
{
    QStringList names;
    for (const QString& name : row.names) {
        // A one-letter name gets one dash, a longer one two. Dashes inside the name are escaped
        // here as well, which roff() would not do: "min-kb" becomes "\-\-min\-kb".
        const QString dashes = name.size() == 1 ? QStringLiteral("\\-") : QStringLiteral("\\-\\-");
        names.append(QStringLiteral("\\fB") + dashes + QString(name).replace(QLatin1Char('-'), QStringLiteral("\\-")) +
                     QStringLiteral("\\fR"));
    }
    // Puts the short form first, whatever the order in the table. The markup around names adds
    // nearly the same length to each, and names of equal length have no guaranteed order.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() < b.size(); });
    QString head = names.join(QStringLiteral(", "));
    if (!row.valueName.isEmpty())
        head += QStringLiteral(" \\fI") + roff(row.valueName) + QStringLiteral("\\fR");
    return head;
}

QString optionsOf(BatchHelpBlock block)
{
    // .TP takes the next line as the tag and what follows as the indented text, so the head must
    // stay on one line.
    QString text;
    for (const BatchOptionRow& row : BatchOptionTable()) {
        if (row.block != block)
            continue;
        // --help breaks its lines for a terminal; the page is filled by man.
        text += QStringLiteral(".TP\n") + optionHead(row) + QLatin1Char('\n') +
                roff(QString(row.help).replace(QLatin1Char('\n'), QLatin1Char(' '))) + QLatin1Char('\n');
    }
    return text;
}

QString section(const QString& title, const QString& body)
{
    // The title is written as it stands: one with a space must bring its own quotes, as "EXIT
    // STATUS" does, to remain a single argument.
    return QStringLiteral(".SH ") + title + QLatin1Char('\n') + body;
}

QString subsection(const QString& title, const QString& body)
{
    // The quotes are added here, so the title may hold spaces but no double quote.
    return QStringLiteral(".SS \"") + roff(title) + QStringLiteral("\"\n") + body;
}

} // namespace

QString ManualPage(const QString& version, const QString& date)
{
    // Both values are filled in by one arg call, so a percent sign in the date is not taken for a
    // placeholder. The date comes first in the title line, before the version.
    QString page = QStringLiteral(".TH WEBPIX 1 \"%1\" \"webpix %2\" \"User Commands\"\n").arg(date, version);
    // The form "name \- description" on one line is what whatis and apropos index.
    page += section(QStringLiteral("NAME"), QStringLiteral("webpix \\- collect the pictures of a web page\n"));
    page += section(QStringLiteral("SYNOPSIS"), QStringLiteral(".B webpix\n"
                                                               "[\\fIURL\\fR]\n"
                                                               ".br\n"
                                                               ".B webpix \\-\\-batch\n"
                                                               ".I URL\n"
                                                               "[\\fIoptions\\fR]\n"
                                                               ".br\n"
                                                               ".B webpix \\-\\-batch \\-\\-from\n"
                                                               ".I FILE\n"
                                                               "[\\fIoptions\\fR]\n"));
    // The .PP request stands between the two roff() calls, on a line of its own, and starts the
    // second paragraph.
    page += section(
        QStringLiteral("DESCRIPTION"),
        roff(QStringLiteral(
            "Without options webpix opens its window (its texts are Chinese): a built-in browser shows a page, and "
            "a click lists every picture of the page larger than a chosen size with its address and size. The "
            "pictures can be previewed as a gallery, at full size or one by one, the list pruned (a recycle bin "
            "gives back what was removed), and the rest saved as numbered files (1.jpg, 2.png ...) into a folder "
            "QxImg<date> below a folder of the user's choice. Given an address (webpix URL), the window opens that "
            "page. Any argument besides it and Qt's own options of a window is an error, told in one line, as for "
            "--batch.")) +
            QStringLiteral("\n.PP\n") +
            roff(QStringLiteral(
                "With --batch it does the same without a window, for scripts: it loads the page URL (or every page "
                "listed in FILE), keeps the pictures larger than the minimum and saves them, then prints a summary "
                "(with --json one JSON object, with every picture of the page) that counts what each rule left out "
                "and ends with hints: the options that bring those pictures in. Each picture is downloaded once; "
                "its type, and so its file's extension, comes from its bytes, never from its address.")) +
            QLatin1Char('\n'));

    QString options;
    for (const BatchHelpBlock block : {BatchHelpBlock::Run, BatchHelpBlock::Pictures})
        options += subsection(BatchHelpBlockTitle(block), optionsOf(block));
    // This block's heading is given here instead of being asked from BatchHelpBlockTitle.
    options += subsection(QStringLiteral("The program"), optionsOf(BatchHelpBlock::Program));
    page += section(QStringLiteral("OPTIONS"), options);

    QString codes = roff(QStringLiteral("A run of several pages (--from) ends with the worst of its pages' codes.")) +
                    QLatin1Char('\n');
    // Each code is the bold tag of its own .TP entry, with the meaning as its text.
    for (const BatchExitCode& code : BatchExitCodes())
        codes += QStringLiteral(".TP\n.B %1\n").arg(code.code) + roff(code.meaning) + QLatin1Char('\n');
    page += section(QStringLiteral("\"EXIT STATUS\""), codes);

    // The paths are tags written directly as markup, with their dashes escaped by hand; only the
    // explanations go through roff().
    page += section(QStringLiteral("FILES"),
                    QStringLiteral(".TP\n.I ~/.config/webpix/webpix.conf\n") +
                        roff(QStringLiteral("The window's settings: the folder chosen last for saving "
                                            "(folderChooser/lastFolder) and the largest picture accepted in MiB "
                                            "(downloads/maxMegabytes, 1024 unless set).")) +
                        QStringLiteral("\n.TP\n.I $TMPDIR/webpix\\-<pid>\\-XXXXXX\n") +
                        roff(QStringLiteral("A run's private folder, which keeps the bytes of the pictures it "
                                            "measured until it ends; a run removes the folders of runs that no "
                                            "longer exist.")) +
                        QStringLiteral("\n.TP\n.I /usr/share/webpix/pages\n") +
                        roff(QStringLiteral("The bundled home, help and download pages.")) + QLatin1Char('\n'));
    page += section(QStringLiteral("\"SEE ALSO\""), QStringLiteral(".BR xdg\\-open (1)\n"));
    return page;
}
