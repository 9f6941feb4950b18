#pragma once

#include "fakes/FakeBrowserPane.h"
#include "fakes/FakeDownloader.h"
#include "fakes/FakeMessageBoxes.h"
#include "fakes/FakeShell.h"
#include "support/QtPrinters.h"
#include "window/Tfrmimgurl.h"

#include <QAction>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// The real main window on the offscreen platform, with fake panes, downloads, shell and message boxes, started
// in a temporary current directory.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds and shows the window; tests may change `platform` or `settings` before calling it.
    void openWindow();

    template <typename T>
    T* find(const char* name) const
    {
        T* widget = window->findChild<T*>(QLatin1String(name));
        if (!widget)
            ADD_FAILURE() << "no control named " << name;
        return widget;
    }
    QString textOf(const char* name) const;
    void click(const char* buttonName);
    void trigger(const char* actionName);

    FakeBrowserPane& wb1() const { return *panes.at(0); }
    FakeBrowserPane& wb2() const { return *panes.at(1); }
    FakeBrowserPane& wb3() const { return *panes.at(2); }
    QString currentTab() const;
    // Lets the event loop run until the running command (extraction, saving) has ended.
    void finishCommand();
    QString previewFile() const { return QDir::current().filePath(QStringLiteral("Preview.html")); }

    QTemporaryDir workDir;
    QString previousDir;
    FakeDownloader downloader;
    FakeMessageBoxes messages;
    FakeShell shell;
    QList<FakeBrowserPane*> panes;
    Platform platform;
    AppSettings settings;
    std::unique_ptr<Tfrmimgurl> window;
};

// A picture of a scripted page: its address and how many bytes it downloads as (-1: it cannot be downloaded).
struct PagePicture
{
    QString src;
    qint64 bytes;
    QString name = {};
};

// The window with a page loaded in the browse pane, ready for extraction.
class ExtractionWindowTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        openWindow();
        wb1().setCurrentUrl(QUrl(QStringLiteral("https://shop.example.com/list")));
    }

    void loadPage(const QList<PagePicture>& pictures);
    void extract(const QList<PagePicture>& pictures);
    QStringList column(const char* list, int column) const;
    QByteArray previewBytes() const;
};

// The window after an extraction of five pictures of 60 KB each, with the edit tab in front.
class EditTabWindowTest : public ExtractionWindowTest
{
protected:
    void SetUp() override;

    static QString address(int number) { return QStringLiteral("https://img.example.com/%1.jpg").arg(number); }

    // A click in the middle of a cell of a list ("lv1", "lv2", "lv3").
    void clickCell(const char* list, int row, int column);
    // A click on the check box of a row of the image list, where the style draws it.
    void clickCheckBox(int row);
};
