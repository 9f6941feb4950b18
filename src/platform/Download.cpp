/*
 * Settles a handle once, by whichever comes first: cancel(), destruction or the downloader's
 * finish().
 */
#include "platform/Download.h"

#include <utility>

Download::Download(QString address, QString path, std::function<void()> stop, QObject* parent)
    : QObject(parent), m_address(std::move(address)), m_path(std::move(path)), m_stop(std::move(stop))
{
}

Download::~Download()
{
    cancel();
}

void Download::cancel()
{
    if (m_done)
        return;
    // Set before stop runs, so a nested cancel() returns at once.
    m_done = true;
    if (const std::function<void()> stop = std::exchange(m_stop, nullptr))
        stop();
}
