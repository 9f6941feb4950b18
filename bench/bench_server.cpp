// Serves the benchmark page on 127.0.0.1: one HTML page of many pictures, a share of them above the extraction
// threshold. One server runs for each latency asked for, on a port of its own, and waits that long before it answers
// each picture request (the page itself comes at once). For each it writes the curl configurations of the floor:
// every picture once, each into a new file. With --pages it also serves that many small pages of pictures of their
// own and lists their addresses, one a line, in pages.txt beside the configurations. /requests tells how many
// picture requests have been answered; /span how many since it was last asked, and from the first request to the
// last answer how long. Every server also serves two pages of their own kinds, with the curl
// configurations of their floors beside the main page's (fetch-<name>.curl): /shop.html, a shop's product page of
// 40 pictures (16 product photos above the threshold) with its text, and /manual.html, a long manual of 1,677
// pictures (a fifth above the threshold) in some 7 MB of text. Prints one line per latency,
// "<milliseconds> <page address>", and serves until its standard input closes or it gets SIGTERM.
#include "BenchHttpServer.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <poll.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stopRequested = 0;

void requestStop(int)
{
    g_stopRequested = 1;
}

struct PageShape
{
    int pictures = 1000;
    int large = 300;
    int largeKb = 60;
    int smallKb = 4;
    int pages = 0;         // the small pages
    int pagePictures = 20; // on each small page, a quarter of them large
    int linked = 0;        // pictures of /linked.html whose thumbnail links to a full size of their own
    int linkedKb = 200;    // size of a full-size picture
    int photoPages = 0;    // thumbnails of /gallery.html, each linked to a photo page of its own
};

// Links of /linked.html to pages, each this large, which a run with --links looks into and leaves.
constexpr int kLinkedPages = 10;
constexpr int kLinkedPageKb = 256;

// Large pictures are spread through the page rather than bunched, so the list is built from all over the document.
bool isLarge(int index, const PageShape& shape)
{
    return qint64(index) * shape.large / shape.pictures != qint64(index + 1) * shape.large / shape.pictures;
}

// A JPEG file by its signature, so the program names the saved file .jpg by its content: a JFIF header, then
// comment segments full of noise from a generator seeded by the picture's number (every run serves the same bytes,
// no two pictures are alike), then the end marker. The browser finds no image in it but nothing malformed either,
// so it decodes quietly instead of warning about every picture.
QByteArray pictureBytes(int number, int size)
{
    const QByteArray head = QByteArray::fromHex("FFD8FFE000104A46494600010100000100010000");
    const QByteArray end = QByteArray::fromHex("FFD9");
    constexpr int SegmentHead = 4;            // marker and length
    constexpr int LargestSegmentData = 65533; // the length field counts itself
    QByteArray bytes = head;
    bytes.reserve(size);
    quint64 state = 0x9E3779B97F4A7C15ull * quint64(number + 1);
    while (bytes.size() + SegmentHead + end.size() < size) {
        const int data = qMin(LargestSegmentData, int(size - bytes.size() - SegmentHead - end.size()));
        bytes.append(char(0xFF)).append(char(0xFE)).append(char((data + 2) >> 8)).append(char((data + 2) & 0xFF));
        for (int byte = 0; byte < data; ++byte) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            bytes.append(char(state >> 56));
        }
    }
    bytes.append(end);
    return bytes;
}

QString picturePath(int number)
{
    return QStringLiteral("/pics/%1.jpg").arg(number, 4, 10, QLatin1Char('0'));
}

// curl's config syntax: a quoted string with backslashes and quotes escaped.
QByteArray quoted(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + bytes + '"';
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "bench_server: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

QByteArray configHead()
{
    // One process: curl keeps its connections alive between the listed transfers. curl 7.88 draws the meter of
    // --parallel even when silent.
    return "silent\nshow-error\nfail\nno-progress-meter\n";
}

QByteArray transfer(const QString& url, const QString& output)
{
    return "url = " + quoted(url) + "\noutput = " + quoted(output) + "\n";
}

bool parseShape(const QCommandLineParser& parser, PageShape& shape)
{
    const auto number = [&parser](const char* name, int& target) {
        bool ok = false;
        const int value = parser.value(QLatin1String(name)).toInt(&ok);
        if (ok && value >= 0)
            target = value;
        return ok && value >= 0;
    };
    if (!number("pictures", shape.pictures) || !number("large", shape.large) || !number("large-kb", shape.largeKb) ||
        !number("small-kb", shape.smallKb) || !number("pages", shape.pages) ||
        !number("page-pictures", shape.pagePictures) || !number("linked", shape.linked) ||
        !number("linked-kb", shape.linkedKb) || !number("photo-pages", shape.photoPages) ||
        shape.large > shape.pictures || shape.linked > shape.pictures || shape.pictures == 0) {
        std::fprintf(stderr, "bench_server: the page's numbers do not fit together\n");
        return false;
    }
    return true;
}

// "0,2,5": whole milliseconds, none twice.
bool parseLatencies(const QString& text, QList<int>& latencies)
{
    latencies.clear();
    for (const QString& item : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int value = item.trimmed().toInt(&ok);
        if (!ok || value < 0 || latencies.contains(value)) {
            std::fprintf(stderr, "bench_server: the latencies must be different whole milliseconds, as 0,2,5\n");
            return false;
        }
        latencies.append(value);
    }
    return true;
}

// The curl configurations of one latency's server, in FOLDER/latency-<ms>.
bool writeConfigs(const QDir& folder, const BenchHttpServer& server, const QStringList& picturePaths)
{
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "bench_server: cannot create %s\n", qPrintable(folder.path()));
        return false;
    }
    // Every distinct picture once, each into a file of its own, as each download of the program lands in a fresh
    // file: writing over the same file again and again would be no floor, since ext4 then flushes the data to disk
    // at every close. Run with --parallel, curl makes these transfers several at a time.
    const QDir fetchFolder(folder.filePath(QStringLiteral("fetch")));
    QByteArray fetchConfig = configHead();
    for (int index = 0; index < picturePaths.size(); ++index) {
        fetchConfig +=
            transfer(server.url(picturePaths.at(index)), fetchFolder.filePath(QStringLiteral("%1.jpg").arg(index + 1)));
    }
    // One transfer that waits for nothing: what curl spends on starting, connecting and ending, to be taken off
    // the floor, since the program's figures are timed inside a process that is already running.
    const QByteArray startupConfig = configHead() + transfer(server.url(QStringLiteral("/page.html")),
                                                             folder.filePath(QStringLiteral("startup.bin")));
    return writeFile(folder.filePath(QStringLiteral("fetch.curl")), fetchConfig) &&
           writeFile(folder.filePath(QStringLiteral("startup.curl")), startupConfig);
}

// Pages /site/<n>.html, each with its own pictures /site/<n>/<k>.jpg, for runs over many pages; their addresses go
// into FOLDER/pages.txt.
bool serveSmallPages(BenchHttpServer& server, const PageShape& shape, std::chrono::milliseconds latency,
                     const QDir& folder)
{
    QByteArray list;
    for (int pageNumber = 1; pageNumber <= shape.pages; ++pageNumber) {
        QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>page</title></head><body>\n";
        for (int index = 0; index < shape.pagePictures; ++index) {
            const QString path = QStringLiteral("/site/%1/%2.jpg").arg(pageNumber).arg(index + 1);
            const int size = (index % 4 == 0 ? shape.largeKb : shape.smallKb) * 1024;
            server.serve(path, pictureBytes(100000 + pageNumber * 1000 + index, size), QStringLiteral("image/jpeg"),
                         latency, true);
            page += "<img src=\"" + path.toUtf8() + "\" width=\"40\" height=\"40\">\n";
        }
        page += "</body></html>\n";
        const QString pagePath = QStringLiteral("/site/%1.html").arg(pageNumber);
        server.serve(pagePath, page, QStringLiteral("text/html; charset=utf-8"));
        list += server.url(pagePath).toUtf8() + '\n';
    }
    return shape.pages == 0 || writeFile(folder.filePath(QStringLiteral("pages.txt")), list);
}

// /linked.html: the pictures of /page.html, `linked` of them spread through the page each wrapped in a link to its
// full size /full/<n>.jpg, then links to kLinkedPages pages /about/<k>.html. Served only when `linked` is set, so
// /page.html and every figure measured on it stay as they are.
void serveLinkedPage(BenchHttpServer& server, const PageShape& shape, const QStringList& paths,
                     std::chrono::milliseconds latency)
{
    if (shape.linked == 0)
        return;
    QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>bench</title></head><body>\n";
    for (int index = 0; index < shape.pictures; ++index) {
        const QByteArray image = "<img src=\"" + paths.at(index).toUtf8() + "\" width=\"40\" height=\"40\">";
        const bool linked =
            qint64(index) * shape.linked / shape.pictures != qint64(index + 1) * shape.linked / shape.pictures;
        if (!linked) {
            page += image + '\n';
            continue;
        }
        const QString full = QStringLiteral("/full/%1.jpg").arg(index + 1, 4, 10, QLatin1Char('0'));
        server.serve(full, pictureBytes(200000 + index, shape.linkedKb * 1024), QStringLiteral("image/jpeg"), latency);
        page += "<a href=\"" + full.toUtf8() + "\">" + image + "</a>\n";
    }
    const QByteArray text = QByteArray(kLinkedPageKb * 1024, 'x');
    for (int number = 1; number <= kLinkedPages; ++number) {
        const QString about = QStringLiteral("/about/%1.html").arg(number);
        server.serve(about, "<!DOCTYPE html><html><body><p>" + text + "</p></body></html>\n",
                     QStringLiteral("text/html; charset=utf-8"), latency);
        page += "<a href=\"" + about.toUtf8() + "\">about</a>\n";
    }
    page += "</body></html>\n";
    server.serve(QStringLiteral("/linked.html"), page, QStringLiteral("text/html; charset=utf-8"));
}

// One of the pages of their own kind: its pictures, their floor's curl configuration in FOLDER/fetch-<name>.curl
// (into FOLDER/fetch-<name>, which must exist when curl runs) and the page, /<name>.html.
struct KindPage
{
    QString name;
    int pictures = 0;
    int largeOfFive = 1; // of every five pictures, this many are above the threshold
    int largeKb = 0;
    int smallKb = 0;
    int textBytes = 0; // of running text after each picture
    int firstNumber = 0;
};

bool serveKindPage(BenchHttpServer& server, const KindPage& kind, std::chrono::milliseconds latency,
                   const QDir& folder)
{
    // Words of a manual's running text, cycled, so the engine lays out real paragraphs.
    static const QByteArray words = "the picture of the settings dialog shows where each option of the program "
                                    "lives and what it does when you change it before you save the page again ";
    QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + kind.name.toUtf8() +
                      "</title><style>body{font:15px/1.5 sans-serif;max-width:60em;margin:auto}"
                      "img{display:block;margin:1em 0}</style></head><body>\n<h1>" +
                      kind.name.toUtf8() + "</h1>\n";
    QByteArray config = configHead();
    const QDir fetchFolder(folder.filePath(QStringLiteral("fetch-") + kind.name));
    for (int index = 0; index < kind.pictures; ++index) {
        const QString path = QStringLiteral("/%1/%2.jpg").arg(kind.name).arg(index + 1);
        const bool large = index % 5 < kind.largeOfFive;
        server.serve(path, pictureBytes(kind.firstNumber + index, (large ? kind.largeKb : kind.smallKb) * 1024),
                     QStringLiteral("image/jpeg"), latency, true);
        config += transfer(server.url(path), fetchFolder.filePath(QStringLiteral("%1.jpg").arg(index + 1)));
        page += "<h2>Section " + QByteArray::number(index + 1) + "</h2>\n<img src=\"" + path.toUtf8() +
                "\" width=\"" + (large ? "640\" height=\"400" : "64\" height=\"64") + "\" alt=\"figure\">\n<p>";
        for (int written = 0; written < kind.textBytes; written += int(words.size()))
            page += words;
        page += "</p>\n";
    }
    page += "</body></html>\n";
    server.serve(QStringLiteral("/") + kind.name + QStringLiteral(".html"), page,
                 QStringLiteral("text/html; charset=utf-8"));
    return writeFile(folder.filePath(QStringLiteral("fetch-%1.curl").arg(kind.name)), config);
}

// The shop page and the manual, on every server.
bool serveKindPages(BenchHttpServer& server, std::chrono::milliseconds latency, const QDir& folder)
{
    const KindPage shop{QStringLiteral("shop"), 40, 2, 90, 3, 600, 300000};
    const KindPage manual{QStringLiteral("manual"), 1677, 1, 60, 4, 4000, 400000};
    return serveKindPage(server, shop, latency, folder) && serveKindPage(server, manual, latency, folder);
}

// /gallery.html: `photoPages` thumbnails /thumbs/<n>.jpg, each linked to its photo page /photo/<n> (no extension),
// which shows the photo /photos/<n>.jpg among the site's logo, an advertisement and the photographer's avatar, with
// links to the next and the previous photo. Pages and pictures wait `latency` before they answer.
void serveGallery(BenchHttpServer& server, const PageShape& shape, std::chrono::milliseconds latency)
{
    if (shape.photoPages == 0)
        return;
    server.serve(QStringLiteral("/site/logo.png"), pictureBytes(300001, 8 * 1024), QStringLiteral("image/png"),
                 latency);
    server.serve(QStringLiteral("/site/ad.jpg"), pictureBytes(300002, 30 * 1024), QStringLiteral("image/jpeg"),
                 latency);
    server.serve(QStringLiteral("/site/avatar.jpg"), pictureBytes(300003, 3 * 1024), QStringLiteral("image/jpeg"),
                 latency);
    const QByteArray furniture = "<header><img src=\"/site/logo.png\" width=\"120\" height=\"40\" alt=\"site\">"
                                 "</header><aside><img src=\"/site/ad.jpg\" width=\"300\" height=\"250\"></aside>\n";
    QByteArray gallery =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>gallery</title></head><body>\n" + furniture;
    for (int number = 1; number <= shape.photoPages; ++number) {
        const QByteArray n = QByteArray::number(number);
        server.serve(QStringLiteral("/thumbs/%1.jpg").arg(number), pictureBytes(310000 + number, 6 * 1024),
                     QStringLiteral("image/jpeg"), latency);
        server.serve(QStringLiteral("/photos/%1.jpg").arg(number), pictureBytes(320000 + number, 150 * 1024),
                     QStringLiteral("image/jpeg"), latency);
        const QByteArray previous = QByteArray::number(number == 1 ? shape.photoPages : number - 1);
        const QByteArray next = QByteArray::number(number % shape.photoPages + 1);
        server.serve(QStringLiteral("/photo/%1").arg(number),
                     "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>photo " + n +
                         "</title></head><body>\n" + furniture + "<main><img src=\"/photos/" + n +
                         ".jpg\" width=\"1024\" height=\"768\" alt=\"photo " + n +
                         "\"><p><img src=\"/site/avatar.jpg\" width=\"48\" height=\"48\"> by Kim</p><a href=\"/photo/" +
                         previous + "\">previous</a> <a href=\"/photo/" + next + "\">next</a></main></body></html>\n",
                     QStringLiteral("text/html; charset=utf-8"), latency);
        gallery +=
            "<a href=\"/photo/" + n + "\"><img src=\"/thumbs/" + n + ".jpg\" width=\"150\" height=\"100\"></a>\n";
    }
    gallery += "</body></html>\n";
    server.serve(QStringLiteral("/gallery.html"), gallery, QStringLiteral("text/html; charset=utf-8"));
}

void waitForStop()
{
    struct sigaction action = {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    // Polling with a short timeout notices SIGTERM even when it lands between the check and the wait.
    char buffer[256];
    while (!g_stopRequested) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, 200);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready <= 0)
            continue;
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            return;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves a page of pictures on 127.0.0.1, one server per latency, and writes into "
                       "FOLDER/latency-<ms> the curl configurations of each: fetch.curl (every picture once, into "
                       "FOLDER/latency-<ms>/fetch, which must exist when curl runs) and startup.curl (the page alone, "
                       "for curl's start-up time). Prints \"<ms> <page address>\" for each latency."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("where the curl configurations go"));
    parser.addOption({QStringLiteral("pictures"), QStringLiteral("pictures on the page"), QStringLiteral("N"),
                      QStringLiteral("1000")});
    parser.addOption({QStringLiteral("large"), QStringLiteral("pictures above the threshold"), QStringLiteral("K"),
                      QStringLiteral("300")});
    parser.addOption({QStringLiteral("large-kb"), QStringLiteral("size of a large picture"), QStringLiteral("KB"),
                      QStringLiteral("60")});
    parser.addOption({QStringLiteral("small-kb"), QStringLiteral("size of a small picture"), QStringLiteral("KB"),
                      QStringLiteral("4")});
    parser.addOption({QStringLiteral("pages"), QStringLiteral("small pages of pictures of their own, in pages.txt"),
                      QStringLiteral("N"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("page-pictures"), QStringLiteral("pictures on each small page"),
                      QStringLiteral("N"), QStringLiteral("20")});
    parser.addOption({QStringLiteral("linked"),
                      QStringLiteral("pictures of /linked.html that link to a full size of their own"),
                      QStringLiteral("N"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("linked-kb"), QStringLiteral("size of a full-size picture"), QStringLiteral("KB"),
                      QStringLiteral("200")});
    parser.addOption({QStringLiteral("photo-pages"),
                      QStringLiteral("thumbnails of /gallery.html, each linked to a photo page of its own"),
                      QStringLiteral("N"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("latency-ms"),
                      QStringLiteral("the wait before each picture's answer, one server per value"),
                      QStringLiteral("MS[,MS...]"), QStringLiteral("0")});
    parser.process(app);

    PageShape shape;
    QList<int> latencies;
    if (parser.positionalArguments().size() != 1 || !parseShape(parser, shape) ||
        !parseLatencies(parser.value(QStringLiteral("latency-ms")), latencies)) {
        std::fprintf(stderr, "%s", qPrintable(parser.helpText()));
        return 2;
    }
    const QDir folder(QDir(parser.positionalArguments().first()).absolutePath());

    QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>bench</title></head><body>\n";
    QStringList paths;
    QList<QByteArray> pictures;
    for (int index = 0; index < shape.pictures; ++index) {
        const int number = index + 1;
        paths.append(picturePath(number));
        pictures.append(pictureBytes(number, (isLarge(index, shape) ? shape.largeKb : shape.smallKb) * 1024));
        page += "<img src=\"" + paths.last().toUtf8() + "\" width=\"40\" height=\"40\">\n";
    }
    page += "</body></html>\n";

    std::vector<std::unique_ptr<BenchHttpServer>> servers;
    for (const int latency : latencies) {
        auto server = std::make_unique<BenchHttpServer>();
        for (int index = 0; index < shape.pictures; ++index) {
            server->serve(paths.at(index), pictures.at(index), QStringLiteral("image/jpeg"),
                          std::chrono::milliseconds(latency), true);
        }
        server->serve(QStringLiteral("/page.html"), page, QStringLiteral("text/html; charset=utf-8"));
        serveLinkedPage(*server, shape, paths, std::chrono::milliseconds(latency));
        serveGallery(*server, shape, std::chrono::milliseconds(latency));
        const QDir latencyFolder(folder.filePath(QStringLiteral("latency-%1").arg(latency)));
        if (!writeConfigs(latencyFolder, *server, paths) ||
            !serveKindPages(*server, std::chrono::milliseconds(latency), latencyFolder))
            return 2;
        servers.push_back(std::move(server));
    }
    pictures.clear(); // each server holds its own copy
    for (size_t index = 0; index < servers.size(); ++index) {
        if (!serveSmallPages(*servers[index], shape, std::chrono::milliseconds(latencies.at(int(index))),
                             QDir(folder.filePath(QStringLiteral("latency-%1").arg(latencies.at(int(index)))))))
            return 2;
        servers[index]->serveRequestCount(QStringLiteral("/requests"));
        servers[index]->serveDownloadSpan(QStringLiteral("/span"));
    }

    for (size_t index = 0; index < servers.size(); ++index) {
        servers[index]->start();
        std::printf("%d %s\n", latencies.at(int(index)), qPrintable(servers[index]->url(QStringLiteral("/page.html"))));
    }
    std::fflush(stdout);
    waitForStop();
    return 0;
}
