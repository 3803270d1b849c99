// Widening the vector page's dashed rectangle outlines (6 on, 3 off, half a point wide, flat
// ends, at 600 dpi) into the figures a winding fill paints: rectangles per second and the
// outline's figures per rectangle; and those outlines read back through PATHOBJ_bEnum, batch by
// batch, as the driver reads them. And round-capped lines whose arcs all differ.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/gdi/PathWidener.h"

using namespace platform::gdi;

namespace {

constexpr double kPixelsPerPoint = 600.0 / 72;

std::unique_ptr<EngPath> rectangle(double left, double top, double right, double bottom) {
    auto path = newPath();
    path->moveTo(POINTFIX{toFix(left), toFix(top)});
    const POINTFIX rest[] = {
        {toFix(right), toFix(top)}, {toFix(right), toFix(bottom)}, {toFix(left), toFix(bottom)}};
    path->lineTo(rest, 3);
    path->close();
    return path;
}

WidenStyle dashedStyle() {
    WidenStyle style;
    style.width = 0.5 * kPixelsPerPoint;
    style.cap = ENDCAP_BUTT;
    style.join = JOIN_ROUND;
    style.dashes = {6 * kPixelsPerPoint, 3 * kPixelsPerPoint};
    return style;
}

// The page's 200 rectangles, the same on every run.
std::vector<std::unique_ptr<EngPath>> pageRectangles() {
    std::mt19937 random(58);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<std::unique_ptr<EngPath>> paths;
    for (int i = 0; i < 200; ++i) {
        const double x = unit(random) * 500, y = unit(random) * 780;
        const double w = unit(random) * 90, h = unit(random) * 60;
        paths.push_back(rectangle(x * kPixelsPerPoint, y * kPixelsPerPoint,
                                  (x + w) * kPixelsPerPoint, (y + h) * kPixelsPerPoint));
    }
    return paths;
}

void BM_WidenDashedRectangles(benchmark::State& state) {
    const WidenStyle style = dashedStyle();
    const std::vector<std::unique_ptr<EngPath>> paths = pageRectangles();
    size_t figures = 0;
    // One widener and outline for all, restyled for each line, as the engine keeps them.
    PathWidener widener;
    EngPath outline;
    for (auto _ : state) {
        for (const auto& path : paths) {
            widener.setStyle(style);
            if (widener.widen(*path, outline))
                figures += outline.figures.size();
            benchmark::DoNotOptimize(outline.figures.data());
        }
    }
    const double rectangles = static_cast<double>(state.iterations()) * paths.size();
    state.counters["rectangles_per_second"] =
        benchmark::Counter(rectangles, benchmark::Counter::kIsRate);
    state.counters["figures_per_rectangle"] = benchmark::Counter(figures / rectangles);
}
BENCHMARK(BM_WidenDashedRectangles)->Unit(benchmark::kMillisecond);

void BM_EnumerateDashedOutlines(benchmark::State& state) {
    PathWidener widener(dashedStyle());
    std::vector<std::unique_ptr<EngPath>> outlines;
    for (const auto& path : pageRectangles())
        if (auto outline = widener.widen(*path); outline && !outline->figures.empty())
            outlines.push_back(std::move(outline));
    size_t batches = 0;
    for (auto _ : state) {
        for (const auto& outline : outlines) {
            PATHOBJ_vEnumStart(&outline->po);
            PATHDATA pd;
            BOOL more;
            do {
                more = PATHOBJ_bEnum(&outline->po, &pd);
                benchmark::DoNotOptimize(pd.pptfx[pd.count - 1]);
                ++batches;
            } while (more);
        }
    }
    const double rectangles = static_cast<double>(state.iterations()) * outlines.size();
    state.counters["batches_per_second"] =
        benchmark::Counter(static_cast<double>(batches), benchmark::Counter::kIsRate);
    state.counters["batches_per_rectangle"] = benchmark::Counter(batches / rectangles);
}
BENCHMARK(BM_EnumerateDashedOutlines)->Unit(benchmark::kMicrosecond);

// Wide round-capped polylines at every angle: no join or cap repeats another, so each arc is
// worked out afresh.
void BM_WidenRoundPolylines(benchmark::State& state) {
    WidenStyle style;
    style.width = 2 * kPixelsPerPoint;
    std::mt19937 random(58);
    std::uniform_real_distribution<double> page(0, 4800);
    std::vector<std::unique_ptr<EngPath>> paths;
    for (int i = 0; i < 200; ++i) {
        auto path = newPath();
        path->moveTo(POINTFIX{toFix(page(random)), toFix(page(random))});
        POINTFIX rest[3];
        for (POINTFIX& p : rest)
            p = POINTFIX{toFix(page(random)), toFix(page(random))};
        path->lineTo(rest, 3);
        paths.push_back(std::move(path));
    }
    PathWidener widener;
    EngPath outline;
    for (auto _ : state) {
        for (const auto& path : paths) {
            widener.setStyle(style);
            widener.widen(*path, outline);
            benchmark::DoNotOptimize(outline.figures.data());
        }
    }
    state.counters["lines_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * paths.size(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WidenRoundPolylines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
