#include "batch/BatchSummary.h"

#include "common/PrintableText.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// Microseconds: a save from kept pictures can take less than a millisecond, and a phase that ran must not read 0.
double rounded(double seconds)
{
    return std::round(seconds * 1e6) / 1e6;
}

} // namespace

QString BatchSummary::toText() const
{
    QString text = QStringLiteral("pictures found:   %1\n"
                                  "larger than min:  %2\n"
                                  "saved:            %3\n"
                                  "failed:           %4\n"
                                  "skipped:          %5\n")
                       .arg(found)
                       .arg(kept)
                       .arg(saved)
                       .arg(failed)
                       .arg(skipped);
    text += QStringLiteral("folder:           %1\n").arg(folder.isEmpty() ? QStringLiteral("-") : folder);
    if (!busy.isEmpty())
        text += QStringLiteral("busy:             %1\n").arg(busy);
    for (const UnsavedPicture& picture : unsaved) {
        text += (picture.skipped ? QStringLiteral("skipped picture:  ") : QStringLiteral("failed picture:   ")) +
                PrintableText(picture.address) + QStringLiteral(" (") + PrintableText(picture.reason) +
                QStringLiteral(")\n");
    }
    for (const QString& address : unrecorded)
        text += QStringLiteral("not recorded:     ") + PrintableText(address) + QLatin1Char('\n');
    if (cancelled)
        text += QStringLiteral("cancelled:        yes\n");
    return text;
}

QByteArray BatchSummary::toJson() const
{
    QJsonObject object{
        {QStringLiteral("url"), url},
        {QStringLiteral("found"), found},
        {QStringLiteral("kept"), kept},
        {QStringLiteral("saved"), saved},
        {QStringLiteral("failed"), failed},
        {QStringLiteral("skipped"), skipped},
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
    if (manifestSeconds > 0) {
        QJsonObject seconds = object.value(QStringLiteral("seconds")).toObject();
        seconds.insert(QStringLiteral("manifest"), rounded(manifestSeconds));
        object.insert(QStringLiteral("seconds"), seconds);
    }
    if (hasPictures)
        object.insert(QStringLiteral("pictures"), pictures);
    if (!error.isEmpty())
        object.insert(QStringLiteral("error"), error);
    if (!busy.isEmpty())
        object.insert(QStringLiteral("busy"), busy);
    if (!unrecorded.isEmpty())
        object.insert(QStringLiteral("unrecorded"), QJsonArray::fromStringList(unrecorded));
    if (cancelled)
        object.insert(QStringLiteral("cancelled"), true);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
