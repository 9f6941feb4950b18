#pragma once

#include "extract/PictureManifest.h"

#include <QList>
#include <QSet>
#include <QString>

// --archive: the pictures that earlier runs saved, one JSON object a line ({"address": …, "sha256": …}), so that a
// run skips what it already has. Runs side by side may share the file: each reads it under a shared lock and
// appends its lines in one write under an exclusive one, so no line is ever torn or lost.
class DownloadArchive final : public SavedPictures
{
public:
    struct Entry
    {
        QString address;
        QString sha256; // hex
    };

    // Reads the file, making it when it is missing. Returns why it cannot be used, or an empty text. Lines that are
    // no such object (a torn line of a run killed mid-write, a comment) are passed over.
    QString open(const QString& path);

    bool holdsAddress(const QString& address) const override { return m_addresses.contains(address); }
    bool holdsBytes(const QString& sha256) const override { return !sha256.isEmpty() && m_hashes.contains(sha256); }

    // Appends a line for each entry and remembers them; returns why it could not, or an empty text.
    QString record(const QList<Entry>& entries);

private:
    QString m_path;
    QSet<QString> m_addresses;
    QSet<QString> m_hashes;
};
