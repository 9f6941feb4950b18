// Texts the window computes show whole: the count, the selected number and the date text.
#include "window/WindowFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>

namespace {

// Whether the label is wide enough for its whole text.
::testing::AssertionResult ShowsWholeText(const QLabel* label)
{
    const int needed = label->fontMetrics().horizontalAdvance(label->text());
    if (label->contentsRect().width() >= needed)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << label->objectName().toStdString() << " is " << label->contentsRect().width()
                                         << " px wide for \"" << label->text().toStdString() << "\", which needs "
                                         << needed << " px";
}

// Whether the line of the count's sentence ends after the count, with "张，" whole inside the sentence's label and
// the label inside the command panel.
::testing::AssertionResult CountSentenceReadsWhole(const QLabel* sentence, const QLabel* count)
{
    const QString line = sentence->text().split(QLatin1Char('\n')).value(4);
    const qsizetype end = line.indexOf(QStringLiteral("张，"));
    if (end < 0)
        return ::testing::AssertionFailure() << "no \"张，\" in \"" << line.toStdString() << "\"";
    const QFontMetrics metrics = sentence->fontMetrics();
    const int endStarts = sentence->x() + metrics.horizontalAdvance(line.left(end));
    const int lineWidth = metrics.horizontalAdvance(line);
    const QWidget* panel = sentence->parentWidget();
    if (count->geometry().right() < endStarts && lineWidth <= sentence->width() &&
        sentence->geometry().right() < panel->width())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "count " << count->x() << "+" << count->width() << ", \"张\" at " << endStarts
                                         << ", line " << lineWidth << " px in a label " << sentence->width()
                                         << " px wide at " << sentence->x() << " in a panel " << panel->width()
                                         << " px wide";
}

} // namespace

// The count label and the selected-number label grow to the right from where they stand, over the blanks of their
// sentences.
TEST_F(ExtractionWindowTest, CountAndSelectedNumberShowEveryDigit)
{
    auto* count = find<QLabel>("lbl1");
    auto* selected = find<QLabel>("lbl9");
    auto* list = find<QTableView>("lv1");
    auto* sentence = find<QLabel>("lbl7");
    for (const int pictures : {16, 300, 1000, 10000}) {
        SCOPED_TRACE(pictures);
        QList<PagePicture> page;
        for (int index = 0; index < pictures; ++index)
            page.append({QStringLiteral("https://img.example.com/%1.jpg").arg(index), 1});
        auto* minimum = find<QLineEdit>("edtdaxiao");
        minimum->clear();
        QTest::keyClicks(minimum, QStringLiteral("0"));
        extract(page);
        ASSERT_TRUE(QTest::qWaitFor([&] { return count->text() == QString::number(pictures); }, 60000))
            << count->text().toStdString();
        EXPECT_EQ(count->pos(), QPoint(97, 125));
        EXPECT_TRUE(ShowsWholeText(count));
        EXPECT_TRUE(CountSentenceReadsWhole(sentence, count));

        // A click on the last row shows its number (the row's index) in the bin bar.
        find<QTabWidget>("pgc1")->setCurrentIndex(2);
        const QModelIndex last = list->model()->index(pictures - 1, 1);
        list->scrollTo(last);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(last).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return selected->text() == QString::number(pictures - 1); }, 10000))
            << selected->text().toStdString();
        EXPECT_EQ(selected->pos(), QPoint(184, 9));
        EXPECT_TRUE(ShowsWholeText(selected));
    }
}

TEST_F(WindowTest, StatusBarShowsTheWholeDateText)
{
    platform.locale = QLocale(QLocale::Swedish, QLocale::Sweden);
    platform.today = [] { return QDate(2026, 12, 16); };
    openWindow();
    auto* date = find<QLabel>("stat1Panel2");
    EXPECT_EQ(date->text(), QStringLiteral("2026-12-16"));
    EXPECT_TRUE(ShowsWholeText(date));
}
