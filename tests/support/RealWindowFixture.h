#pragma once

// A test of the real main window: Qt WebEngine panes and libcurl downloads (RealEngine) against pages the test
// serves on 127.0.0.1; the folder chooser and the message boxes are scripted.

#include "app/AppSettings.h"
#include "extract/PictureRules.h"
#include "fakes/FakeMessageBoxes.h"
#include "fakes/FakeShell.h"
#include "support/RealEngine.h"
#include "support/TestHttpServer.h"
#include "window/Platform.h"
#include "window/Tfrmimgurl.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class WebEnginePane;

class RealWindowFixture : public ::testing::Test
{
protected:
    // The test works in a folder of its own: the window writes its preview file into the current folder.
    void SetUp() override;
    void TearDown() override;

    // Opens the window on a Chinese locale and 5 January 2024, starting on `homePage` (also its address), and waits
    // until the browse pane has loaded it. A test calls it from SetUp(), after serving its pages.
    void openWindow(const QString& homePage, const QString& downloadPage, const QString& helpPage);

    WebEnginePane* wb1() const { return engine.pane(0); }
    WebEnginePane* wb2() const { return engine.pane(1); }
    WebEnginePane* wb3() const { return engine.pane(2); }

    template <typename T>
    T* find(const char* name) const
    {
        return window->findChild<T*>(QLatin1String(name));
    }

    // The texts of one column of a list of the window ("lv1", "lv2", "lv3").
    QStringList column(const char* list, int column) const;

    TestHttpServer server;
    QTemporaryDir workDir;
    QString previousDir;
    RealEngine engine;
    FakeShell shell;
    FakeMessageBoxes messages;
    Platform platform;
    AppSettings settings;
    // What the window's extraction options dialog answers with.
    PictureRules platformRules;
    std::unique_ptr<Tfrmimgurl> window;
};
