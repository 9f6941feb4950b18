/*
 * Times three operations on a list of 10,000 generated rows: a sort by caption, a batch delete and
 * a run of single restores. Each benchmark builds its rows once, then refills its models inside
 * the loop while the timer is paused, so that each iteration starts from the same rows and only
 * the operation itself is measured.
 */
#include "lists/ImageListModel.h"
#include "lists/ListEditing.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QString>

#include <algorithm>
#include <random>

namespace {

using Kind = ImageListModel::Kind;

constexpr int ListSize = 10'000;

QList<ImageEntry> NumberedRows(int count)
{
    QList<ImageEntry> rows;
    rows.reserve(count);
    for (int number = 1; number <= count; ++number) {
        // Numbers are padded to at least two digits: 7 gives "07", 10000 stays as it is. The size
        // text runs from 50K (number 900) to 949K (number 899).
        rows.append(ImageEntry{QStringLiteral("第 %1 张").arg(number, 2, 10, QLatin1Char('0')),
                               QStringLiteral("http://pics.example/gallery/%1.jpg").arg(number),
                               QStringLiteral("%1K").arg(50 + number % 900), false});
    }
    return rows;
}

// A header click on a list whose rows came back from the bin out of order.
void SortTenThousandRows(benchmark::State& state)
{
    QList<ImageEntry> shuffled = NumberedRows(ListSize);
    // The fixed seed gives the same shuffle on every run, so that timings can be compared.
    std::mt19937 random(42);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    ImageListModel images(Kind::ImageList);
    for (auto _ : state) {
        state.PauseTiming();
        images.setRows(shuffled);
        state.ResumeTiming();
        images.sortByCaption();
        benchmark::DoNotOptimize(images.rows().constData());
    }
}
BENCHMARK(SortTenThousandRows)->Unit(benchmark::kMillisecond);

// Batch delete of 5,000 checked rows out of 10,000: every other row (5,000 separate ranges) or one block.
void BatchDeleteHalf(benchmark::State& state)
{
    const bool everyOther = state.range(0) != 0;
    QList<ImageEntry> rows = NumberedRows(ListSize);
    for (int row = 0; row < rows.size(); ++row) {
        // Both cases check 5,000 rows: the odd indexes 1 to 9999, or the indexes 5000 to 9999.
        rows[row].checked = everyOther ? row % 2 == 1 : row >= ListSize / 2;
    }
    ImageListModel images(Kind::ImageList);
    ImageListModel deleteList(Kind::DeleteList);
    ImageListModel bin(Kind::RecycleBin);
    for (auto _ : state) {
        state.PauseTiming();
        images.setRows(rows);
        bin.clear();
        // Takes the refilled images as its input, so it must follow setRows.
        RebuildDeleteList(images, deleteList);
        state.ResumeTiming();
        BatchDelete(images, deleteList, bin);
        benchmark::DoNotOptimize(images.count());
    }
    state.SetLabel(everyOther ? "every other row" : "one block");
}
BENCHMARK(BatchDeleteHalf)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The undo button pressed 1,000 times with the selected number 1: bin row 0 goes back each time.
void ThousandUndos(benchmark::State& state)
{
    const QList<ImageEntry> rows = NumberedRows(ListSize);
    ImageListModel bin(Kind::RecycleBin);
    ImageListModel images(Kind::ImageList);
    for (auto _ : state) {
        state.PauseTiming();
        // With 10,000 rows put back each time, 1,000 restores cannot empty the bin.
        bin.setRows(rows);
        images.clear();
        state.ResumeTiming();
        for (int undo = 0; undo < 1000; ++undo) {
            RestoreFromBin(bin, 0, images);
        }
        benchmark::DoNotOptimize(images.count());
    }
}
BENCHMARK(ThousandUndos)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
