// The folder of each page of a --from run: pages that differ only in their query never share one, whichever run
// (or shard) saves them.
#include "batch/PageFolderName.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TEST(PageFolderNameTest, HostPortPathAndQuery)
{
    const struct
    {
        const char* address;
        const char* folder;
    } cases[] = {
        {"http://shop.example/item.html", "shop.example_item.html"},
        {"http://127.0.0.1:8080/a/b.html", "127.0.0.1_8080_a_b.html"},
        {"http://shop.example/", "shop.example"},
        {"http://shop.example/item.html?", "shop.example_item.html"},
        {"http://shop.example/item.html?id=1", "shop.example_item.html_id=1"},
        {"http://shop.example/item.html?id=2", "shop.example_item.html_id=2"},
        {"http://shop.example/list?p=a/b&q=%7C", "shop.example_list_p=a_b&q=|"},
        {"http://shop.example/css?family=Roboto|Open+Sans", "shop.example_css_family=Roboto|Open+Sans"},
        {"http://shop.example/item.html#top", "shop.example_item.html"},
    };
    for (const auto& page : cases) {
        EXPECT_EQ(PageFolderName(QUrl(QString::fromUtf8(page.address))), QString::fromUtf8(page.folder))
            << page.address;
    }
}

// A long query is named by a short hash of it; one long path never cuts the query off.
TEST(PageFolderNameTest, ALongQueryGivesAShortHashAndStaysAfterALongPath)
{
    const QString base = QStringLiteral("http://shop.example/search?q=") + QString(60, QLatin1Char('x'));
    const QString first = PageFolderName(QUrl(base + QStringLiteral("1")));
    const QString second = PageFolderName(QUrl(base + QStringLiteral("2")));

    static const QRegularExpression hashed(QStringLiteral("^shop\\.example_search_q[0-9a-f]{8}$"));
    EXPECT_TRUE(hashed.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(hashed.match(second).hasMatch()) << second.toStdString();
    EXPECT_NE(first, second);

    const QString longPath = QStringLiteral("http://shop.example/") + QString(300, QLatin1Char('p'));
    const QString one = PageFolderName(QUrl(longPath + QStringLiteral("?id=1")));
    const QString two = PageFolderName(QUrl(longPath + QStringLiteral("?id=2")));
    EXPECT_TRUE(one.endsWith(QStringLiteral("_id=1"))) << one.toStdString();
    EXPECT_TRUE(two.endsWith(QStringLiteral("_id=2"))) << two.toStdString();
    EXPECT_LE(one.toUtf8().size(), 200);
}

} // namespace
