/*
 * Each start() logs its request and queues an entry, and scheduleNext() takes entries off again
 * from a zero timer, one per turn of the event loop. An entry leaves the queue with a result
 * through finishNext(): deliver() writes the scripted bytes or says why it could not, and finish()
 * passes that to the handle. Cancelling removes the entry from the same queue by its id. Bytes and
 * write failures are looked up at delivery, so a test may still script an address after its
 * download has started.
 */
#include "fakes/FakeDownloader.h"

#include <QTimer>

#include <algorithm>

void FakeDownloader::serve(const QString& address, const QByteArray& bytes)
{
    m_content.insert(address, bytes);
    // Serving an address ends a write failure scripted for it, so failWrite() takes effect only
    // when called after serve().
    m_writeFailures.remove(address);
}

void FakeDownloader::fail(const QString& address)
{
    m_content.remove(address);
    m_writeFailures.remove(address);
}

std::shared_ptr<DownloadSession> FakeDownloader::openSession(const DownloadContext& context)
{
    return std::make_shared<DownloadSession>(context);
}

Download* FakeDownloader::start(const std::shared_ptr<DownloadSession>& session, const DownloadItem& item,
                                QObject* parent)
{
    DownloadContext context = session != nullptr ? session->context() : DownloadContext();
    // The context is a copy, so the item's own Referer changes this request and not the session.
    if (item.referer)
        context.referer = *item.referer;
    m_requested.append(item.address);
    m_paths.append(item.path);
    m_contexts.append(context);
    const quint64 id = ++m_lastId;
    // The callback keeps the id and not a position, since positions shift as other downloads
    // finish.
    Download* handle = newDownload(
        item, [this, id] { cancelled(id); }, parent);
    m_pending.append(
        Pending{id, handle, item.address, item.path, item.headCheck, std::make_shared<PartialDownloadFile>(item.path)});
    scheduleNext();
    return handle;
}

void FakeDownloader::cancelled(quint64 id)
{
    const auto found =
        std::find_if(m_pending.begin(), m_pending.end(), [id](const Pending& pending) { return pending.id == id; });
    // finishNext() has already taken the entry of a finished download, so a late cancel is not
    // counted.
    if (found == m_pending.end())
        return;
    m_pending.erase(found); // and with it the temporary file
    ++m_cancelled;
}

void FakeDownloader::scheduleNext()
{
    if (m_held || m_scheduled || m_pending.isEmpty())
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        // The test may have called hold(true) after the timer was armed.
        if (!m_held)
            finishNext(nextInOrder());
        scheduleNext();
    });
}

int FakeDownloader::nextInOrder() const
{
    const auto rank = [this](const Pending& download) {
        const qsizetype place = m_order.indexOf(download.address);
        // With the order {b, a}, b ranks 0, a ranks 1 and any other address 2; min_element()
        // returns the first of equals, so the oldest wins a tie.
        return place < 0 ? m_order.size() : place;
    };
    const auto first = std::min_element(m_pending.cbegin(), m_pending.cend(),
                                        [&rank](const Pending& a, const Pending& b) { return rank(a) < rank(b); });
    return int(first - m_pending.cbegin());
}

bool FakeDownloader::finishNext(int index)
{
    if (index < 0 || index >= m_pending.size())
        return false;
    // Taken off before the hook and the signal run, as these may start or cancel downloads and
    // change the list.
    const Pending download = m_pending.takeAt(index);
    finish(download.handle.data(), deliver(download));
    Q_EMIT delivered(download.address);
    return true;
}

void FakeDownloader::finishAll()
{
    while (finishNext())
        ;
}

DownloadResult FakeDownloader::deliver(const Pending& download)
{
    if (beforeDownload)
        beforeDownload(download.address);
    PartialDownloadFile& file = *download.file;
    if (!file.isOpen())
        return DownloadResult::failure(file.error());
    const auto found = m_content.constFind(download.address);
    if (found == m_content.constEnd())
        return DownloadResult::failure(QStringLiteral("HTTP 404"));
    const QByteArray head = found->left(DownloadResult::headSizeFor(*found));
    // The whole answer comes at once: its head is judged whole, and a refused one leaves no file.
    if (download.headCheck) {
        const QString refusal = download.headCheck(head, true);
        if (!refusal.isEmpty())
            return DownloadResult::failure(refusal);
    }
    const auto writeFailure = m_writeFailures.constFind(download.address);
    if (writeFailure != m_writeFailures.constEnd()) {
        file.write(found->constData(), found->size() / 2);
        return DownloadResult::failure(*writeFailure);
    }
    if (!file.write(found->constData(), found->size()) || !file.commit())
        return DownloadResult::failure(file.error());
    return DownloadResult::success(head, found->size());
}

QByteArray FakeDownloader::pictureOfSize(const QString& address, qint64 size)
{
    QByteArray bytes(size, '\0');
    QByteArray head;
    if (address.contains(QLatin1String("jpg")))
        head = QByteArray("\xFF\xD8\xFF\xE0", 4);
    else if (address.contains(QLatin1String("gif")))
        head = QByteArrayLiteral("GIF89a");
    else if (address.contains(QLatin1String("png")))
        head = QByteArray("\x89PNG\r\n\x1A\n", 8);
    // A size below the signature's length cuts the signature: 3 bytes of a png are its first 3, so
    // the result keeps the size asked for.
    const qsizetype opening = qMin<qsizetype>(head.size(), bytes.size());
    bytes.replace(0, opening, head.left(opening));
    return bytes;
}
