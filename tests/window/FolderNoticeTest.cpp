// Where the saved pictures are, when the desktop cannot show their folder.
#include "support/Eventually.h"
#include "window/WindowFixture.h"

#include <QDir>
#include <QLabel>
#include <QStatusBar>

namespace {

class FolderNoticeTest : public ExtractionWindowTest
{
protected:
    void SetUp() override
    {
        ExtractionWindowTest::SetUp();
        ASSERT_TRUE(target.isValid());
        shell.folderToChoose = target.path();
        extract({{QStringLiteral("https://img.example.com/1.jpg"), 60000}});
        downloader.serve(QStringLiteral("https://img.example.com/1.jpg"),
                         QByteArray::fromHex("FFD8FFE000104A464946") + QByteArray(60000, 'j'));
        messages.clear();
    }

    // Clicks ③ and waits for the completion notice.
    void save()
    {
        messages.clear();
        click("btn5");
        ASSERT_EVENTUALLY(messages.texts().contains(QStringLiteral("图片下载完成！")) && !window->isBusy());
    }
    QLabel* notice() const { return window->findChild<QLabel*>(QStringLiteral("stat1FolderNotice")); }
    QString pictureFolder() const { return QDir::toNativeSeparators(target.path() + QStringLiteral("/QxImg202415")); }

    QTemporaryDir target;
};

} // namespace

TEST_F(FolderNoticeTest, TheStatusBarNamesThePictureFolderUntilAFolderWindowOpens)
{
    shell.folderWindowOpens = false;
    save();
    ASSERT_TRUE(QFile::exists(target.filePath(QStringLiteral("QxImg202415/1.jpg"))));
    ASSERT_NE(notice(), nullptr);
    EXPECT_TRUE(notice()->isVisible());
    EXPECT_EQ(notice()->text(), QStringLiteral("无法打开图片文件夹，图片保存在：") + pictureFolder());
    // The panels keep their texts beside it.
    EXPECT_EQ(textOf("stat1Panel0"), QStringLiteral("当前路径："));
    EXPECT_EQ(textOf("stat1Panel1"), QDir::toNativeSeparators(workDir.path()));
    EXPECT_EQ(textOf("stat1Panel2"), QStringLiteral("202415"));
    EXPECT_TRUE(find<QLabel>("stat1Panel1")->isVisible());

    shell.folderWindowOpens = true;
    messages.answerNext(true); // the pictures of the first save may be replaced
    save();
    EXPECT_FALSE(notice()->isVisible());
}
