/*
 * Turns a console message that begins with the token into a Report of the loading document and its
 * pictures. take() keeps no state between messages: each carries a whole report, and a message
 * without the token comes back as not ours.
 */
#include "platform/engine/LoadingReports.h"

#include "platform/engine/FrameReports.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

LoadingReports::LoadingReports() : m_token(FrameReports::randomToken()) {}

LoadingReports::Taken LoadingReports::take(const QString& message) const
{
    if (!message.startsWith(m_token + QLatin1Char(' ')))
        return {};
    // Text that is no JSON object gives an empty one, so the message still counts as ours and its
    // report holds only defaults.
    const QJsonObject object = QJsonDocument::fromJson(message.mid(m_token.size() + 1).toUtf8()).object();
    Report report;
    report.documentStartMs = qint64(object.value(QLatin1String("start")).toDouble());
    report.documentAddress = object.value(QLatin1String("address")).toString();
    report.referrerPolicy = object.value(QLatin1String("referrerPolicy")).toString();
    const QJsonArray pictures = object.value(QLatin1String("pictures")).toArray();
    report.pictures.reserve(pictures.size());
    for (const QJsonValue& item : pictures) {
        // [address, via, policy]
        const QJsonArray fields = item.toArray();
        PictureElement picture;
        // at() past the end gives an undefined value and toString() an empty string, so a short
        // entry needs no check.
        picture.src = fields.at(0).toString();
        picture.via = PictureViaFromName(fields.at(1).toString());
        const QString policy = fields.at(2).toString();
        // When several elements share an address, the first policy named for it stays.
        if (!policy.isEmpty() && !report.pictureReferrerPolicies.contains(picture.src))
            report.pictureReferrerPolicies.insert(picture.src, policy);
        report.pictures.append(picture);
    }
    return {true, report};
}
