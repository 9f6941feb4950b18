#include "window/WindowFixture.h"

#include "support/Eventually.h"
#include "support/PendingEvents.h"

#include <QTableView>

namespace {

QString picture(const char* name)
{
    return QStringLiteral("https://forum.example.com/%1.jpg").arg(QLatin1String(name));
}

// A page whose pictures have error handlers (onerror): the element with handler `fallback` swaps its picture for
// the addresses of the browse pane's scripted handlers.
class ErrorFallbacksWindowTest : public ExtractionWindowTest
{
protected:
    struct Element
    {
        const char* name;
        qint64 bytes; // -1: it cannot be downloaded
        int fallback = -1;
    };

    void loadElements(const QList<Element>& elements)
    {
        wb1().pictures.clear();
        for (const Element& element : elements) {
            PictureElement shown{QString(), picture(element.name)};
            shown.fallback = element.fallback;
            wb1().pictures.append(shown);
            serve(element.name, element.bytes);
        }
    }
    void serve(const char* name, qint64 bytes)
    {
        if (bytes >= 0)
            downloader.serveSize(picture(name), bytes);
        else
            downloader.fail(picture(name));
    }
    void pressEscape() { QTest::keyClick(find<QTableView>("lv1"), Qt::Key_Escape); }

    FakePictureFallbacks& handlers() const { return wb1().fallbacks; }
};

} // namespace

TEST_F(ErrorFallbacksWindowTest, TheListShowsThePictureAFailedElementsHandlerPutInPlace)
{
    loadElements({{"avatars/lin", 70000}, {"avatars/gone", -1, 0}, {"uploads/lost", -1}});
    handlers().handlers.insert(0, {picture("static/default-avatar")});
    serve("static/default-avatar", 80000);
    click("btn2");
    finishCommand();

    EXPECT_EQ(column("lv1", 1), (QStringList{picture("avatars/lin"), picture("static/default-avatar")}));
    EXPECT_EQ(column("lv1", 2), (QStringList{"68K", "78K"}));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().first().text,
              QStringLiteral("成功解析大于 50 KB, 的图片为 2 张！\n另有 1 张图片无法下载。"));
    EXPECT_TRUE(previewBytes().contains(picture("static/default-avatar").toLatin1()));
    // Only the element that has a handler is asked, once.
    EXPECT_EQ(handlers().requests, QList<QList<int>>{{0}});
    // The row's tooltip names the address that failed.
    const QAbstractItemModel* rows = find<QTableView>("lv1")->model();
    EXPECT_TRUE(rows->index(1, 1)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .endsWith(QStringLiteral("\n来源：%1 加载失败后网页换上的图片").arg(picture("avatars/gone"))))
        << rows->index(1, 1).data(Qt::ToolTipRole).toString().toStdString();
    EXPECT_FALSE(rows->index(0, 1).data(Qt::ToolTipRole).toString().contains(QStringLiteral("来源")));
}

TEST_F(ErrorFallbacksWindowTest, HandlersRunAgainForFailedFallbacksAtMostThreeTimesWhateverOrderThingsComeIn)
{
    const QList<Element> page{{"a", 70000}, {"b", -1, 0}, {"c", -1, 1}, {"d", -1, 2},
                              {"e", -1, 3}, {"f", -1, 4}, {"g", -1, 5}};
    const auto script = [this] {
        handlers().handlers = {
            {0, {picture("b-mirror"), picture("b-fallback")}}, // the first fallback fails, the second comes
            {1, {picture("c-fallback")}},
            {2, {QString()}},                                                  // hides itself
            {3, {picture("e")}},                                               // the same address again
            {4, {picture("f1"), picture("f2"), picture("f3"), picture("f4")}}, // new failing ones each time
            {5, {picture("a")}},                                               // a picture of the page
        };
        for (const char* name : {"b-mirror", "f1", "f2", "f3", "f4"})
            serve(name, -1);
        serve("b-fallback", 90000);
        serve("c-fallback", 60000);
    };
    const QStringList listed{picture("a"), picture("b-fallback"), picture("c-fallback"), picture("a")};

    script();
    loadElements(page);
    click("btn2");
    finishCommand();
    EXPECT_EQ(column("lv1", 1), listed);
    EXPECT_EQ(handlers().requests, (QList<QList<int>>{{0, 1, 2, 3, 4, 5}, {0, 4}, {4}}));
    EXPECT_EQ(messages.shown().last().text,
              QStringLiteral("成功解析大于 50 KB, 的图片为 4 张！\n另有 3 张图片无法下载。"));
    // A fallback that is a picture of the page already is not downloaded twice; f4 is never tried.
    EXPECT_EQ(downloader.requestedAddresses().count(picture("a")), 1);
    EXPECT_FALSE(downloader.requestedAddresses().contains(picture("f4")));

    // Again, with every download coming back last first and the handlers answering later than the downloads.
    messages.clear();
    handlers().requests.clear();
    downloader.clearLog();
    downloader.hold(true);
    handlers().held = true;
    script();
    loadElements(page);
    click("btn2");
    for (int round = 0; round < 4 && window->isBusy(); ++round) {
        while (downloader.finishNext(downloader.pendingCount() - 1))
            ;
        if (WEBPIX_WAIT_FOR(handlers().isAsked() || !window->isBusy(), 2000) && handlers().isAsked())
            handlers().release();
        static_cast<void>(WEBPIX_WAIT_FOR(downloader.pendingCount() > 0 || !window->isBusy(), 2000));
    }
    finishCommand();
    EXPECT_EQ(column("lv1", 1), listed);
    EXPECT_EQ(handlers().requests, (QList<QList<int>>{{0, 1, 2, 3, 4, 5}, {0, 4}, {4}}));
    EXPECT_EQ(messages.shown().last().text,
              QStringLiteral("成功解析大于 50 KB, 的图片为 4 张！\n另有 3 张图片无法下载。"));
}

TEST_F(ErrorFallbacksWindowTest, EscWhileTheHandlersRunStopsAndLeavesTheListAsItWas)
{
    loadElements({{"first", 70000}});
    click("btn2");
    finishCommand();
    const QStringList before = column("lv1", 1);
    messages.clear();

    handlers().held = true;
    loadElements({{"a", 70000}, {"b", -1, 0}});
    handlers().handlers.insert(0, {picture("b-fallback")});
    serve("b-fallback", 90000);
    click("btn2");
    ASSERT_EVENTUALLY(handlers().isAsked());
    EXPECT_TRUE(window->isBusy());

    pressEscape();

    EXPECT_FALSE(window->isBusy());
    EXPECT_EQ(handlers().cancels, 1);
    EXPECT_EQ(column("lv1", 1), before);
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_TRUE(textOf("pnl10").contains(QStringLiteral("已取消")));
    // An answer that would come after the stop changes nothing and downloads nothing.
    handlers().release();
    ASSERT_TRUE(RunPendingEvents());
    EXPECT_FALSE(downloader.requestedAddresses().contains(picture("b-fallback")));
    EXPECT_EQ(column("lv1", 1), before);
}
