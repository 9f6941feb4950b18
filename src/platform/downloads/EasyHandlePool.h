#pragma once

#include "platform/DownloadLimits.h"
#include "platform/downloads/EasyHandle.h"

#include <QString>

#include <memory>
#include <vector>

// The easy handles between downloads: a download takes one, set up with the options that every download has, and
// gives it back for the next, which then reuses what curl keeps in it.
class EasyHandlePool final
{
public:
    // A handle, or why none could be set up.
    struct Taken
    {
        std::unique_ptr<EasyHandle> handle;
        QString problem;
    };

    explicit EasyHandlePool(const DownloadLimits& limits) : m_limits(limits) {}

    // A handle that shares the cookies of `jar`.
    Taken take(const std::shared_ptr<CookieJar>& jar);
    void putBack(std::unique_ptr<EasyHandle> handle);
    void clear() { m_idle.clear(); }

private:
    Taken newHandle() const;

    const DownloadLimits m_limits;
    std::vector<std::unique_ptr<EasyHandle>> m_idle;
};
