#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

class BrowserPane;
struct PictureRules;
class MessageBoxes;
class PhotoPages;
class QObject;
enum class PaneKind;
class Shell;
class Downloader;
class QWidget;

// What the main window needs from the world around it; the program passes the real parts, tests pass fakes.
struct Platform
{
    std::function<BrowserPane*(QWidget* parent, PaneKind kind)> createBrowserPane;
    // Where the extraction opens the photo pages the links lead to (the option followPages); empty: nowhere.
    std::function<PhotoPages*(QObject* parent)> createPhotoPages;
    Downloader* downloader = nullptr;
    Shell* shell = nullptr;
    MessageBoxes* messages = nullptr;
    QString scratchFolder;    // private folder where measured pictures are kept
    QString applicationTitle; // caption of the error box
    QLocale locale = QLocale::system();
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    // The extraction options as the user stored them, and storing new ones; empty: the defaults, not stored.
    std::function<PictureRules()> loadExtractionRules;
    std::function<void(const PictureRules&)> storeExtractionRules;
    // Shows the options to the user; nullopt when they cancelled. Empty: the window's own dialog.
    std::function<std::optional<PictureRules>(const PictureRules& current, QWidget* parent)> askExtractionRules;
};
