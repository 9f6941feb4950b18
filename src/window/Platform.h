#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <functional>

class BrowserPane;
class MessageBoxes;
enum class PaneKind;
class Shell;
class Downloader;
class QWidget;

// What the main window needs from the world around it; the program passes the real parts, tests pass fakes.
struct Platform
{
    std::function<BrowserPane*(QWidget* parent, PaneKind kind)> createBrowserPane;
    Downloader* downloader = nullptr;
    Shell* shell = nullptr;
    MessageBoxes* messages = nullptr;
    QString scratchFolder;    // private folder where measured pictures are kept
    QString applicationTitle; // caption of the error box
    QLocale locale = QLocale::system();
    std::function<QDate()> today = [] { return QDate::currentDate(); };
};
