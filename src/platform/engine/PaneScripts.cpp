/*
 * Puts together JavaScript source as text and runs none of it. The files come from the Qt
 * resources through source(), and script() caches them. A call is formed by appending a
 * parenthesised argument list to a file's text, so a file used that way must be an expression that
 * yields a function. atDocumentCreation() wraps a finished text as a script for the engine to
 * inject.
 */
#include "platform/engine/PaneScripts.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace {

const QString ScriptFolder = QStringLiteral(":/webpix/engine/scripts");

QString jsBoolean(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Read once: the resources do not change while the program runs.
const QString& script(const char* file)
{
    static QHash<QString, QString> read;
    const QString name = QString::fromLatin1(file);
    auto found = read.find(name);
    // A file that cannot be read is stored too, as an empty text, and is not tried again.
    if (found == read.end())
        found = read.insert(name, PaneScripts::source(name));
    return *found;
}

// Which candidates of a srcset the reading takes, as read-pictures.js is told.
QString candidatesArgument(const PictureReading& reading)
{
    // largestCandidates wins when both flags are set. The inner quotes make "shown" a JavaScript
    // string, beside the booleans true and false.
    if (reading.largestCandidates)
        return QStringLiteral("true");
    return reading.shownCandidates ? QStringLiteral("\"shown\"") : QStringLiteral("false");
}

QString readPicturesCall(const PictureReading& reading)
{
    // arg() applies to the argument list alone, so percent signs in the script's own text stay as
    // they are. With only lazy set, the call ends in (false, false, true, false).
    return script("read-pictures.js") + QStringLiteral("(%1, %2, %3, %4)")
                                            .arg(candidatesArgument(reading), jsBoolean(reading.backgrounds),
                                                 jsBoolean(reading.lazy), jsBoolean(reading.links));
}

} // namespace

namespace PaneScripts {

QString pictures(const PictureReading& reading)
{
    // pictures.js gets no argument list, read-pictures.js has its call appended. Either result
    // goes through the policy script before the wrapper below sees it.
    const QString pictures = reading.any() ? readPicturesCall(reading) : script("pictures.js");
    // The long lists cross from the engine as JSON text, one string each: as arrays they would become a value per
    // field on both sides, tens of megabytes for a page of 50,000 pictures.
    return QStringLiteral("(function (answer) {"
                          "    if (answer && !answer.error) {"
                          "        for (const list of [\"pictures\", \"links\", \"addresses\"]) {"
                          "            if (Array.isArray(answer[list]))"
                          "                answer[list] = JSON.stringify(answer[list]);"
                          "        }"
                          "    }"
                          "    return answer;"
                          "})(") +
           script("document-referrer-policy.js") + QLatin1Char('(') + pictures + QStringLiteral("))");
}

QString mainPicture(const PictureReading& reading)
{
    // read-pictures.js is handed over uncalled, as an argument of main-picture.js.
    return script("main-picture.js") + QLatin1Char('(') + script("read-pictures.js") +
           QStringLiteral(", %1, %2)").arg(candidatesArgument(reading), jsBoolean(reading.lazy));
}

QString tryFallbacks(const QList<int>& elements)
{
    // Elements 3 and 7 give ([3,7]), an empty list gives ([]).
    QStringList indexes;
    for (const int element : elements)
        indexes.append(QString::number(element));
    return script("try-fallbacks.js") + QStringLiteral("([%1])").arg(indexes.join(QLatin1Char(',')));
}

QString eagerFrames()
{
    return script("eager-frames.js");
}

QString documentReferrerPolicy()
{
    // The start time identifies the document: ReferrerPolicyWait compares it with that of the
    // earlier answer.
    return script("document-referrer-policy.js") + QStringLiteral("({ start: performance.timeOrigin })");
}

QString referrerPolicyHeader()
{
    return script("referrer-policy-header.js");
}

QString frameReferrerPolicyHeader()
{
    // The "if" guards just the one statement after it, so the script must be a single statement.
    return QStringLiteral("if (window !== window.top) ") + script("referrer-policy-header.js");
}

QString frameReports(const QString& token)
{
    // The token goes between the quotes unescaped, so it must hold no quote, backslash or line
    // break.
    return script("frame-reports.js") + QStringLiteral("(\"%1\", ").arg(token) + script("read-pictures.js") +
           QStringLiteral(", ") + script("document-referrer-policy.js") + QStringLiteral(");");
}

QString loadingReports(const QString& token, const PictureReading& reading)
{
    // The reading's backgrounds and links are not passed on.
    return script("loading-reports.js") + QStringLiteral("(\"%1\", ").arg(token) + script("read-pictures.js") +
           QStringLiteral(", ") + script("document-referrer-policy.js") +
           QStringLiteral(", %1, %2);").arg(candidatesArgument(reading), jsBoolean(reading.lazy));
}

QString askFrames(const QString& round, const PictureReading& reading)
{
    return script("ask-frames.js") + QStringLiteral("(\"%1\", %2, %3, %4, %5)")
                                         .arg(round, candidatesArgument(reading), jsBoolean(reading.backgrounds),
                                              jsBoolean(reading.lazy), jsBoolean(reading.links));
}

QString singleImageStyle()
{
    return script("single-image-style.js");
}

QWebEngineScript atDocumentCreation(const QString& name, const QString& source, bool subFrames)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // Texts run later through runJavaScript() in this same world share its globals; the page's own
    // scripts do not see them.
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(subFrames);
    return script;
}

QStringList files()
{
    // Bare names without the folder, as source() takes them.
    return QDir(ScriptFolder).entryList(QDir::Files, QDir::Name);
}

QString source(const QString& file)
{
    QFile text(ScriptFolder + QLatin1Char('/') + file);
    if (!text.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(text.readAll());
}

} // namespace PaneScripts
