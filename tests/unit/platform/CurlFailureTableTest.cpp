/*
 * Pins down how a failed download is judged and worded. The first test covers whether trying again
 * makes sense, from curl's result code, the HTTP status and whether time was left; the second
 * covers the reason told to the user. Both walk through a table of named cases, so a new rule
 * needs only a new row.
 */
#include "platform/downloads/CurlFailureTable.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

// A status from the server outweighs curl's code: a failed connection counts as passing with
// status 0 but not with 404, and a write error is lasting with status 0 but passing with 503.
// Among the server errors listed, 500, 502, 503 and 504 are tried again, while 501 is not.
TEST(CurlFailureTableTest, PassingTroublesAreTriedAgainAndLastingOnesAreNot)
{
    // Status 0 stands for no HTTP answer. timeWasLeft decides between the two timeout cases: a
    // stall with time left may be tried again, a download that used its whole time may not.
    const struct
    {
        const char* name;
        CURLcode code;
        long status;
        bool timeWasLeft;
        bool passing;
    } cases[] = {
        {"request timeout", CURLE_OK, 408, true, true},
        {"too many requests", CURLE_OK, 429, true, true},
        {"server error", CURLE_OK, 500, true, true},
        {"bad gateway", CURLE_OK, 502, true, true},
        {"unavailable", CURLE_OK, 503, true, true},
        {"gateway timeout", CURLE_OK, 504, true, true},
        {"a long error page cut off", CURLE_WRITE_ERROR, 503, true, true},
        {"not found", CURLE_OK, 404, true, false},
        {"forbidden", CURLE_OK, 403, true, false},
        {"not implemented", CURLE_OK, 501, true, false},
        {"a redirect without a target", CURLE_OK, 301, true, false},
        {"an answer that decides over the connection", CURLE_COULDNT_CONNECT, 404, true, false},
        {"refused connection", CURLE_COULDNT_CONNECT, 0, true, true},
        {"cut short", CURLE_PARTIAL_FILE, 0, true, true},
        {"nothing sent", CURLE_GOT_NOTHING, 0, true, true},
        {"send failed", CURLE_SEND_ERROR, 0, true, true},
        {"receive failed", CURLE_RECV_ERROR, 0, true, true},
        {"HTTP/2 failed", CURLE_HTTP2, 0, true, true},
        {"HTTP/2 stream failed", CURLE_HTTP2_STREAM, 0, true, true},
        {"stalled with time left", CURLE_OPERATION_TIMEDOUT, 0, true, true},
        {"used the whole time", CURLE_OPERATION_TIMEDOUT, 0, false, false},
        {"no such host", CURLE_COULDNT_RESOLVE_HOST, 0, true, false},
        {"too large", CURLE_FILESIZE_EXCEEDED, 0, true, false},
        {"the file could not take it", CURLE_WRITE_ERROR, 0, true, false},
        {"untrusted certificate", CURLE_PEER_FAILED_VERIFICATION, 0, true, false},
        {"too many redirects", CURLE_TOO_MANY_REDIRECTS, 0, true, false},
        {"no such protocol", CURLE_UNSUPPORTED_PROTOCOL, 0, true, false},
        {"a refused option", CURLE_BAD_FUNCTION_ARGUMENT, 0, true, false},
    };
    for (const auto& c : cases) {
        // Adds the case's name to a failure message, which would otherwise show only the line
        // shared by all cases. EXPECT lets the remaining cases run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isPassingFailure(c.code, c.status, c.timeWasLeft), c.passing);
    }
}

// Common failures have fixed wording, and a detail from curl does not change it: the timeout case
// passes a text with milliseconds and still expects just "timed out". Other codes fall back on
// curl's own description.
TEST(CurlFailureTableTest, EachFailureHasAReasonInPlainWords)
{
    // The wording belongs to libcurl, so it is asked for at run time instead of being written into
    // the test.
    const QString curlSays = QString::fromUtf8(curl_easy_strerror(CURLE_SSL_CERTPROBLEM));
    // For the fallback, the detail is trimmed and joined with a colon: " bad client key " ends up
    // as ": bad client key" after curl's words. An empty detail adds no colon, and a detail equal
    // to curl's words is not repeated.
    const struct
    {
        const char* name;
        CURLcode code;
        long status;
        const char* detail;
        QString reason;
    } cases[] = {
        {"an error status", CURLE_HTTP_RETURNED_ERROR, 404, "", QStringLiteral("HTTP 404")},
        {"timed out", CURLE_OPERATION_TIMEDOUT, 0, "Operation timed out after 15000 ms", QStringLiteral("timed out")},
        {"too large", CURLE_FILESIZE_EXCEEDED, 0, "", QStringLiteral("too large")},
        {"not an address", CURLE_URL_MALFORMAT, 0, "", QStringLiteral("not a valid address")},
        {"no such protocol", CURLE_UNSUPPORTED_PROTOCOL, 0, "", QStringLiteral("unsupported protocol")},
        {"no such host", CURLE_COULDNT_RESOLVE_HOST, 0, "", QStringLiteral("server not found")},
        {"refused", CURLE_COULDNT_CONNECT, 0, "", QStringLiteral("could not connect to the server")},
        {"redirects", CURLE_TOO_MANY_REDIRECTS, 0, "", QStringLiteral("too many redirects")},
        {"cut short", CURLE_PARTIAL_FILE, 0, "", QStringLiteral("the transfer was cut short")},
        {"nothing", CURLE_GOT_NOTHING, 0, "", QStringLiteral("the server sent nothing")},
        {"broken", CURLE_RECV_ERROR, 0, "", QStringLiteral("the connection broke off")},
        {"broken HTTP/2", CURLE_HTTP2_STREAM, 0, "", QStringLiteral("the connection broke off")},
        {"not HTTP", CURLE_WEIRD_SERVER_REPLY, 0, "", QStringLiteral("the server's answer is not HTTP")},
        {"certificate", CURLE_PEER_FAILED_VERIFICATION, 0, "",
         QStringLiteral("the server's certificate is not trusted")},
        {"TLS", CURLE_SSL_CONNECT_ERROR, 0, "", QStringLiteral("secure connection failed")},
        {"memory", CURLE_OUT_OF_MEMORY, 0, "", QStringLiteral("out of memory")},
        {"curl's words with its detail", CURLE_SSL_CERTPROBLEM, 0, " bad client key ",
         curlSays + QStringLiteral(": bad client key")},
        {"curl's words without a detail", CURLE_SSL_CERTPROBLEM, 0, "", curlSays},
        {"a detail that says it again", CURLE_SSL_CERTPROBLEM, 0, curl_easy_strerror(CURLE_SSL_CERTPROBLEM), curlSays},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the whole text, so a stray space or a doubled description fails too.
        EXPECT_EQ(plainFailureReason(c.code, c.status, c.detail), c.reason);
    }
}
