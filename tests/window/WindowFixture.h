#pragma once

#include "app/Tfrmimgurl.h"
#include "fakes/FakeBrowserPane.h"
#include "fakes/FakeDownloader.h"
#include "fakes/FakeMessageBoxes.h"
#include "fakes/FakeShell.h"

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
