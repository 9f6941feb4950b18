/*
 * Puts the reports of a page's frames together from console messages. beginRound() sets the mark
 * that take() compares with each message; take() gathers the parts by report id and parses their
 * joined text as JSON once the last one is in. Parts may come in any order, and those of several
 * reports may mix.
 */
#include "platform/engine/FrameReports.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <algorithm>

QString FrameReports::randomToken()
{
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toHex());
}

FrameReports::FrameReports() : m_token(randomToken()) {}

QString FrameReports::beginRound()
{
    m_round = randomToken();
    m_parts.clear();
    return m_round;
}

void FrameReports::endRound()
{
    m_round.clear();
    m_parts.clear();
}

FrameReports::Taken FrameReports::take(const QString& message)
{
    if (!message.startsWith(m_token + QLatin1Char(' ')))
        return {};
    const Taken passedOver{true, std::nullopt};
    // token round id part parts text
    const QStringList fields = message.split(QLatin1Char(' '));
    if (m_round.isEmpty() || fields.size() < 6 || fields.at(1) != m_round)
        return passedOver; // a late report of an earlier round
    const QString& id = fields.at(2);
    const int part = fields.at(3).toInt();
    const int count = fields.at(4).toInt();
    if (count < 1 || part < 0 || part >= count)
        return passedOver;
    QStringList& parts = m_parts[id];
    if (parts.isEmpty())
        parts.resize(count);
    if (parts.size() != count)
        return passedOver;
    // The text may hold spaces itself, which the split above took apart; section() gives all from
    // the sixth field on, spaces included.
    parts[part] = message.section(QLatin1Char(' '), 5);
    // resize() fills the list with null strings, so a null one marks a part still to come.
    if (std::any_of(parts.cbegin(), parts.cend(), [](const QString& text) { return text.isNull(); }))
        return passedOver;
    const QVariantMap report = QJsonDocument::fromJson(parts.join(QString()).toUtf8()).object().toVariantMap();
    m_parts.remove(id);
    return {true, report};
}
