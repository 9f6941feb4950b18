#pragma once

#include "platform/downloads/CurlMultiDownloader.h"
#include "store/ScratchFile.h"
#include "window/Platform.h"

#include <QList>

class WebEnginePane;

// The real parts of a window outside the program: Qt WebEngine panes, libcurl downloads with the user's limits
// (UserDownloadLimits(UserSettings())) and the private scratch folder, as main() wires them. The shell and the message boxes are
// the caller's (fakes or the real ones).
class RealEngine final
{
public:
    RealEngine();
    Q_DISABLE_COPY_MOVE(RealEngine)

    // A platform whose panes are recorded here, in the order the window makes them: browse, preview, single picture.
    Platform platform(Shell& shell, MessageBoxes& messages);

    const QList<WebEnginePane*>& panes() const { return m_panes; }
    WebEnginePane* pane(int index) const { return m_panes.value(index); }

private:
    ScratchFile m_scratch;
    CurlMultiDownloader m_downloader;
    QList<WebEnginePane*> m_panes;
};
