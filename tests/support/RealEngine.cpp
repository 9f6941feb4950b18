/*
 * Builds a Platform from real parts: panes are created on request and recorded in m_panes, while
 * downloads and scratch files use members of RealEngine. The Platform holds pointers into this
 * object, so it must not be used after this object is gone.
 */
#include "support/RealEngine.h"

#include "platform/desktop/UserSettings.h"
#include "platform/engine/EnginePhotoPages.h"
#include "platform/engine/WebEnginePane.h"

RealEngine::RealEngine() : m_downloader(UserDownloadLimits(UserSettings())) {}

Platform RealEngine::platform(Shell& shell, MessageBoxes& messages)
{
    Platform platform;
    platform.createBrowserPane = [this](QWidget* parent, PaneKind kind) {
        auto* pane = new WebEnginePane(parent, kind);
        m_panes.append(pane);
        return pane;
    };
    platform.createPhotoPages = [](QObject* parent) { return new EnginePhotoPages({}, parent); };
    platform.downloader = &m_downloader;
    platform.shell = &shell;
    platform.messages = &messages;
    platform.scratchFolder = m_scratch.directoryPath();
    platform.applicationTitle = QStringLiteral("Webpix");
    return platform;
}
