#pragma once

#include <QString>

// The texts fixed when the program is built. The three bundled pages are local files, so the program works
// offline from its first start.
struct AppSettings
{
    QString productTitle;
    QString versionText;
    QString defaultAddress; // shown in the address box at start
    QString homePage;       // loaded into the browse pane at start and by "返回首页"
    QString downloadPage;
    QString helpPage;

    QString windowCaption() const { return productTitle + QLatin1Char(' ') + versionText; }

    // The built-in values, with the pages found beside the program (build tree) or in its installed data folder.
    static AppSettings builtIn(const QString& programDirectory);
};

// Where the bundled pages live: "<program dir>/pages" in the build tree, "<prefix>/share/webpix/pages" when
// installed. Empty when neither holds home.html.
QString BundledPagesDirectory(const QString& programDirectory);
