/*
 * Finds the folder of the bundled pages and builds the default settings with paths into it.
 */
#include "app/AppSettings.h"

#include "common/Version.h"

#include <QDir>
#include <QFileInfo>

QString BundledPagesDirectory(const QString& programDirectory)
{
    const QDir programDir(programDirectory);
    const QStringList candidates = {
        programDir.filePath(QStringLiteral("pages")),
        programDir.filePath(QStringLiteral("../share/webpix/pages")),
    };
    for (const QString& candidate : candidates) {
        // Only home.html is looked for, and the first candidate that has it wins. From "/usr/bin",
        // the second gives "/usr/share/webpix/pages".
        if (QFileInfo::exists(QDir(candidate).filePath(QStringLiteral("home.html"))))
            return QDir::cleanPath(QDir(candidate).absolutePath());
    }
    return {};
}

AppSettings AppSettings::builtIn(const QString& programDirectory)
{
    const QDir pages(BundledPagesDirectory(programDirectory));
    // Values are matched to the struct's fields by position; all are strings, so a swap would
    // still compile.
    return AppSettings{
        QStringLiteral("WebPix 网页图片采集"),
        QStringLiteral("V" WEBPIX_VERSION_SHORT),
        QStringLiteral("https://www.jd.com/"),
        pages.filePath(QStringLiteral("home.html")),
        pages.filePath(QStringLiteral("download.html")),
        pages.filePath(QStringLiteral("help.html")),
    };
}
