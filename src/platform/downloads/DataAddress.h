#pragma once

#include "platform/DownloadTypes.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The bytes of a data: address (RFC 2397), base64 or percent-encoded, as a browser reads them: into `bytes` on
// success. Fails as "not a valid address", or as "too large" past maxBytes (0: any number).
DownloadResult decodeDataAddress(const QString& address, qint64 maxBytes, QByteArray& bytes);
