#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>

// What the program learnt of one picture by downloading it.
struct StoredPicture
{
    qint64 size = -1; // bytes; -1 when the picture could not be downloaded
    QString failure;  // why not, in plain words
    QString path;     // the picture's bytes, while they are kept; empty otherwise
    QByteArray head;  // its first bytes, enough to tell its type

    bool measured() const { return size >= 0; }
    bool kept() const { return !path.isEmpty(); }
};

// Every picture measured during the run, by address. The bytes of the pictures that made it into a list stay on
// disk in the program's private scratch folder, so that saving writes what was measured instead of downloading it
// again; the folder and all in it go when the program ends.
class PictureStore final
{
public:
    explicit PictureStore(QString folder);
    ~PictureStore() = default;
    Q_DISABLE_COPY_MOVE(PictureStore)

    // A file name in the scratch folder that no stored picture uses.
    QString newPath();

    // Replaces what was known of the address; the earlier bytes go.
    void put(const QString& address, const StoredPicture& picture);
    // nullptr when the address was never measured.
    const StoredPicture* find(const QString& address) const;
    // The picture's bytes go; its size stays known.
    void dropBytes(const QString& address);
    // Its head goes too, for a picture nobody will ask the type of; its size and bytes stay.
    void dropHead(const QString& address);
    // Called with every picture put in, e.g. to read it while the others still download; null for none.
    void setObserver(std::function<void(const QString& address, const StoredPicture& picture)> observer)
    {
        m_observer = std::move(observer);
    }

private:
    QString m_folder;
    quint64 m_nextFile = 0;
    QHash<QString, StoredPicture> m_pictures;
    std::function<void(const QString&, const StoredPicture&)> m_observer;
};
