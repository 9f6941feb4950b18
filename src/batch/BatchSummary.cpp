/*
 * Turns the outcome of one batch run into counts, a plain text report and a one-line JSON object.
 * The counts of failures and skips are derived from the manifest's pictures, while the other
 * fields are printed as they stand, so countStatuses has to run before either output for the two
 * to agree with the manifest. Both outputs take the names of the rules from one shared table. The
 * text leaves out what is zero or empty in many places, and the JSON keeps a fixed set of keys and
 * adds a few only when they apply.
 */
#include "batch/BatchSummary.h"

#include "common/PrintableText.h"
#include "extract/PictureManifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <utility>

namespace {

// Microseconds: a save from kept pictures can take less than a millisecond, and a phase that ran must not read 0.
double rounded(double seconds)
{
    // 0.00041268 becomes 0.000413, where rounding to milliseconds would give 0. Less than half a
    // microsecond still ends up as 0.
    return std::round(seconds * 1e6) / 1e6;
}

// Each rule by the name the manifest's "dropped" gives it, in the order a picture meets them.
QList<std::pair<QString, int>> ruleCounts(const LeftOutPictures& dropped)
{
    // Both toText and toJson read this list, so a rule missing here would show in neither, even if
    // the total counted it.
    return {
        {QStringLiteral("address"), dropped.address},     {QStringLiteral("archived"), dropped.archived},
        {QStringLiteral("size"), dropped.size},           {QStringLiteral("type"), dropped.type},
        {QStringLiteral("width"), dropped.width},         {QStringLiteral("height"), dropped.height},
        {QStringLiteral("duplicate"), dropped.duplicate},
    };
}

// "label:" padded to the column where the values begin.
QString line(const QString& label, const QString& value)
{
    // The padding never cuts a label: "kept:" gets 13 spaces, and "skipped picture:", the longest
    // in use, gets 2. A label of 17 characters or more would touch its value.
    return QString(label + QLatin1Char(':')).leftJustified(18) + value + QLatin1Char('\n');
}

} // namespace

void BatchSummary::countStatuses(const QList<ManifestPicture>& manifest)
{
    // Starting from zero lets a second call replace the earlier result instead of adding to it.
    failed = 0;
    skipped = 0;
    withoutAddress = 0;
    notReached = 0;
    unsaved.clear();
    for (const ManifestPicture& picture : manifest) {
        const QString status = picture.status();
        if (status == QLatin1String("failed")) {
            ++failed;
            unsaved.append(UnsavedPicture{picture.address, false, picture.reason()});
        } else if (status == QLatin1String("skipped")) {
            ++skipped;
            // Such a picture stays in the skipped count too, because countsExitCode subtracts it
            // again: 3 skipped, 2 of them without an address, and none failed leaves 1, so the
            // exit code is 1.
            if (!picture.hasAddress())
                ++withoutAddress;
            // A kept picture with no recorded reason was never tried. It is only counted, and
            // toText gives one line for all of them, so a run stopped early does not list each
            // one.
            if (picture.kept && picture.unsavedReason.isEmpty())
                ++notReached;
            else
                unsaved.append(UnsavedPicture{picture.address, true, picture.reason()});
        }
    }
}

QString BatchSummary::toText() const
{
    QString text = line(QStringLiteral("pictures found"), QString::number(found)) +
                   line(QStringLiteral("kept"), QString::number(kept)) +
                   line(QStringLiteral("saved"), QString::number(saved)) +
                   line(QStringLiteral("failed"), QString::number(failed)) +
                   line(QStringLiteral("skipped"), QString::number(skipped)) +
                   line(QStringLiteral("left out"), QString::number(dropped.total()));
    // Rules that left nothing out get no line here, unlike in the JSON, and the indent places the
    // others under the "left out" total.
    for (const auto& [rule, count] : ruleCounts(dropped)) {
        if (count > 0)
            text += line(QStringLiteral("  ") + rule, QString::number(count));
    }
    text += line(QStringLiteral("folder"), folder.isEmpty() ? QStringLiteral("-") : folder);
    if (!busy.isEmpty())
        text += line(QStringLiteral("busy"), busy);
    for (const UnsavedPicture& picture : unsaved) {
        // An address of nothing but blanks counts as missing here, so the line does not show an
        // empty gap before the reason.
        const QString address =
            picture.address.trimmed().isEmpty() ? QStringLiteral("(no address)") : PrintableText(picture.address);
        text += line(picture.skipped ? QStringLiteral("skipped picture") : QStringLiteral("failed picture"),
                     address + QStringLiteral(" (") + PrintableText(picture.reason) + QLatin1Char(')'));
    }
    for (const QString& address : unrecorded)
        text += line(QStringLiteral("not recorded"), PrintableText(address));
    if (notReached > 0) {
        text += line(QStringLiteral("not reached"),
                     QStringLiteral("%1 kept pictures were not saved: the run ended before them").arg(notReached));
    }
    for (const QString& hint : hints)
        text += line(QStringLiteral("hint"), hint);
    if (cancelled)
        text += line(QStringLiteral("cancelled"), QStringLiteral("yes"));
    return text;
}

QByteArray BatchSummary::toJson() const
{
    // Zero counts go in as well, so a reader finds the same keys on every run. QJsonObject sorts
    // its keys, so the order of the rules is lost here.
    QJsonObject droppedObject;
    for (const auto& [rule, count] : ruleCounts(dropped))
        droppedObject.insert(rule, count);
    QJsonObject object{
        {QStringLiteral("url"), url},
        {QStringLiteral("found"), found},
        {QStringLiteral("kept"), kept},
        {QStringLiteral("saved"), saved},
        {QStringLiteral("failed"), failed},
        {QStringLiteral("skipped"), skipped},
        {QStringLiteral("dropped"), droppedObject},
        {QStringLiteral("hints"), QJsonArray::fromStringList(hints)},
        {QStringLiteral("folder"), folder},
        {QStringLiteral("exitCode"), exitCode},
        {QStringLiteral("seconds"),
         QJsonObject{
             {QStringLiteral("load"), rounded(loadSeconds)},
             {QStringLiteral("scroll"), rounded(scrollSeconds)},
             {QStringLiteral("extract"), rounded(extractSeconds)},
             {QStringLiteral("save"), rounded(saveSeconds)},
         }},
    };
    // toObject() returns a copy, so the extended object has to be inserted again to replace the
    // one without the manifest time.
    if (manifestSeconds > 0) {
        QJsonObject seconds = object.value(QStringLiteral("seconds")).toObject();
        seconds.insert(QStringLiteral("manifest"), rounded(manifestSeconds));
        object.insert(QStringLiteral("seconds"), seconds);
    }
    // The pictures' objects are JSON text already: they go in where an empty array holds their place.
    if (hasPictures)
        object.insert(QStringLiteral("pictures"), QJsonArray());
    // From here on a key is present only when it has something to tell, so a reader must take a
    // missing one as empty or false.
    if (!error.isEmpty())
        object.insert(QStringLiteral("error"), error);
    if (!busy.isEmpty())
        object.insert(QStringLiteral("busy"), busy);
    if (!unrecorded.isEmpty())
        object.insert(QStringLiteral("unrecorded"), QJsonArray::fromStringList(unrecorded));
    if (cancelled)
        object.insert(QStringLiteral("cancelled"), true);
    // The compact form is needed for the replacement below: the indented form puts a space after
    // the colon, and the placeholder would not be found.
    QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (hasPictures) {
        // The summary's own keys are the only ones at its level, and a key's quotes cannot occur inside a string.
        static const QByteArray placeholder = "\"pictures\":[]";
        // Always found, as the same flag inserted the empty array. The same words inside a string
        // value would read \"pictures\":[] with escaped quotes and do not match.
        const qsizetype at = text.indexOf(placeholder);
        // The entries are joined unchecked, so each must be complete JSON: {"a":1} and {"b":2}
        // give "pictures":[{"a":1},{"b":2}]. An empty list gives the placeholder back unchanged.
        const QByteArray filled = "\"pictures\":[" + pictures.join(',') + ']';
        text.replace(at, placeholder.size(), filled);
    }
    return text;
}
