/*
 * Puts curl's refusal of an option into words; CURLE_OK gives an empty text, so set() carries on.
 */
#include "platform/downloads/CurlOptions.h"

QString CurlOptions::refusal(CURLcode code, const char* what)
{
    if (code == CURLE_OK)
        return {};
    return QStringLiteral("the download could not be set up: curl refused %1 (%2)")
        .arg(QString::fromUtf8(what), QString::fromUtf8(curl_easy_strerror(code)));
}
