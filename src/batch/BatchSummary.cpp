#include "batch/BatchSummary.h"

#include "common/PrintableText.h"

#include <QJsonArray>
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
    for (const UnsavedPicture& picture : unsaved) {
        text += (picture.skipped ? QStringLiteral("skipped picture:  ") : QStringLiteral("failed picture:   ")) +
                PrintableText(picture.address) + QStringLiteral(" (") + PrintableText(picture.reason) +
                QStringLiteral(")\n");
    }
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
    // The pictures' objects are JSON text already: they go in where an empty array holds their place.
    if (hasPictures)
        object.insert(QStringLiteral("pictures"), QJsonArray());
    if (!error.isEmpty())
        object.insert(QStringLiteral("error"), error);
    if (cancelled)
        object.insert(QStringLiteral("cancelled"), true);
    QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (hasPictures) {
        // The summary's own keys are the only ones at its level, and a key's quotes cannot occur inside a string.
        static const QByteArray placeholder = "\"pictures\":[]";
        const qsizetype at = text.indexOf(placeholder);
        const QByteArray filled = "\"pictures\":[" + pictures.join(',') + ']';
        text.replace(at, placeholder.size(), filled);
    }
    return text;
}
