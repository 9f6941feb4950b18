#pragma once

#include "extract/LeftOutPictures.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct ManifestPicture;

// A picture that was meant to be saved and was not.
struct UnsavedPicture
{
    QString address;
    bool skipped = false; // no picture to save (no address, or bytes of no picture); otherwise it failed
    QString reason;       // in plain words: "HTTP 404", "no space left on device", "not a picture: HTML page"

    friend bool operator==(const UnsavedPicture&, const UnsavedPicture&) = default;
};

// What a batch run did, for the script that started it.
struct BatchSummary
{
    QString url;
    int found = 0; // pictures on the page
    int kept = 0;  // pictures that every rule kept: larger than the minimum, of the types and pixels asked for …
    int saved = 0;
    // Counted from the manifest, so that the two agree: a picture is counted as its status says.
    int failed = 0;  // pictures that could not be downloaded while probing, plus kept ones whose save failed
    int skipped = 0; // downloaded but no picture, without an address, or kept but not saved as the run ended first
    int withoutAddress = 0;  // of the skipped: elements without an address, which hold no picture and fail nothing
    int notReached = 0;      // of the skipped: kept pictures the run ended before saving
    LeftOutPictures dropped; // what each rule left out
    QString folder;          // the picture folder; empty when nothing was saved
    // Every picture counted as failed or skipped, in document order, but those the run ended before.
    QList<UnsavedPicture> unsaved;
    // What the run left out that may have been wanted, each with the option that brings it in.
    QStringList hints;
    int exitCode = 0;
    QString error;          // why the run ended early; empty otherwise
    QString busy;           // how the pictures of a page that a script kept busy past the load bound were read
    QStringList unrecorded; // saved pictures that the --archive file could not record
    bool cancelled = false; // stopped by a signal before it was done

    // Seconds spent in each phase, so that a benchmark can tell the page from the downloads.
    double loadSeconds = 0;
    double scrollSeconds = 0;
    double extractSeconds = 0;
    double saveSeconds = 0;
    // Of the extraction: reading the pictures' headers and hashing them for the rules and the manifest.
    double manifestSeconds = 0;

    // One object per picture of the page, in document order, each as compact JSON text (PictureManifest); only in
    // the JSON, when set.
    bool hasPictures = false;
    QList<QByteArray> pictures;

    // Sets the failed and skipped counts and the unsaved pictures from the manifest's statuses.
    void countStatuses(const QList<ManifestPicture>& manifest);

    // 0 when every kept picture was saved, 1 when some were not (they failed or were skipped) or a picture could
    // not be downloaded to be measured. An element without an address changes nothing.
    int countsExitCode() const { return failed + skipped - withoutAddress > 0 ? 1 : 0; }

    // A few lines of plain text, one count per line (each rule's under its own label), then one line for each
    // failed or skipped picture, then the hints.
    QString toText() const;
    // One JSON object on one line.
    QByteArray toJson() const;
};
