// The helpers every report row calls: date text, day step, money and name texts. Each
// reports "allocs", the heap allocations per call, which must stay 0.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "common/calendar.h"
#include "common/names_money.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
// The operator new above takes its memory from malloc, so free is its match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

void CountAllocations(benchmark::State& state, long before) {
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations.load() - before),
                                                  benchmark::Counter::kAvgIterations);
}

void BM_DateToText(benchmark::State& state) {
    char text[12];
    const DateNum first = QLM_DateIn(2024, 1, 1);
    const DateNum last = QLM_DateIn(2030, 1, 1);
    DateNum date = first;
    const long before = allocations.load();
    for (auto _ : state) {
        DateToText(text, date);
        benchmark::DoNotOptimize(text);
        date = date == last ? first : date + 1;
    }
    CountAllocations(state, before);
}
BENCHMARK(BM_DateToText);

void BM_StepDate(benchmark::State& state) {
    // Steps through six years again and again, never reaching the end of the calendar.
    const DateNum first = QLM_DateIn(2024, 1, 1);
    const DateNum last = QLM_DateIn(2030, 1, 1);
    DateNum date = first;
    const long before = allocations.load();
    for (auto _ : state) {
        StepDate(&date, 1, 1);
        benchmark::DoNotOptimize(date);
        date = date == last ? first : date;
    }
    CountAllocations(state, before);
}
BENCHMARK(BM_StepDate);

void BM_MoneyToText(benchmark::State& state) {
    char text[20];
    // Amounts walk up from a negative one and wrap inside the 32-bit range: a signed
    // overflow here would be undefined after a few hundred thousand iterations.
    uint32_t step = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        MoneyToText(text, static_cast<int32_t>(step * 7919u - 1234567u));
        benchmark::DoNotOptimize(text);
        ++step;
    }
    CountAllocations(state, before);
}
BENCHMARK(BM_MoneyToText);

void BM_PersonNameToText(benchmark::State& state) {
    char text[100];
    // Blank-padded fields as the records hold them.
    const char last[21] = "Vanderbilt          ";
    const char first[16] = "Margaret       ";
    const char middle[2] = "J";
    const long before = allocations.load();
    for (auto _ : state) {
        PersonNameToText(text, last, first, middle, 100);
        benchmark::DoNotOptimize(text);
    }
    CountAllocations(state, before);
}
BENCHMARK(BM_PersonNameToText);

}  // namespace

BENCHMARK_MAIN();
