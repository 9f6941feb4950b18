// What one download costs on a local connection, layer by layer: libcurl alone writing into a new file (the floor),
// the program's download service (a hidden file beside the target, renamed into place when complete), and a size
// probe (the scratch file removed, downloaded again and measured). The difference between two layers is what that
// layer adds to each of the N + 2K downloads of an extraction.
#include "BenchHttpServer.h"
#include "platform/DownloadGroup.h"
#include "platform/downloads/CurlMultiDownloader.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

constexpr int SmallBytes = 4 * 1024;
constexpr int LargeBytes = 60 * 1024;

// One server and one scratch folder for every benchmark in the run.
struct Setup
{
    Setup()
    {
        server.serve(QStringLiteral("/small.jpg"), QByteArray(SmallBytes, 's'), QStringLiteral("image/jpeg"));
        server.serve(QStringLiteral("/large.jpg"), QByteArray(LargeBytes, 'l'), QStringLiteral("image/jpeg"));
        server.start();
        if (!folder.isValid())
            throw std::runtime_error("no scratch folder");
    }

    QString url(int bytes) const
    {
        return server.url(bytes == SmallBytes ? QStringLiteral("/small.jpg") : QStringLiteral("/large.jpg"));
    }

    BenchHttpServer server;
    QTemporaryDir folder;
};

Setup& setup()
{
    static Setup instance;
    return instance;
}

size_t writeToFile(char* data, size_t size, size_t count, void* file)
{
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

// What the curl floor does for each transfer: open a new file, let libcurl write into it, close it.
void RawCurlIntoNewFile(benchmark::State& state)
{
    const int bytes = int(state.range(0));
    const QByteArray url = setup().url(bytes).toUtf8();
    const QByteArray path = QFile::encodeName(setup().folder.filePath(QStringLiteral("raw.bin")));
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeToFile);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    for (auto _ : state) {
        // Removed first, so every transfer creates its file as each transfer of the floor does.
        std::remove(path.constData());
        FILE* file = std::fopen(path.constData(), "wb");
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        const CURLcode code = curl_easy_perform(curl);
        std::fclose(file);
        if (code != CURLE_OK) {
            state.SkipWithError("download failed");
            break;
        }
    }
    curl_easy_cleanup(curl);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(RawCurlIntoNewFile)->Arg(SmallBytes)->Arg(LargeBytes)->Unit(benchmark::kMicrosecond);

// One download at a time through the program's downloader, waiting for each answer on the event loop.
void downloadOneByOne(benchmark::State& state, const DownloadContext& context, const QString& fileName)
{
    const int bytes = int(state.range(0));
    const QString url = setup().url(bytes);
    const QString path = setup().folder.filePath(fileName);
    CurlMultiDownloader downloader;
    DownloadGroup group(downloader);
    group.setContext(context);
    QEventLoop loop;
    bool ok = false;
    for (auto _ : state) {
        QFile::remove(path);
        QObject::connect(group.start(url, path), &Download::finished, [&](const DownloadResult& result) {
            ok = result && result.size == bytes;
            loop.quit();
        });
        loop.exec();
        if (!ok) {
            state.SkipWithError("download failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void DownloaderIntoNewFile(benchmark::State& state)
{
    downloadOneByOne(state, {}, QStringLiteral("service.bin"));
}
BENCHMARK(DownloaderIntoNewFile)->Arg(SmallBytes)->Arg(LargeBytes)->Unit(benchmark::kMicrosecond);

// With a page's context, as an extraction sends it: Referer and User-Agent on every request.
void DownloaderWithPageContext(benchmark::State& state)
{
    downloadOneByOne(state,
                     DownloadContext{setup().server.url(QStringLiteral("/page.html")),
                                     QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) QtWebEngine/6.4.2"),
                                     {}},
                     QStringLiteral("context.bin"));
}
BENCHMARK(DownloaderWithPageContext)->Arg(SmallBytes)->Arg(LargeBytes)->Unit(benchmark::kMicrosecond);

// 300 small pictures through the event-driven downloader, at most 1 or 6 at a time: what running several downloads
// at once gains on a local connection, where the server answers at once.
void CurlMultiDownloaderManyPictures(benchmark::State& state)
{
    constexpr int Pictures = 300;
    const int connections = int(state.range(0));
    DownloadLimits limits;
    limits.connectionsPerHost = connections;
    limits.connections = connections;
    CurlMultiDownloader downloader(limits);
    const QString url = setup().url(SmallBytes);
    QStringList paths;
    for (int i = 1; i <= Pictures; ++i)
        paths << setup().folder.filePath(QStringLiteral("many-%1.jpg").arg(i));
    DownloadGroup group(downloader);
    QEventLoop loop;
    int left = 0;
    bool failed = false;
    const auto answered = [&](const DownloadResult& result) {
        failed = failed || !result;
        if (--left == 0)
            loop.quit();
    };
    for (auto _ : state) {
        left = Pictures;
        for (const QString& path : std::as_const(paths))
            QObject::connect(group.start(url, path), &Download::finished, answered);
        loop.exec();
        if (failed) {
            state.SkipWithError("download failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * Pictures);
}
BENCHMARK(CurlMultiDownloaderManyPictures)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);

} // namespace

// The event-driven downloader needs an application object for its event loop.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
