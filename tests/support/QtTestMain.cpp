// Entry for test programs that need a QApplication: windows are created on Qt's offscreen platform, on the screen
// the test program was built for (tests/CMakeLists.txt), unless the environment chooses another platform.
#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", WEBPIX_TEST_PLATFORM);
    // Chromium will not start its sandbox as root; tests may run as root (CI does), the program never does this.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                "--disable-gpu --disable-background-networking --disable-component-update --no-first-run");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Settings the program keeps (the folder chooser's last folder) go to a test folder, not the user's.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
