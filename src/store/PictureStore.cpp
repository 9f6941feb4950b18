/*
 * Maps each address to its download result and deletes a picture's file once a replacement or
 * dropBytes() stops its entry naming it.
 */
#include "store/PictureStore.h"

#include <QFile>

#include <utility>

PictureStore::PictureStore(QString folder) : m_folder(std::move(folder)) {}

QString PictureStore::newPath()
{
    // Counts up before use, so names start at picture-1.bin and are not reused after a drop.
    return m_folder + QStringLiteral("/picture-%1.bin").arg(++m_nextFile);
}

void PictureStore::put(const QString& address, const StoredPicture& picture)
{
    const auto earlier = m_pictures.constFind(address);
    // Putting the same path again must not delete the file the new entry names.
    if (earlier != m_pictures.constEnd() && earlier->kept() && earlier->path != picture.path)
        QFile::remove(earlier->path);
    m_pictures.insert(address, picture);
    if (m_observer)
        m_observer(address, picture);
}

// The pointer leads into the hash, so a later put() may invalidate it.
const StoredPicture* PictureStore::find(const QString& address) const
{
    const auto found = m_pictures.constFind(address);
    return found == m_pictures.constEnd() ? nullptr : &*found;
}

void PictureStore::dropBytes(const QString& address)
{
    const auto found = m_pictures.find(address);
    if (found == m_pictures.end() || !found->kept())
        return;
    QFile::remove(found->path);
    // An empty path makes kept() false, so a save downloads the picture again.
    found->path.clear();
}

void PictureStore::dropHead(const QString& address)
{
    const auto found = m_pictures.find(address);
    if (found != m_pictures.end())
        found->head = QByteArray();
}
