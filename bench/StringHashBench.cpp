// Filling a data-layer table that keeps its element list: n and 8n keys. Past a few thousand
// keys the fixed 1987 buckets make the chains long, so the cost grows faster than n there.
// And a small table made and released, as the wording database makes them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "driver/ui/mono/ddi/interface/datalayer/StringHash.h"

namespace {

void BM_StringHashAddWithList(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::wstring> keys;
    for (int i = 0; i < n; ++i)
        keys.push_back(L"IDS_WORDING_" + std::to_wstring(i));
    for (auto _ : state) {
        StringHash table(true);
        for (const std::wstring& key : keys)
            table.add(key, L"value");
        benchmark::DoNotOptimize(table.count());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_StringHashAddWithList)->RangeMultiplier(8)->Range(4096, 32768)->Complexity();

// A wording database makes four tables each time it is made, most of them left nearly empty:
// making and releasing one with a few keys.
void BM_StringHashSmallTable(benchmark::State& state) {
    for (auto _ : state) {
        StringHash table(false);
        table.add(L"IDS_PAPER", L"Paper");
        table.add(L"IDS_TRAY", L"Tray");
        benchmark::DoNotOptimize(table.find(L"IDS_TRAY"));
    }
}
BENCHMARK(BM_StringHashSmallTable);

}  // namespace

BENCHMARK_MAIN();
