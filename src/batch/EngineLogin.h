#pragma once

#include "batch/CookieFile.h"

#include <QList>

class BatchProgress;
class QWebEngineProfile;

// Puts the cookies of a cookies.txt into the engine's cookie store, as if the engine had kept them from an earlier
// visit, and returns once the store holds them (or, for cookies the engine refuses, after a few seconds). Expired
// cookies are left out, as a browser drops them. The progress output names the cookies left out, never a value.
void LoadCookiesIntoEngine(QWebEngineProfile& profile, const QList<FileCookie>& cookies, BatchProgress& progress);
