// Benchmarks of the resource list control: filling the provider list of a practice with
// 2,000 resources, and sorting it by each column, on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>
#include <array>
#include <cstring>
#include <span>
#include <string>

#include "lbrsc/lbrsc.h"
#include "lbrsc/list_control.h"
#include "lbrsc/resource_record.h"
#include "qlmdb/writer.h"
#include "qlmdb32.h"
#include "qt_window.h"
#include "tests/support/recording_presenter.h"

namespace {

constexpr int kResources = 2000;

// Copies the characters without a terminating zero. The caller passes a zero-filled record and a
// text short enough to leave a zero after it within its field.
void PutText(std::array<unsigned char, resource_record::kSize>& record, std::size_t offset,
             const std::string& text) {
    std::memcpy(record.data() + offset, text.data(), text.size());
}

// Providers with varied IDs, names, titles, classes and an inactive few, all listed.
void MakePractice(const std::string& folder) {
    qlmdb::CreateDatabase(folder);
    qlmdb::Writer writer(folder);
    // All the records go into one transaction, which is committed once after the loop.
    qlmdb::Transaction transaction = writer.Begin();
    for (int i = 0; i < kResources; ++i) {
        std::array<unsigned char, resource_record::kSize> record{};
        record[resource_record::kKind] = resource_record::kProvider;
        // 7919 and 2000 share no factor, so each ID from 0 to 1999 occurs once, out of insertion
        // order: i = 1 gives 1919 and i = 2 gives 1838.
        const int scrambled = (i * 7919) % kResources;
        PutText(record, resource_record::kId, std::to_string(scrambled));
        // There are 500 last names, each used four times. Records i and i + 1000 also share their
        // first name, since 1000 is a multiple of 40, so a sort by name meets full ties.
        PutText(record, resource_record::kLastName, "Name" + std::to_string((i * 31) % 500));
        PutText(record, resource_record::kFirstName, "First" + std::to_string(i % 40));
        PutText(record, resource_record::kTitle, i % 2 ? "DDS" : "DMD");
        record[resource_record::kProviderClass] = static_cast<unsigned char>(i % 2);
        record[resource_record::kInactive] = i % 17 == 0 ? 1 : 0;
        transaction.Add(6, std::as_bytes(std::span(record)));
    }
    transaction.Commit();
}

RscListInfo ProviderListInfo(QTreeWidget& tree) {
    RscListInfo info{};
    info.hwndOwner = info.hwndList = WindowFromWidget(&tree);
    // Every 17th record is inactive, 118 in all. Without listInactive they would be missing from
    // the 2000 rows that BM_FillProviderList expects.
    info.listProviders = info.listInactive = info.addAllRow = 1;
    info.classFilter = 255;
    return info;
}

void BM_FillProviderList(benchmark::State& state) {
    QTreeWidget tree;
    ListControl::Prepare(&tree);
    RscListInfo info = ProviderListInfo(tree);
    for (auto _ : state) {
        const int32_t rows = QLM_RscFillListCtrl(&info, 1);
        // The check and the release of the list's data are kept out of the measured time, which
        // covers the fill alone.
        state.PauseTiming();
        if (rows != kResources) {
            state.SkipWithError("not every resource was listed");
        }
        DeleteListControlData(info.hwndList);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillProviderList)->Unit(benchmark::kMillisecond);

void BM_SortProviderList(benchmark::State& state) {
    QTreeWidget tree;
    ListControl::Prepare(&tree);
    RscListInfo info = ProviderListInfo(tree);
    // Filled once before timing. The loop then sorts these same rows again and again, and their
    // data is released only after the last sort.
    QLM_RscFillListCtrl(&info, 1);
    // The column comes from the Arg values at the registration: 0, 1 and 2, each a run of its own.
    const int column = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Each sort reverses the previous one, so every run reorders the whole list.
        info.sortDescending = info.sortDescending == 0 ? 1 : 0;
        benchmark::DoNotOptimize(SortListCtrl(&info, column));
    }
    DeleteListControlData(info.hwndList);
}
BENCHMARK(BM_SortProviderList)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt reads the platform name when QApplication is constructed, so the default must be set
    // before that. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Must exist before a benchmark runs, since each one creates a QTreeWidget and Qt allows no
    // widget without an application object.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    daybrook::testing::TempSuiteHome home;
    const std::string folder = home.path() + "/data";
    MakePractice(folder);
    if (XRB_InitDataBase(folder.c_str()) != XRB_INIT_READY) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
