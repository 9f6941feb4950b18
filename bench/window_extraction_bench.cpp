// The window's side of the batch-versus-window comparison: the real main window with its three browser panes and
// the real download service, driven the way a user drives it. It opens on the given page, waits for it to load,
// clicks the extraction button, then the save button, and prints one JSON object with the time of each step and
// the process's own peak memory. Message boxes answer OK and the folder chooser picks a scratch folder. It runs on
// the display it is started on, with the engine's default GPU settings, as the program does: on an X server the
// browser panes make the whole window compose through OpenGL, which is what a user's window pays for its repaints.
// The JSON names that display and its OpenGL renderer.
#include "app/AppSettings.h"
#include "fakes/FakeMessageBoxes.h"
#include "fakes/FakeShell.h"
#include "platform/engine/WebEnginePane.h"
#include "support/RealEngine.h"
#include "window/Tfrmimgurl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QScreen>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int LoadTimeoutMs = 120000;

double secondsOf(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

long peakResidentKb(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss; // kilobytes on Linux
}

// The window as a user runs it: on the display it is started on, with the engine's own GPU settings.
void prepareEnvironment()
{
    // Chromium will not start its sandbox as root; benchmarks may run as root.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

// "xcb 1600×1000, OpenGL llvmpipe (…)": where the window ran and what composes it.
QString displayDescription()
{
    QString text = QGuiApplication::platformName();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        text += QStringLiteral(" %1×%2").arg(screen->size().width()).arg(screen->size().height());
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    if (context.create() && context.makeCurrent(&surface)) {
        const auto* renderer = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
        text += QStringLiteral(", OpenGL ") + QString::fromLatin1(renderer ? renderer : "?");
        context.doneCurrent();
    } else {
        text += QStringLiteral(", no OpenGL");
    }
    return text;
}

int countFiles(const QString& folder)
{
    int count = 0;
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        ++count;
    }
    return count;
}

void fail(const QString& reason)
{
    std::fprintf(stderr, "window_extraction_bench: %s\n", qPrintable(reason));
}

} // namespace

int main(int argc, char* argv[])
{
    prepareEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Extracts and saves the pictures of URL through the main window "
                                                    "and prints the timings and peak memory as JSON."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("URL"), QStringLiteral("the page to extract from"));
    parser.addOption({QStringLiteral("min-kb"), QStringLiteral("the minimum box's text"), QStringLiteral("N"),
                      QStringLiteral("50")});
    parser.addOption({QStringLiteral("no-save"), QStringLiteral("stop after the extraction")});
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        std::fprintf(stderr, "%s", qPrintable(parser.helpText()));
        return 2;
    }
    const QString pageUrl = parser.positionalArguments().first();

    // The gallery file goes into the current directory and the pictures into the chosen folder: both scratch.
    QTemporaryDir workDir;
    QTemporaryDir saveDir;
    if (!workDir.isValid() || !saveDir.isValid() || !QDir::setCurrent(workDir.path())) {
        fail(QStringLiteral("no scratch folder"));
        return 2;
    }

    QElapsedTimer total;
    total.start();
    RealEngine engine;
    FakeShell shell;
    shell.folderToChoose = saveDir.path();
    FakeMessageBoxes messages;

    const Platform platform = engine.platform(shell, messages);
    const QList<WebEnginePane*>& panes = engine.panes();
    AppSettings settings = AppSettings::builtIn(QCoreApplication::applicationDirPath());
    settings.defaultAddress = pageUrl;
    settings.homePage = pageUrl;

    QElapsedTimer step;
    step.start();
    auto window = std::make_unique<Tfrmimgurl>(settings, platform);
    window->show();
    if (panes.isEmpty() || !panes.first()->waitForLoad(LoadTimeoutMs)) {
        fail(QStringLiteral("the page did not load: %1").arg(pageUrl));
        return 2;
    }
    const double loadSeconds = secondsOf(step);

    auto* minimum = window->findChild<QLineEdit*>(QStringLiteral("edtdaxiao"));
    auto* extractButton = window->findChild<QAbstractButton*>(QStringLiteral("btn2"));
    auto* saveButton = window->findChild<QAbstractButton*>(QStringLiteral("btn5"));
    auto* countLabel = window->findChild<QLabel*>(QStringLiteral("lbl1"));
    if (!minimum || !extractButton || !saveButton || !countLabel) {
        fail(QStringLiteral("the window lacks a control the benchmark drives"));
        return 2;
    }
    minimum->setText(parser.value(QStringLiteral("min-kb")));

    // A command runs on after its click, while the event loop goes on, until the window is no longer busy.
    const auto runCommand = [&window](QAbstractButton* button) {
        button->click();
        while (window->isBusy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    step.restart();
    runCommand(extractButton);
    const double extractSeconds = secondsOf(step);
    const QString keptText = countLabel->text();

    double saveSeconds = 0;
    if (!parser.isSet(QStringLiteral("no-save"))) {
        step.restart();
        runCommand(saveButton);
        saveSeconds = secondsOf(step);
    }
    const double totalSeconds = secondsOf(total);
    const QString display = displayDescription();

    QJsonArray shown;
    for (const QString& text : messages.texts())
        shown.append(text);
    const QJsonObject result{
        {QStringLiteral("url"), pageUrl},
        {QStringLiteral("found"), int(panes.first()->documentPictures().size())},
        {QStringLiteral("kept"), keptText.toInt()},
        {QStringLiteral("saved"), countFiles(saveDir.path())},
        {QStringLiteral("messages"), shown},
        {QStringLiteral("seconds"), QJsonObject{{QStringLiteral("load"), loadSeconds},
                                                {QStringLiteral("extract"), extractSeconds},
                                                {QStringLiteral("save"), saveSeconds},
                                                {QStringLiteral("total"), totalSeconds}}},
        {QStringLiteral("maxRssKb"), qint64(peakResidentKb(RUSAGE_SELF))},
        {QStringLiteral("display"), display},
    };
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    window.reset();
    return 0;
}
