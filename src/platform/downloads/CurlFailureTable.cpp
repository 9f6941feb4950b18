/*
 * Judges a failed try in two separate ways: whether another try may help, and which words tell the
 * user why. Both functions work only from their arguments and keep no state, so either can be
 * called without the other. A curl code that the first switch does not list counts as lasting; one
 * that the second does not list gets curl's own text.
 */
#include "platform/downloads/CurlFailureTable.h"

bool isPassingFailure(CURLcode code, long status, bool timeWasLeft)
{
    // A known status settles it before curl's code is looked at: 404 with CURLE_RECV_ERROR gives
    // false, 503 gives true with whatever code.
    if (status != 0)
        return status == 408 || status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
    switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return true;
    case CURLE_OPERATION_TIMEDOUT:
        // No connection in time, or no bytes for a while.
        return timeWasLeft;
    default:
        return false;
    }
}

QString plainFailureReason(CURLcode code, long status, const char* detail)
{
    switch (code) {
    case CURLE_HTTP_RETURNED_ERROR:
        // With a status below 400 there is no error number to show, so curl's general text after
        // the switch is used.
        if (status >= 400)
            return QStringLiteral("HTTP %1").arg(status);
        break;
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("timed out");
    case CURLE_FILESIZE_EXCEEDED:
        return QStringLiteral("too large");
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("not a valid address");
    case CURLE_UNSUPPORTED_PROTOCOL:
        return QStringLiteral("unsupported protocol");
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("server not found");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("could not connect to the server");
    case CURLE_TOO_MANY_REDIRECTS:
        return QStringLiteral("too many redirects");
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("the transfer was cut short");
    case CURLE_GOT_NOTHING:
        return QStringLiteral("the server sent nothing");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return QStringLiteral("the connection broke off");
    case CURLE_WEIRD_SERVER_REPLY:
        return QStringLiteral("the server's answer is not HTTP");
    case CURLE_FILE_COULDNT_READ_FILE:
        return QStringLiteral("cannot read the file");
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("the server's certificate is not trusted");
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("secure connection failed");
    case CURLE_OUT_OF_MEMORY:
        return QStringLiteral("out of memory");
    default:
        break;
    }
    QString reason = QString::fromUtf8(curl_easy_strerror(code));
    // A null or blank detail becomes empty here and adds nothing; one equal to curl's general text
    // is not said twice.
    const QString more = QString::fromUtf8(detail).trimmed();
    if (!more.isEmpty() && more != reason)
        reason += QStringLiteral(": ") + more;
    return reason;
}
