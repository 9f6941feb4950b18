// The floor of every figure that the browser engine bounds: the least a Qt WebEngine program does to read a page's
// pictures. One view in the default profile, pictures off, the page loaded; at loadFinished it lists
// document.images and quits. It prints one JSON object: the pictures' count, the seconds from the program's start to
// the engine's view, to loadFinished and to the list. Run it as batch mode runs (offscreen); it sets nothing else.
// Given several addresses, it loads them in order in two views, one page each at a time (as photo pages are
// followed), and counts the pictures of them all; "load" is then when the last page finished.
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
#include <memory>
#include <vector>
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
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s URL [URL...]\n", argv[0]);
        return 2;
    }
    // Chromium will not start its sandbox as root; benchmarks may run as root.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i)
        urls.append(QUrl::fromUserInput(QString::fromLocal8Bit(argv[i])));

    const int viewCount = urls.size() > 1 ? 2 : 1;
    std::vector<std::unique_ptr<QWebEngineView>> views;
    for (int i = 0; i < viewCount; ++i) {
        auto view = std::make_unique<QWebEngineView>();
        view->resize(1366, 850);
        view->page()->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, false);
        view->show();
        views.push_back(std::move(view));
    }
    const double viewSeconds = secondsOf(clock);
    double loadSeconds = 0;
    int exitCode = 1;
    qsizetype next = 0;
    qsizetype listed = 0;
    int found = 0;
    for (const auto& view : views) {
        QWebEngineView* const shown = view.get();
        QObject::connect(shown->page(), &QWebEnginePage::loadFinished, &app, [&, shown](bool ok) {
            if (!ok) {
                std::fprintf(stderr, "minimal_engine: a page did not load\n");
                app.exit(1);
                return;
            }
            loadSeconds = secondsOf(clock);
            shown->page()->runJavaScript(
                QStringLiteral("Array.from(document.images, image => image.src)"), [&, shown](const QVariant& images) {
                    found += int(images.toList().size());
                    if (++listed < urls.size()) {
                        if (next < urls.size())
                            shown->load(urls.at(next++));
                        return;
                    }
                    const QJsonObject result{
                        {QStringLiteral("found"), found},
                        {QStringLiteral("seconds"), QJsonObject{{QStringLiteral("view"), viewSeconds},
                                                                {QStringLiteral("load"), loadSeconds},
                                                                {QStringLiteral("listed"), secondsOf(clock)}}},
                    };
                    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).data());
                    std::fflush(stdout);
                    exitCode = 0;
                    app.quit();
                });
        });
    }
    QTimer::singleShot(LoadTimeoutMs, &app, [&app] {
        std::fprintf(stderr, "minimal_engine: no loadFinished in time\n");
        app.exit(1);
    });
    for (const auto& view : views) {
        if (next < urls.size())
            view->load(urls.at(next++));
    }
    const int loopCode = app.exec();
    return loopCode != 0 ? loopCode : exitCode;
}
