#pragma once

#include <QString>

struct SaveOutcome;

// What the window says about its commands' outcomes, in the words its users read.

// The count box of an extraction; a second line tells how many pictures could not be downloaded.
QString ExtractionCountMessage(const QString& minimumText, const QString& countText, int failed);

// The notice at the end of a save; it names the counts whenever a row was not saved, so a partial save never reads
// as success.
QString CompletionMessage(const SaveOutcome& outcome);

QString EmptyListNotice();
QString ReplaceEarlierQuestion();
QString FolderNotMadeError(const QString& folder, const QString& reason);
QString FolderInUseError(const QString& folder);
