#pragma once

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

// The files a save leaves in a picture folder: "<n><extension>", n from 1 written without leading zeros, with one of
// the extensions a saved picture can get, or a name from a naming template with such an extension. Other files of
// the folder are the user's and never touched.

// Every extension a saved picture can get.
const QStringList& SavedPictureExtensions();

// The number of a saved picture's file name, or 0 when the name is no saved picture's.
int SavedPictureNumber(const QString& fileName);

// The names of the saved pictures in the folder, sorted by name; empty when there is no such folder.
QStringList NumberedPictures(const QString& folder);

// Removes the saved pictures whose number is above `count`: once the user agreed to replace an earlier save, its
// pictures past this save's last number are not left for this save's.
void RemoveNumberedPicturesAbove(const QString& folder, int count);

// Removes the pictures whose stem `earlierStems` matches, except those with one of `keptStems`: once the user agreed
// to replace an earlier save named by a template, only this save's pictures of that naming are left.
void RemoveEarlierNamedPictures(const QString& folder, const QRegularExpression& earlierStems,
                                const QSet<QString>& keptStems);

// Removes the pictures named `stem` with another extension than `keptExtension`, so that each name has one file once
// its new picture is in place.
void RemoveOtherFilesOfStem(const QString& folder, const QString& stem, const QString& keptExtension);
