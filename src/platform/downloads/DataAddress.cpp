/*
 * Cuts a data: address at its comma into type and payload, decodes the payload and checks its
 * size, leaving `bytes` alone until the decoding has worked.
 */
#include "platform/downloads/DataAddress.h"

#include <utility>

DownloadResult decodeDataAddress(const QString& address, qint64 maxBytes, QByteArray& bytes)
{
    QByteArray text = address.toUtf8();
    const qsizetype fragment = text.indexOf('#');
    if (fragment >= 0)
        text.truncate(fragment);
    const qsizetype comma = text.indexOf(',');
    if (comma < 0)
        return DownloadResult::failure(QStringLiteral("not a valid address"));
    // Skips the 5 characters of "data:", which the caller has to have checked:
    // "data:image/png;base64,AAAA" gives "image/png;base64".
    const QByteArray type = text.mid(5, comma - 5).trimmed().toLower();
    const QByteArray payload = QByteArray::fromPercentEncoding(text.mid(comma + 1));
    if (type.endsWith(";base64")) {
        QByteArray compact;
        compact.reserve(payload.size());
        for (const char c : payload) {
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f')
                compact.append(c);
        }
        // Four characters carry up to three bytes, and the 3 spare ones allow for padding. With a
        // limit of 10, 16 characters (12) pass on to the exact check below, while 20 (15) fail
        // before any decoding.
        if (maxBytes > 0 && compact.size() / 4 * 3 > maxBytes + 3)
            return DownloadResult::failure(QStringLiteral("too large"));
        auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return DownloadResult::failure(QStringLiteral("not a valid address"));
        bytes = std::move(*decoded);
    } else {
        bytes = payload;
    }
    if (maxBytes > 0 && bytes.size() > maxBytes)
        return DownloadResult::failure(QStringLiteral("too large"));
    return DownloadResult::success();
}
