// Recording paths into the display-list record buffer, and flushing a page of them.
#include <benchmark/benchmark.h>

#include <vector>

#include <winddi.h>
#include <windows.h>

#include "bench/MallocRecordHost.h"
#include "driver/gr/mono/qivs/pre/records/PathRecorder.h"
#include "driver/gr/mono/qivs/pre/records/RecordBuffer.h"

namespace {

// Builds one closed path outside the timed loop and records it repeatedly through a single
// recorder and buffer, so path construction is not measured.
PATHOBJ* polyline(int points) {
    PATHOBJ* p = EngCreatePath();
    PATHOBJ_bMoveTo(p, POINTFIX{0, 0});
    std::vector<POINTFIX> rest;
    // Coordinates are 28.4 fixed point, so 160 is 10 pixels: i = 8 gives (80, 10).
    for (int i = 1; i < points; ++i)
        rest.push_back(POINTFIX{i * 160, (i % 7) * 160});
    PATHOBJ_bPolyLineTo(p, rest.data(), static_cast<ULONG>(rest.size()));
    PATHOBJ_bCloseFigure(p);
    return p;
}

void BM_RecordPath(benchmark::State& state) {
    MallocRecordHost host;
    RecordBuffer buffer(host);
    PathRecorder recorder(buffer);
    PATHOBJ* path = polyline(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(recorder.recordPath(path, 1));
        // Checked after each recording, so the buffer can pass 512 KiB by one path; the flush is
        // timed too.
        if (buffer.reservedBytes() > 0x80000)
            buffer.flush();
    }
    EngDeletePath(path);
    // An item is a whole path, whatever its point count.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordPath)->Arg(4)->Arg(100)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();
