// The error handlers of a page's pictures run by the real engine in a pane that loads no pictures, as batch pages
// load.
#include "platform/PictureFallbacks.h"
#include "platform/engine/WebEnginePane.h"
#include "support/TestHttpServer.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

constexpr int LoadTimeoutMs = 60'000;

class PictureErrorHandlersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window.resize(800, 600);
        m_pane = std::make_unique<WebEnginePane>(&m_window);
        m_pane->widget()->setGeometry(0, 0, 800, 600);
        m_pane->setLoadsPictures(false);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        m_server.serve(
            QStringLiteral("/thread.html"),
            "<!DOCTYPE html><html><body>"
            "<img src=\"gone.jpg\" onerror=\"window.ran=(window.ran||0)+1;this.onerror=null;this.src='fallback.jpg'\">"
            "<img src=\"ad.jpg\" onerror=\"this.style.display='none'\">"
            "<img src=\"plain.jpg\">"
            "<img src=\"spam.jpg\" onerror=\"this.remove()\">"
            "</body></html>",
            QStringLiteral("text/html"));
        m_pane->navigate(m_server.url(QStringLiteral("/thread.html")));
        ASSERT_TRUE(m_pane->waitForLoad(LoadTimeoutMs));
    }

    // The answer of one run of the handlers of `elements`.
    QHash<int, QString> tryFallbacks(const QList<int>& elements)
    {
        PictureFallbacks* fallbacks = m_pane->pictureFallbacks();
        QSignalSpy tried(fallbacks, &PictureFallbacks::tried);
        fallbacks->tryFallbacks(elements);
        EXPECT_EQ(tried.size(), 0) << "answered from within the call";
        EXPECT_TRUE(tried.wait(LoadTimeoutMs));
        return tried.isEmpty() ? QHash<int, QString>() : tried.first().first().value<QHash<int, QString>>();
    }

    // What the page's own scripts see of `expression`.
    QString inPagesWorld(const QString& expression)
    {
        std::optional<QString> answer;
        m_pane->view()->page()->runJavaScript(QStringLiteral("String(%1)").arg(expression), QWebEngineScript::MainWorld,
                                              [&answer](const QVariant& value) { answer = value.toString(); });
        EXPECT_TRUE(QTest::qWaitFor([&answer] { return answer.has_value(); }, LoadTimeoutMs));
        return answer.value_or(QString());
    }

    QString url(const char* path) const { return m_server.url(QString::fromLatin1(path)); }

    TestHttpServer m_server;
    QWidget m_window;
    std::unique_ptr<WebEnginePane> m_pane;
};

QList<int> fallbacksOf(const QList<PictureElement>& pictures)
{
    QList<int> indexes;
    for (const PictureElement& picture : pictures)
        indexes.append(picture.fallback);
    return indexes;
}

} // namespace

TEST_F(PictureErrorHandlersTest, EveryReadingNotesTheSameElementsWithHandlers)
{
    EXPECT_EQ(fallbacksOf(m_pane->documentPictures()), (QList<int>{0, 1, -1, 2}));
    PictureReading lazy;
    lazy.lazy = true;
    EXPECT_EQ(fallbacksOf(m_pane->readPictures(lazy)), (QList<int>{0, 1, -1, 2}));
    // The page's scripts see nothing of what the program noted.
    EXPECT_EQ(inPagesWorld(QStringLiteral("typeof window.webpixErrorHandlers")), QStringLiteral("undefined"));
}

TEST_F(PictureErrorHandlersTest, AHandlerRunsInThePagesWorldAndTheNewAddressIsAnswered)
{
    ASSERT_EQ(fallbacksOf(m_pane->documentPictures()), (QList<int>{0, 1, -1, 2}));

    const QHash<int, QString> shown = tryFallbacks({0, 1, 2});

    EXPECT_EQ(shown, (QHash<int, QString>{{0, url("/fallback.jpg")}, {1, QString()}, {2, QString()}}));
    EXPECT_EQ(inPagesWorld(QStringLiteral("window.ran")), QStringLiteral("1"));
    // The handler took itself off: a second run changes nothing. An index no reading gave shows nothing.
    EXPECT_EQ(tryFallbacks({0, 7}), (QHash<int, QString>{{0, QString()}, {7, QString()}}));
    EXPECT_EQ(inPagesWorld(QStringLiteral("window.ran")), QStringLiteral("1"));
    // The engine loads no pictures: nothing was requested.
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/fallback.jpg")), 0);
}
