/*
 * Finds where numbering in a folder can go on by reading the leading number of each entry's name.
 * NumbersInFolder takes the highest over all entries, but compares the entries that are no files
 * with the highest file only.
 */
#include "save/FolderNumbers.h"

#include "save/NumberedPictures.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

int LeadingPictureNumber(const QString& fileName)
{
    const QStringList& extensions = SavedPictureExtensions();
    const auto extension = std::find_if(extensions.cbegin(), extensions.cend(),
                                        [&fileName](const QString& e) { return fileName.endsWith(e); });
    if (extension == extensions.cend())
        return 0;
    const QStringView stem = QStringView(fileName).chopped(extension->size());
    qsizetype digits = 0;
    while (digits < stem.size() && stem.at(digits) >= QLatin1Char('0') && stem.at(digits) <= QLatin1Char('9'))
        ++digits;
    // "12a.jpg" gives 0 because the digits run into a letter, while "12-a.jpg" goes on to give 12.
    if (digits == 0 || (digits < stem.size() && stem.at(digits).isLetterOrNumber()))
        return 0;
    bool ok = false;
    // Digits too large for an int make toInt fail, and the name then counts as unnumbered.
    const int number = stem.left(digits).toInt(&ok);
    return ok ? number : 0;
}

FolderNumbers NumbersInFolder(const QString& folder)
{
    FolderNumbers numbers;
    int highestFile = 0;
    QList<std::pair<int, QString>> others;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const int number = LeadingPictureNumber(entry.fileName());
        if (number == 0)
            continue;
        numbers.highest = std::max(numbers.highest, number);
        if (entry.isFile())
            highestFile = std::max(highestFile, number);
        else
            others.append({number, entry.fileName()});
    }
    // This waits until every entry was seen, as highestFile is final only then: with a file 7.jpg,
    // a folder 5.jpg is left out and a folder 9.jpg is listed.
    for (const auto& [number, name] : std::as_const(others)) {
        if (number > highestFile)
            numbers.passedOver.append(name);
    }
    return numbers;
}
