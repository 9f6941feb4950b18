#pragma once

#include "platform/UrlDownloader.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>

// Serves scripted bytes per address; an address with no bytes fails. Records every call in order.
class FakeDownloader final : public UrlDownloader
{
public:
    void serve(const QString& address, const QByteArray& bytes) { m_content.insert(address, bytes); }
    // Binary bytes of no known kind: the address tells the type, as for a picture format the program does not know.
    void serveSize(const QString& address, qint64 size) { serve(address, QByteArray(size, '\0')); }
    void fail(const QString& address) { m_content.remove(address); }

    // Runs before each download, e.g. to look at the window while a probe is under way.
    std::function<void(const QString& address)> beforeDownload;

    DownloadResult downloadUrlToFile(const QString& address, const QString& path) override;
    void setContext(const DownloadContext& context) override { m_context = context; }

    const QStringList& requestedAddresses() const { return m_requested; }
    const QStringList& requestedPaths() const { return m_paths; }
    const DownloadContext& context() const { return m_context; }
    // The context each request was made with, in the order of requestedAddresses().
    const QList<DownloadContext>& requestedContexts() const { return m_contexts; }
    void clearLog()
    {
        m_requested.clear();
        m_paths.clear();
        m_contexts.clear();
    }

private:
    QHash<QString, QByteArray> m_content;
    QStringList m_requested;
    QStringList m_paths;
    QList<DownloadContext> m_contexts;
    DownloadContext m_context;
};
