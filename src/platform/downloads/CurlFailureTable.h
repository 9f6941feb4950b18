#pragma once

#include <QString>

#include <curl/curl.h>

// What a failed try of a download means: whether it may well work a moment later, and its reason in plain words.

// Whether a try that failed with curl's `code` and the answer's HTTP `status` may well work a moment later: the
// server or the way to it had a passing trouble (HTTP 408, 429, 500, 502, 503, 504; no connection; a connection cut
// short; a timeout with time left), as opposed to an answer that will stay the same (404). `status` is the final
// answer's when the server gave one that decides (0 otherwise), and then it decides alone. A timeout is passing
// only when `timeWasLeft`: the try ended before the whole time a download may take, which it is not given again.
bool isPassingFailure(CURLcode code, long status, bool timeWasLeft);

// The reason of a try that curl ended with `code` (not CURLE_OK), in plain words: a few common ones said simply,
// the rest as curl says them, with its `detail` (the handle's error buffer) when that says more.
QString plainFailureReason(CURLcode code, long status, const char* detail);
