// The floor of every figure that the browser engine bounds: the least a Qt WebEngine program does to read a page's
// pictures. One view in the default profile, pictures off, the page loaded; at loadFinished it lists
// document.images and quits. It prints one JSON object: the pictures' count, the seconds from the program's start to
// the engine's view, to loadFinished and to the list. Run it as batch mode runs (offscreen); it sets nothing else.
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int LoadTimeoutMs = 600'000;

double secondsOf(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char* argv[])
{
    QElapsedTimer clock;
    clock.start();
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s URL\n", argv[0]);
        return 2;
    }
    // Chromium will not start its sandbox as root; benchmarks may run as root.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const QUrl url = QUrl::fromUserInput(QString::fromLocal8Bit(argv[1]));

    QWebEngineView view;
    view.resize(1366, 850);
    view.page()->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, false);
    view.show();
    const double viewSeconds = secondsOf(clock);
    double loadSeconds = 0;
    int exitCode = 1;
    QObject::connect(view.page(), &QWebEnginePage::loadFinished, &app, [&](bool ok) {
        loadSeconds = secondsOf(clock);
        if (!ok) {
            std::fprintf(stderr, "minimal_engine: the page did not load\n");
            app.exit(1);
            return;
        }
        view.page()->runJavaScript(QStringLiteral("Array.from(document.images, image => image.src)"),
                                   [&](const QVariant& images) {
                                       const QJsonObject result{
                                           {QStringLiteral("found"), int(images.toList().size())},
                                           {QStringLiteral("seconds"),
                                            QJsonObject{{QStringLiteral("view"), viewSeconds},
                                                        {QStringLiteral("load"), loadSeconds},
                                                        {QStringLiteral("listed"), secondsOf(clock)}}},
                                       };
                                       std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).data());
                                       std::fflush(stdout);
                                       exitCode = 0;
                                       app.quit();
                                   });
    });
    QTimer::singleShot(LoadTimeoutMs, &app, [&app] {
        std::fprintf(stderr, "minimal_engine: no loadFinished in time\n");
        app.exit(1);
    });
    view.load(url);
    const int loopCode = app.exec();
    return loopCode != 0 ? loopCode : exitCode;
}
