#pragma once

#include "extract/PictureManifest.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// --archive: the pictures that earlier runs saved, one JSON object a line ({"address": …, "sha256": …}), so that a
// run skips what it already has. Runs side by side may share the file: each reads it under a shared lock and
// appends its lines in one write under an exclusive one. The file must be a regular file (a FIFO or a device is
// refused, never waited for), and a wait for another run's lock ends when a stop signal comes.
class DownloadArchive final : public SavedPictures
{
public:
    struct Entry
    {
        QString address;
        QString sha256; // hex

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // Reads the file, making it when it is missing. Returns why it cannot be used, or an empty text. Lines that are
    // no such object (a torn line of a run that ended mid-write) are passed over, and warnings() says so; blank lines
    // and comments ("#") are passed over silently.
    QString open(const QString& path);
    const QStringList& warnings() const { return m_warnings; }

    bool holdsAddress(const QString& address) const override { return m_addresses.contains(address); }
    bool holdsBytes(const QString& sha256) const override { return !sha256.isEmpty() && m_hashes.contains(sha256); }

    // Appends a line for each entry and remembers them; returns why it could not, or an empty text. A last line
    // that a run ended mid-write is ended first, so that no record is glued onto it; a write that fails part-way
    // takes back what it wrote of an unfinished line, and unrecorded() names the entries that are not in the file.
    QString record(const QList<Entry>& entries);
    const QList<Entry>& unrecorded() const { return m_unrecorded; }

private:
    QString m_path;
    QSet<QString> m_addresses;
    QSet<QString> m_hashes;
    QStringList m_warnings;
    QList<Entry> m_unrecorded;
};
