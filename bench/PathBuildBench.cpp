// Building a GDI path point by point and in one call, at n and 8n points: the time per point
// must not grow with the path.
#include <benchmark/benchmark.h>

#include <vector>

#include <windows.h>

namespace {

// Times the building of a GDI path in a memory device context by single LineTo calls, by one
// PolylineTo, and by many four-point Polyline calls. Each pass opens a path bracket, adds the
// points, closes it, asks for the point count and discards the path. Running at 8192 and 65536
// points shows whether the cost per point stays level.
constexpr int kPoints = 8192;

// Neighbouring points alternate between two heights, and x wraps below 4000: i = 201 gives (1407,
// 52), i = 572 gives (4, 5).
POINT zigzag(int i) {
    return POINT{(i * 7) % 4000, (i % 2) * 50 + i / 100};
}

void BM_LineToInPath(benchmark::State& state) {
    HDC dc = CreateCompatibleDC(nullptr);
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        BeginPath(dc);
        MoveToEx(dc, 0, 0, nullptr);
        for (int i = 1; i <= n; ++i) {
            const POINT p = zigzag(i);
            LineTo(dc, p.x, p.y);
        }
        EndPath(dc);
        // With a size of 0, GetPath returns the number of points and copies none; it needs the
        // bracket closed by EndPath first.
        benchmark::DoNotOptimize(GetPath(dc, nullptr, nullptr, 0));
        AbortPath(dc);
    }
    DeleteDC(dc);
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LineToInPath)
    ->Arg(kPoints)
    ->Arg(8 * kPoints)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_PolylineToInPath(benchmark::State& state) {
    HDC dc = CreateCompatibleDC(nullptr);
    const int n = static_cast<int>(state.range(0));
    // Filled before the loop, so unlike the LineTo case the point arithmetic is not timed.
    std::vector<POINT> points;
    for (int i = 1; i <= n; ++i)
        points.push_back(zigzag(i));
    for (auto _ : state) {
        BeginPath(dc);
        MoveToEx(dc, 0, 0, nullptr);
        PolylineTo(dc, points.data(), DWORD(n));
        EndPath(dc);
        benchmark::DoNotOptimize(GetPath(dc, nullptr, nullptr, 0));
        AbortPath(dc);
    }
    DeleteDC(dc);
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PolylineToInPath)
    ->Arg(kPoints)
    ->Arg(8 * kPoints)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Many short polylines added to one path, as a chart's path bracket does.
void BM_PolylinesInPath(benchmark::State& state) {
    HDC dc = CreateCompatibleDC(nullptr);
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        BeginPath(dc);
        // Polyline ignores the current position, so no MoveToEx is needed and each quad is a
        // separate figure: 2048 of them for 8192 points. Keep n a multiple of 4, or the last quad
        // runs past the count reported as items.
        for (int i = 0; i < n; i += 4) {
            const POINT quad[4] = {zigzag(i), zigzag(i + 1), zigzag(i + 2), zigzag(i + 3)};
            Polyline(dc, quad, 4);
        }
        EndPath(dc);
        benchmark::DoNotOptimize(GetPath(dc, nullptr, nullptr, 0));
        AbortPath(dc);
    }
    DeleteDC(dc);
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PolylinesInPath)
    ->Arg(kPoints)
    ->Arg(8 * kPoints)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
