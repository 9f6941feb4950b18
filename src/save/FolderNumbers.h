#pragma once

#include <QString>
#include <QStringList>

// The numbers a picture folder holds already, for a save that numbers on after them (--continue).

// The number a picture's file name starts with, whatever template named it: "12.jpg", "012-front.png" and
// "7_shop.example.gif" give 12, 12 and 7. The name must end with an extension a saved picture can get, and its
// digits must be followed by that extension or by a character that is no letter or digit; 0 otherwise.
int LeadingPictureNumber(const QString& fileName);

struct FolderNumbers
{
    int highest = 0; // the highest number an entry of the folder starts with; 0 when none does
    // Entries named like a picture that are none (a folder, a FIFO, a socket, a device), whose number is above every
    // picture file's: the numbering passes over them.
    QStringList passedOver;
};

// Every entry of the folder counts, files and folders alike, hidden ones and special files included.
FolderNumbers NumbersInFolder(const QString& folder);
