#pragma once

#include <QString>

struct PatternFailure;
struct SaveOutcome;

// What the window says about its commands' outcomes, in the words its users read.

// The count box of an extraction; a second line tells how many pictures could not be downloaded.
QString ExtractionCountMessage(const QString& minimumText, const QString& countText, int failed);

// A line for the count box: the extraction options' address pattern could not be searched in some addresses, which
// were left out.
QString PatternFailureNotice(const PatternFailure& failure);
// The error of an extraction that ended before any download: the pattern could not be searched in the first
// addresses of the page.
QString PatternGivenUpError(const PatternFailure& failure);

// The notice at the end of a save; it names the counts whenever a row was not saved, so a partial save never reads
// as success.
QString CompletionMessage(const SaveOutcome& outcome);

QString EmptyListNotice();
QString ReplaceEarlierQuestion();
QString FolderNotMadeError(const QString& folder, const QString& reason);
QString FolderInUseError(const QString& folder);
