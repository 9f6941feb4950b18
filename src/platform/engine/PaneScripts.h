#pragma once

#include "platform/BrowserPane.h"

#include <QString>
#include <QStringList>
#include <QWebEngineScript>

// The scripts a browser pane runs in the program's own world, kept as files of their own (scripts/*.js) in the
// program's resources, and put together here with what each call passes them.
namespace PaneScripts {

// The pictures of the document read as `reading` asks (scripts/pictures.js, or scripts/read-pictures.js when
// anything beyond the <img> elements' src is asked), with the document's referrer policy.
QString pictures(const PictureReading& reading);
// The document's referrer policy alone, as pictures() adds it to its answer, with the time its load began ("start").
QString documentReferrerPolicy();
// Run as each document is created: its Referrer-Policy header, fetched for the page alone or for frames alone.
QString referrerPolicyHeader();
QString frameReferrerPolicyHeader();
// Run as each document is created: its lazily loading frames load at once.
QString eagerFrames();
// Run as each frame's document is created: reads its pictures when asked and reports them under `token`.
QString frameReports(const QString& token);
// Run as the page's document is created: reports the pictures its parser adds while it loads, under `token`, read
// as `reading` asks (candidates, lazy addresses).
QString loadingReports(const QString& token, const PictureReading& reading);
// Asks every frame of the page for its pictures, read as `reading` asks, in the round `round`.
QString askFrames(const QString& round, const PictureReading& reading);
// The address of the document's main picture (scripts/main-picture.js), read as `reading` asks.
QString mainPicture(const PictureReading& reading);
// Runs the error handlers of the elements a reading noted (scripts/try-fallbacks.js) and answers what each shows.
QString tryFallbacks(const QList<int>& elements);
// Puts a lone picture in the top-left corner.
QString singleImageStyle();

// A script that runs in the program's own world as each document of the page is created (each frame's too with
// `subFrames`), for the page's scripts collection.
QWebEngineScript atDocumentCreation(const QString& name, const QString& source, bool subFrames);

// The files of the resources, and the text of one ("pictures.js"), empty for a name that is none.
QStringList files();
QString source(const QString& file);

} // namespace PaneScripts
