// The address box takes what browsers take: "|", braces, "^", quotes, angle brackets, a blank in the query and a
// lone "%" are loaded (percent-encoded), and the page's pictures are extracted.
#include "platform/engine/WebEnginePane.h"
#include "support/Eventually.h"
#include "support/RealWindowFixture.h"
#include "support/TypedAddresses.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Gives each typed address its own page and picture on the local server, then enters the addresses
// one after another in a single window, so each round must replace what the round before left
// behind.
class TypedAddressWindowTest : public RealWindowFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns only from that function; the macro stops this
        // one too.
        ASSERT_NO_FATAL_FAILURE(RealWindowFixture::SetUp());
        server.serve(QStringLiteral("/home.html"), "<html><body>home</body></html>", QStringLiteral("text/html"));
        int index = 0;
        for (const TypedAddress& address : kTypedAddresses) {
            // The test numbers the pictures again by the same walk through the table, so both
            // loops must keep its order: the first address gets /pictures/0.jpg.
            const QString picture = QStringLiteral("/pictures/%1.jpg").arg(index++);
            server.serve(picture, QByteArray::fromHex("FFD8FFE000104A464946") + QByteArray(60 * 1024, 'p'),
                         QStringLiteral("image/jpeg"));
            server.serve(QString::fromUtf8(address.route),
                         QStringLiteral("<html><body><img src=\"%1\"></body></html>").arg(picture).toUtf8(),
                         QStringLiteral("text/html"));
        }
        const QString home = server.url(QStringLiteral("/home.html"));
        openWindow(home, home, home);
    }
};

TEST_F(TypedAddressWindowTest, EachAddressLoadsAndItsPictureIsExtracted)
{
    auto* edit = find<QLineEdit>("edt1");
    int index = 0;
    for (const TypedAddress& address : kTypedAddresses) {
        SCOPED_TRACE(address.typed);
        const QString picture = server.url(QStringLiteral("/pictures/%1.jpg").arg(index++));
        // Typing replaces the selection; without it the keys would be added to the previous
        // address.
        edit->selectAll();
        QTest::keyClicks(edit,
                         QStringLiteral("http://127.0.0.1:%1").arg(server.port()) + QString::fromUtf8(address.typed));
        QTest::keyClick(edit, Qt::Key_Return);

        // Exactly one request also means that no two entries may share a route.
        ASSERT_EVENTUALLY_WITHIN(30000, server.requestCount(QString::fromUtf8(address.route)) == 1);
        ASSERT_TRUE(wb1()->waitForLoad(30000));
        // Otherwise a message from the previous round would satisfy the wait below.
        messages.clear();
        QTest::mouseClick(find<QAbstractButton>("btn2"), Qt::LeftButton);
        ASSERT_EVENTUALLY_WITHIN(60000, !messages.shown().isEmpty() && !window->isBusy());
        // The whole column is compared, so a row left from an earlier address fails too.
        EXPECT_EQ(column("lv1", 1), QStringList{picture});
    }
}

} // namespace
