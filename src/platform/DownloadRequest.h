#pragma once

#include "platform/DownloadTypes.h"

#include <QByteArray>
#include <QString>

// The parts of a picture request that every downloader builds the same way, as text ready for the wire.
namespace DownloadRequest {

// Addresses come as typed or as found in a page: Chinese characters and spaces are percent-encoded, an address that
// is encoded already stays as it is, and the fragment goes. Empty for an address that is none.
QByteArray encodeAddress(const QString& address);

// A header value without line breaks, which would let a page smuggle extra headers into the request.
QByteArray headerValue(const QString& value);

// The Referer of a page address: percent-encoded where it can be, else the text without line breaks.
QByteArray refererValue(const QString& pageAddress);

// One line of the cookie-file format that curl's cookie engine reads, or empty when the cookie cannot be written
// that way whole.
QByteArray cookieFileLine(const DownloadCookie& cookie);

// Sent when the context names no User-Agent: some picture hosts turn away clients that do not look like a browser.
const char* defaultUserAgent();

} // namespace DownloadRequest
