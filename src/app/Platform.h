#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <functional>

class BrowserPane;
class MessageBoxes;
enum class PaneKind;
class Shell;
class UrlDownloader;
class QWidget;

// What the main window needs from the world around it; the program passes the real parts, tests pass fakes.
struct Platform
{
    std::function<BrowserPane*(QWidget* parent, PaneKind kind)> createBrowserPane;
    UrlDownloader* downloader = nullptr;
    Shell* shell = nullptr;
    MessageBoxes* messages = nullptr;
    QString scratchFilePath;  // where size probes download to
    QString applicationTitle; // caption of the error box
    QLocale locale = QLocale::system();
    std::function<QDate()> today = [] { return QDate::currentDate(); };
};
