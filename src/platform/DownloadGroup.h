#pragma once

#include "platform/Downloader.h"

#include <QObject>
#include <QString>

#include <memory>

// The transfers of one command, under one context. cancel() and the group's destruction end only this group's
// transfers; other groups on the same downloader go on untouched.
class DownloadGroup final : public QObject
{
    Q_OBJECT

public:
    explicit DownloadGroup(Downloader& downloader, QObject* parent = nullptr);
    ~DownloadGroup() override;
    Q_DISABLE_COPY_MOVE(DownloadGroup)

    // Applies to the transfers started from now on; cookies that servers set during earlier transfers of the group
    // are dropped with the old context, so that requests carry no more than the context gives.
    void setContext(const DownloadContext& context);
    const DownloadContext& context() const { return m_context; }

    Download* start(const QString& address, const QString& path);
    Download* start(const DownloadItem& item);

    // Ends every transfer of the group that has not finished: their temporary files go, their targets stay as they
    // were, and no finished() follows for them.
    void cancel();

private:
    Downloader& m_downloader;
    DownloadContext m_context;
    std::shared_ptr<DownloadSession> m_session; // opened with the first transfer of a context
};
