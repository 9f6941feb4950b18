#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

// A picture that was meant to be saved and was not.
struct UnsavedPicture
{
    QString address;
    bool skipped = false; // downloaded, but no picture; otherwise it failed
    QString reason;       // in plain words: "HTTP 404", "no space left on device", "not a picture: HTML page"

    friend bool operator==(const UnsavedPicture&, const UnsavedPicture&) = default;
};

// What a batch run did, for the script that started it.
struct BatchSummary
{
    QString url;
    int found = 0; // pictures on the page
    int kept = 0;  // pictures larger than the minimum
    int saved = 0;
    int failed = 0;  // pictures that could not be downloaded while probing, plus rows whose save failed
    int skipped = 0; // downloaded, but of no known picture type
    QString folder;  // the picture folder; empty when nothing was saved
    // Every picture counted as failed or skipped, in the order they were found out.
    QList<UnsavedPicture> unsaved;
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

    // One object per picture of the page, in document order (PictureManifest); only in the JSON, when set.
    bool hasPictures = false;
    QJsonArray pictures;

    // 0 when every kept picture was saved, 1 when some were not (they failed or were skipped) or a picture could
    // not be downloaded to be measured.
    int countsExitCode() const { return failed + skipped > 0 ? 1 : 0; }

    // A few lines of plain text, one count per line, then one line for each failed or skipped picture.
    QString toText() const;
    // One JSON object on one line.
    QByteArray toJson() const;
};
