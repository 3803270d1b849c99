// Overlay merges of large arrays: targeted elements and duplicate suppression.
#include <benchmark/benchmark.h>

#include "common/foundation/JsonHelper.h"

namespace {

// Times JsonHelper::merge as arrays grow from 256 to 16384 elements, with the timed loop
// rebuilding the base array before each merge. The overlays are built once, outside the loop.
Json::Value items(int n) {
    Json::Value base(Json::arrayValue);
    for (int i = 0; i < n; ++i) {
        Json::Value e;
        e["id"] = i;
        e["v"] = 0;
        base.append(e);
    }
    return base;
}

void BM_TargetedMerge(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Json::Value overlay(Json::arrayValue);
    for (int i = 0; i < n; ++i) {
        Json::Value e;
        // Element i names the base element with the same id, so the overlay has one target for
        // each base element.
        e["@target"]["id"] = i;
        e["v"] = 1;
        overlay.append(e);
    }
    for (auto _ : state) {
        Json::Value base = items(n);
        JsonHelper::merge(base, overlay);
        benchmark::DoNotOptimize(base);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_TargetedMerge)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

void BM_DedupedMerge(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Json::Value overlay = items(n);
    // The marker takes the place of element 0, leaving n - 1 objects equal to base elements: 255
    // when n is 256.
    overlay[0] = "@deduped";
    for (auto _ : state) {
        Json::Value base = items(n);
        JsonHelper::merge(base, overlay);
        benchmark::DoNotOptimize(base);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_DedupedMerge)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

}  // namespace

BENCHMARK_MAIN();
