#include "batch/BatchMain.h"

#include "batch/BatchOptions.h"
#include "batch/BatchRun.h"
#include "common/PrintableText.h"
#include "common/Version.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

namespace {

void writeOut(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void appendChromiumFlag(const QByteArray& flag)
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.split(' ').contains(flag))
        return;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.isEmpty() ? flag : flags + ' ' + flag);
}

// Must run before the QApplication exists: the platform and the engine read these once.
void prepareHeadlessEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform has no GPU to offer.
    appendChromiumFlag("--disable-gpu");
    // Chromium's sandbox cannot run as root; only then does it go, and the user is told.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        writeOut(stderr, QStringLiteral("webpix: running as root: starting the browser engine without its sandbox.\n"));
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // The engine's start-up report is for developers; stderr carries the run's progress. QT_LOGGING_RULES still
    // brings it back.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}

// Without a display Qt's platform ends the program by SIGABRT; the window is refused before that, in words. A
// platform or display given to Qt is its own to find.
bool windowLacksDisplay(const QStringList& arguments)
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        if (!qEnvironmentVariableIsEmpty(name))
            return false;
    }
    for (const QString& argument : arguments) {
        const QString name = argument.section(QLatin1Char('='), 0, 0);
        if (name == QLatin1String("-platform") || name == QLatin1String("--platform") ||
            name == QLatin1String("-display") || name == QLatin1String("--display"))
            return false;
    }
    return true;
}

} // namespace

CommandLineStart RunCommandLine(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (const std::optional<QString> address = WindowCommandLine(arguments)) {
        if (!windowLacksDisplay(arguments))
            return CommandLineStart{std::nullopt, *address};
        writeOut(stderr,
                 QStringLiteral("webpix: the window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is "
                                "set; --batch saves the pictures of a page without one\n"
                                "webpix --help lists the options\n"));
        return CommandLineStart{2, {}};
    }

    const BatchOptions options = ParseBatchOptions(arguments, QDir::currentPath());
    switch (options.action) {
    case BatchOptions::Action::Help:
        writeOut(stdout, BatchUsage());
        return CommandLineStart{0, {}};
    case BatchOptions::Action::Version:
        writeOut(stdout, QStringLiteral("webpix %1\n").arg(QStringLiteral(WEBPIX_VERSION)));
        return CommandLineStart{0, {}};
    case BatchOptions::Action::Invalid:
        // One line that stays on the screen; the usage would push it off.
        writeOut(stderr,
                 QStringLiteral("webpix: %1\nwebpix --help lists the options\n").arg(PrintableText(options.error)));
        return CommandLineStart{2, {}};
    case BatchOptions::Action::Run:
        break;
    }

    prepareHeadlessEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Qt and the engine get the program's name only: the page address and the options are not theirs to read.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    return CommandLineStart{BatchRun(options).exec(), {}};
}
