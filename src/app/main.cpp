#include "app/AppSettings.h"
#include "app/ApplicationTitle.h"
#include "app/PrintableMessages.h"
#include "app/QtTranslations.h"
#include "app/StopSignals.h"
#include "batch/BatchMain.h"
#include "platform/desktop/DesktopShell.h"
#include "platform/desktop/QtMessageBoxes.h"
#include "platform/desktop/UserSettings.h"
#include "platform/downloads/CurlMultiDownloader.h"
#include "platform/engine/EnginePhotoPages.h"
#include "platform/engine/WebEnginePane.h"
#include "store/ScratchFile.h"
#include "window/CloseOnStopSignal.h"
#include "window/ExtractionSettings.h"
#include "window/Tfrmimgurl.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    InstallPrintableMessages();
    // --help, --version, --batch runs and a command line with a mistake never open the window.
    const CommandLineStart start = RunCommandLine(argc, argv);
    if (start.exitCode)
        return *start.exitCode;

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    InstallQtChineseTranslations();
    // Before the private folder exists, so that a signal never leaves it behind.
    StopSignals stopSignals;

    ScratchFile scratch;
    QtMessageBoxes messages;
    DesktopShell shell;
    // Downloads run several at a time from the event loop, so the window paints by itself meanwhile.
    CurlMultiDownloader downloader(UserDownloadLimits(UserSettings()));

    Platform platform;
    platform.createBrowserPane = [](QWidget* parent, PaneKind kind) { return new WebEnginePane(parent, kind); };
    platform.createPhotoPages = [](QObject* parent) { return new EnginePhotoPages({}, parent); };
    platform.downloader = &downloader;
    platform.shell = &shell;
    platform.messages = &messages;
    platform.scratchFolder = scratch.directoryPath();
    platform.applicationTitle = ApplicationTitle(QString::fromLocal8Bit(argv[0]));
    platform.loadExtractionRules = [] { return ReadExtractionRules(UserSettings()); };
    platform.storeExtractionRules = [](const PictureRules& rules) {
        QSettings settings = UserSettings();
        WriteExtractionRules(settings, rules);
    };

    AppSettings settings = AppSettings::builtIn(QCoreApplication::applicationDirPath());
    // "webpix URL": the address box holds it, and the window goes there as if it had been typed.
    if (!start.windowAddress.isEmpty())
        settings.defaultAddress = start.windowAddress;
    Tfrmimgurl window(settings, platform);
    messages.setOwner(&window);
    shell.setOwner(&window);
    CloseOnStopSignal(stopSignals, window);
    window.show();
    if (!start.windowAddress.isEmpty())
        window.btn1Click();
    const int exitCode = app.exec();
    // Ended by a signal: as a shell reports it, like batch mode.
    return stopSignals.received() != 0 ? 128 + stopSignals.received() : exitCode;
}
