// The band driver over the vector page of the three benchmark pages at 600 dpi: 1500 stroked
// lines, 300 filled closed Bezier shapes and 200 dashed rectangles, each with its gray level,
// banded into 256-row bands, once written as device objects the printer draws (also as the
// sample job prints it: dashes widened to filled outlines, 204800 bytes of object memory) and once
// rasterised by the driver (scan-converted by the path engine in pass 1 and written as
// rectangles, rows and span blocks). Figures: records per second and the page's output bytes.
//
// The image page of the benchmark pages (one 1200 x 1600 RGB image scaled to the page) is banded
// the same way, in colour and on a mono page: its strips go through the image band output and
// the image writers. Figures: pages per second and the page's output bytes.
//
// The text records, the device-font tables and the glyph coder that banding reaches are
// stand-ins here that do no work; the pages use none of them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <sys/resource.h>

#include "bench/ImagePage.h"
#include "driver/gr/mono/qivs/post/postprocessor/banding.h"
#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/cmm_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/coloradjust.h"
#include "driver/gr/mono/qivs/post/postprocessor/defutil.h"
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_font.h"
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_imagev2.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/font.h"
#include "driver/gr/mono/qivs/post/postprocessor/ge.h"
#include "driver/gr/mono/qivs/post/postprocessor/mm.h"
#include "driver/gr/mono/qivs/post/postprocessor/mmrenc.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/scanconv.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

// ---- stand-ins of the later services ----

// The glyph writers of the command module; no glyph is written here.
int32_t bitmap_comp_ex(DEVSTATE*, const BYTE*, WORD, WORD, DWORD, BYTE*) {
    return -1;
}

namespace {

constexpr double kDpi = 600.0;
constexpr double kPageWidthPt = 595.0;
constexpr double kPageHeightPt = 842.0;
constexpr int32_t kBandHeight = 256;

// The pseudo-random sequence of the benchmark pages.
struct Random {
    uint64_t seed = 12345;
    double next() {
        seed = (seed * 1103515245 + 12345) & 2147483647;
        return static_cast<double>(seed) / 2147483647.0;
    }
};

int32_t px(double pt) {
    return static_cast<int32_t>(pt * kDpi / 72.0 + 0.5);
}
// Points from the bottom-left corner to device pixels, y downwards.
int32_t pxY(double pt) {
    return px(kPageHeightPt - pt);
}

class PageList {
  public:
    void put(const void* p, size_t n) {
        const auto* b = static_cast<const BYTE*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
    }
    void u8(BYTE v) { put(&v, 1); }
    void u16(uint16_t v) { put(&v, 2); }
    void u32(uint32_t v) { put(&v, 4); }
    void i32(int32_t v) { put(&v, 4); }
    void head(BYTE id, BYTE flags, uint32_t length, int32_t l, int32_t t, int32_t r, int32_t b) {
        u8(id), u8(0), u8(flags), u8(0), u32(length), i32(l), i32(t), i32(r), i32(b);
        ++records_;
    }

    void gray(double level) {
        const BYTE v = static_cast<BYTE>(level * 255.0 + 0.5);
        const BYTE record[8] = {SDL_SETCOLOR, 8, 1, 0, v, v, v, 0};
        put(record, sizeof record);
        ++records_;
    }
    void lineStyle(uint16_t width, uint32_t pattern, BYTE unit) {
        u8(SDL_SETLINESTYLE), u8(unit), u16(width), u32(pattern);
        ++records_;
    }
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        head(SDL_POLYLINE, 0, 28 + 12 + 12, std::min(x0, x1), std::min(y0, y1), std::max(x0, x1),
             std::max(y0, y1));
        u32(5);
        u32(1), i32(x0 * 16), i32(y0 * 16);
        u32(0), i32(x1 * 16), i32(y1 * 16);
    }
    void closedCurve(const int32_t (&p)[8]) {
        int32_t l = p[0], t = p[1], r = p[0], b = p[1];
        for (int i = 2; i < 8; i += 2) {
            l = std::min(l, p[i]), r = std::max(r, p[i]);
            t = std::min(t, p[i + 1]), b = std::max(b, p[i + 1]);
        }
        head(SDL_POLYBEZIER, 0x02 | 0x08, 28 + 12 + 28, l, t, r, b);
        u32(10);
        u32(1), i32(p[0] * 16), i32(p[1] * 16);
        u32(1);
        for (int i = 2; i < 8; ++i)
            i32(p[i] * 16);
    }
    // A filled outline of several closed quadrilaterals, as the graphics module records a wide
    // or dashed line it had widened: one subpath of four points a quad.
    void quads(const std::vector<std::array<int32_t, 8>>& q) {
        int32_t l = q[0][0], t = q[0][1], r = l, b = t;
        for (const auto& p : q) {
            for (int i = 0; i < 8; i += 2) {
                l = std::min(l, p[i]), r = std::max(r, p[i]);
                t = std::min(t, p[i + 1]), b = std::max(b, p[i + 1]);
            }
        }
        const uint32_t length = 28 + static_cast<uint32_t>(q.size()) * (12 + 3 * 12);
        head(SDL_POLYLINE, 0x02 | 0x08 | 0x10, length, l, t, r, b);
        u32(static_cast<uint32_t>(q.size()) * 12 + 1);
        for (const auto& p : q) {
            u32(3), i32(p[0] * 16), i32(p[1] * 16);
            for (int i = 2; i < 8; i += 2)
                u32(0), i32(p[i] * 16), i32(p[i + 1] * 16);
        }
    }
    // One path of one subpath through the points (device pixels): closed and filled, or open
    // and stroked.
    void polyline(const std::vector<std::array<int32_t, 2>>& points, bool fill) {
        int32_t l = points[0][0], t = points[0][1], r = l, b = t;
        for (const auto& p : points) {
            l = std::min(l, p[0]), r = std::max(r, p[0]);
            t = std::min(t, p[1]), b = std::max(b, p[1]);
        }
        const uint32_t count = static_cast<uint32_t>(points.size());
        head(SDL_POLYLINE, fill ? 0x02 | 0x08 : 0, 28 + 12 * count, l, t, r, b);
        u32(count - 1);
        for (uint32_t i = 0; i < count; ++i)
            u32(i == 0 ? count - 1 : 0), i32(points[i][0] * 16), i32(points[i][1] * 16);
    }
    void strokedRect(int32_t l, int32_t t, int32_t r, int32_t b) {
        head(SDL_RECT, 0, 40, l, t, r, b);
        i32(l), i32(t), i32(r), i32(b);
    }

    std::vector<BYTE> bytes_;
    DWORD records_ = 0;
};

// Dash 6 on, 3 off, one pattern bit a point, first bit the most significant.
uint32_t dashPattern() {
    uint32_t pattern = 0;
    for (int i = 0; i < 32; ++i)
        pattern = pattern << 1 | (i % 9 < 6 ? 1u : 0u);
    return pattern;
}

// The dashes of a rectangle's outline, 6 units on and 3 off, each a quad of the pen's width.
std::vector<std::array<int32_t, 8>> dashedOutline(int32_t l, int32_t t, int32_t r, int32_t b,
                                                  int32_t unit, int32_t width) {
    std::vector<std::array<int32_t, 8>> q;
    const int32_t on = 6 * unit, period = 9 * unit, h = width / 2 + 1;
    const int32_t corners[5][2] = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
    for (int side = 0; side < 4; ++side) {
        const int32_t x0 = corners[side][0], y0 = corners[side][1];
        const int32_t x1 = corners[side + 1][0], y1 = corners[side + 1][1];
        const int32_t length = std::abs(x1 - x0) + std::abs(y1 - y0);
        const int32_t dx = x1 > x0 ? 1 : x1 < x0 ? -1 : 0, dy = y1 > y0 ? 1 : y1 < y0 ? -1 : 0;
        for (int32_t s = 0; s < length; s += period) {
            const int32_t e = std::min(s + on, length);
            const int32_t ax = x0 + dx * s, ay = y0 + dy * s, bx = x0 + dx * e, by = y0 + dy * e;
            q.push_back({ax - dy * h, ay + dx * h, bx - dy * h, by + dx * h, bx + dy * h,
                         by - dx * h, ax + dy * h, ay - dx * h});
        }
    }
    return q;
}

// dashesWidened: the dashed rectangles come as the filled outlines of their dashes, as the
// graphics module records them when the engine widens its dashed pen.
PageList vectorPage(bool dashesWidened = false) {
    Random rnd;
    PageList page;
    const uint16_t width = static_cast<uint16_t>(px(0.5));
    page.lineStyle(width, 0xFFFFFFFF, 0);
    for (int i = 0; i < 1500; ++i) {
        const double x0 = rnd.next() * kPageWidthPt, y0 = rnd.next() * kPageHeightPt;
        const double x1 = rnd.next() * kPageWidthPt, y1 = rnd.next() * kPageHeightPt;
        page.gray(rnd.next());
        page.line(px(x0), pxY(y0), px(x1), pxY(y1));
    }
    for (int i = 0; i < 300; ++i) {
        int32_t p[8];
        for (int k = 0; k < 8; k += 2) {
            p[k] = px(rnd.next() * kPageWidthPt);
            p[k + 1] = pxY(rnd.next() * kPageHeightPt);
        }
        page.gray(rnd.next());
        page.closedCurve(p);
    }
    if (!dashesWidened)
        page.lineStyle(width, dashPattern(), static_cast<BYTE>(px(1.0)));
    for (int i = 0; i < 200; ++i) {
        const double x = rnd.next() * 500, y = rnd.next() * 780;
        const double w = rnd.next() * 90, h = rnd.next() * 60;
        if (dashesWidened) {
            page.gray(0.0);
            page.quads(dashedOutline(px(x), pxY(y + h), px(x + w), pxY(y), px(1.0), width));
        } else {
            page.strokedRect(px(x), pxY(y + h), px(x + w), pxY(y));
        }
    }
    return page;
}

// A circle of n points filling most of the page, its edge waving 60 pixels in and out: a
// few long edge chains for a few waves, many short ones for many.
std::vector<std::array<int32_t, 2>> wavyCircle(int64_t n, int64_t waves) {
    std::vector<std::array<int32_t, 2>> points(static_cast<size_t>(n));
    const double cx = px(kPageWidthPt) / 2.0, cy = px(kPageHeightPt) / 2.0;
    for (int64_t i = 0; i < n; ++i) {
        const double a = 2 * M_PI * static_cast<double>(i) / static_cast<double>(n);
        const double radius = 2000 + 60 * std::sin(static_cast<double>(waves) * a);
        points[size_t(i)] = {static_cast<int32_t>(cx + radius * std::cos(a)),
                             static_cast<int32_t>(cy + radius * std::sin(a))};
    }
    return points;
}

// A zigzag of n points down the page: rows of teeth 12 pixels wide and 200 high.
std::vector<std::array<int32_t, 2>> zigzag(int64_t n) {
    std::vector<std::array<int32_t, 2>> points(static_cast<size_t>(n));
    const int64_t perRow = (px(kPageWidthPt) - 400) / 12;
    const int64_t rows = (n + perRow - 1) / perRow;
    const double rowStep = static_cast<double>(px(kPageHeightPt) - 800) / static_cast<double>(rows);
    for (int64_t i = 0; i < n; ++i) {
        const int64_t row = i / perRow, column = row % 2 ? perRow - 1 - i % perRow : i % perRow;
        const double top = 400 + rowStep * static_cast<double>(row);
        points[size_t(i)] = {static_cast<int32_t>(200 + 12 * column),
                             static_cast<int32_t>(top + (i % 2 ? rowStep * 0.8 : 0))};
    }
    return points;
}

// The bytes written and their FNV-1a checksum, to compare two builds' output byte for byte.
struct CountingSink {
    uint64_t bytes = 0;
    uint32_t checksum = 2166136261u;
};

BOOL countWrite(HANDLE printer, LPVOID data, DWORD length, LPDWORD written) {
    auto* sink = reinterpret_cast<CountingSink*>(printer);
    sink->bytes += length;
    for (const BYTE* b = static_cast<const BYTE*>(data);
         b != static_cast<const BYTE*>(data) + length; ++b)
        sink->checksum = (sink->checksum ^ *b) * 16777619u;
    *written = length;
    return TRUE;
}

PageList imagePage() {
    PageList page;
    const std::vector<BYTE> record =
        benchpages::imagePageRecord(px(kPageWidthPt), px(kPageHeightPt));
    page.put(record.data(), record.size());
    page.records_ = 1;
    return page;
}

// One page banded again and again; rasterise: the driver scan-converts every shape.
// budget: the object memory the page start announces (the sample job's 2-byte MODE1 jobs have
// 204800 bytes, the largest budget is 614400).
void bandPage(benchmark::State& state, PageList page, bool rasterise, bool mono,
              DWORD budget = 614400) {
    POSTLOG_SetFlags(0);
    HANDLE heap = HeapCreate(0, 0, 0);
    auto* block = static_cast<SDLBLOCK*>(
        HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(SDLBLOCK) + page.bytes_.size()));
    std::memcpy(block + 1, page.bytes_.data(), page.bytes_.size());
    block->free = reinterpret_cast<BYTE*>(block + 1) + page.bytes_.size();
    block->end = block->free;
    page.bytes_ = std::vector<BYTE>();  // the heap's copy is the page now

    CountingSink sink;
    OPTIONDATA options = {};
    options.write_proc = countWrite;
    auto dev = std::make_unique<DEVSTATE>();
    dev->heap = heap;
    dev->coord_width = CDCCOORD_2BYTE;
    dev->page_width = px(kPageWidthPt);
    dev->page_height = px(kPageHeightPt);
    dev->band_height = kBandHeight;
    dev->band_count = (dev->page_height + kBandHeight - 1) / kBandHeight;
    dev->object_memory_budget = budget;
    dev->scan_convert = rasterise ? 1 : 0;
    dev->mono = mono ? 1 : 0;
    dev->resolution = static_cast<WORD>(kDpi);
    dev->image_memory = 1024000;
    dev->pool = mmInit(heap, MMPOOL_ENGINE_CHUNK);
    dev->ge = ge_create(mmAlloc, mmFree, dev->pool);
    if (!dev->ge) {
        state.SkipWithError("no path engine");
        return;
    }
    DRIVERCTX ctx = {};
    ctx.tag = DRIVERCTX_TAG;
    ctx.heap = heap;
    ctx.printer = &sink;
    ctx.options = &options;
    ctx.dev = dev.get();
    Fopen(&ctx);

    uint64_t pageBytes = 0;
    uint32_t pageChecksum = 0;
    for (auto _ : state) {
        // Each page starts from the state page start gives it: no objects, start graphics.
        for (GSTATE* g : {&dev->pending, &dev->sent}) {
            *g = GSTATE{};
            g->bk_mode = 2;
            g->rop = 0xCC;
            g->miter_limit = 256;
        }
        dev->last_object_id = 0;
        dev->object_memory_used = 0;
        // The page set-up: the engine's raster is the page, clipped to it, with the edge rules.
        ge_setdevice(dev->ge, 0, 0, dev->page_width, dev->page_height, 3);
        sc_clip_rect(dev.get(), dev->page_width, dev->page_height);
        sc_init_line_attr(&ctx, dev.get());
        dev->sdl = block;
        dev->sdl_count = page.records_;
        const uint64_t before = sink.bytes;
        sink.checksum = 2166136261u;
        if (!dobanding(&ctx, dev.get()) || Fflush(&ctx) != 0) {
            state.SkipWithError("banding failed");
            break;
        }
        pageBytes = sink.bytes - before;
        pageChecksum = sink.checksum;
    }
    Fclose(&ctx);
    release_band_infos(dev.get());
    ge_delete(dev->ge);
    mmDestroy(dev->pool);
    HeapFree(heap, 0, dev->pool);
    HeapDestroy(heap);
    state.counters["records"] = benchmark::Counter(
        static_cast<double>(page.records_) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["output_bytes"] = static_cast<double>(pageBytes);
    char checksum[24];
    std::snprintf(checksum, sizeof checksum, "output %08x", pageChecksum);
    state.SetLabel(checksum);
}

void BM_BandVectorPage(benchmark::State& state) {
    bandPage(state, vectorPage(), false, false);
}
BENCHMARK(BM_BandVectorPage)->Unit(benchmark::kMillisecond);

// The vector page as the sample job prints it: the dashes widened to filled outlines and the
// 204800-byte object memory, whose 80 % rule flushes the objects several times a page.
void BM_BandPrintedVectorPage(benchmark::State& state) {
    bandPage(state, vectorPage(true), false, false, 204800);
}
BENCHMARK(BM_BandPrintedVectorPage)->Unit(benchmark::kMillisecond);

void BM_ScanConvertVectorPage(benchmark::State& state) {
    bandPage(state, vectorPage(), true, false);
}
BENCHMARK(BM_ScanConvertVectorPage)->Unit(benchmark::kMillisecond);

// Arg: 1 for a mono page.
void BM_BandImagePage(benchmark::State& state) {
    bandPage(state, imagePage(), false, state.range(0) != 0);
}
BENCHMARK(BM_BandImagePage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Paths of many points rasterised by the driver. Figures: points per second; the process's
// peak resident memory is meaningful when one case runs alone (--benchmark_filter).
void largePathCounters(benchmark::State& state) {
    state.counters["points"] = benchmark::Counter(
        static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Args: the polygon's points and the waves of its edge (10000 waves want 10 points a wave or
// more: 10,000 points of them would sample every wave at the same phase, a plain circle).
void BM_LargePolygonFill(benchmark::State& state) {
    PageList page;
    page.gray(0.3);
    page.polyline(wavyCircle(state.range(0), state.range(1)), true);
    bandPage(state, std::move(page), true, false);
    largePathCounters(state);
}
BENCHMARK(BM_LargePolygonFill)
    ->ArgNames({"points", "waves"})
    ->Args({10000, 40})
    ->Args({100000, 40})
    ->Args({1000000, 40})
    ->Args({100000, 10000})
    ->Args({1000000, 10000})
    ->Unit(benchmark::kMillisecond);

// Args: the polyline's points and its pen width in pixels (1, and 10 points at 600 dpi).
void BM_LargePolylineStroke(benchmark::State& state) {
    PageList page;
    page.lineStyle(static_cast<uint16_t>(state.range(1)), 0xFFFFFFFF, 0);
    page.gray(0.0);
    page.polyline(zigzag(state.range(0)), false);
    bandPage(state, std::move(page), true, false);
    largePathCounters(state);
}
BENCHMARK(BM_LargePolylineStroke)
    ->ArgNames({"points", "width"})
    ->ArgsProduct({{10000, 100000}, {1, px(10.0)}})
    ->Unit(benchmark::kMillisecond);

// A blank page banded the same way: the memory the large paths are measured above.
void BM_BlankPage(benchmark::State& state) {
    PageList page;
    page.gray(0.0);
    bandPage(state, std::move(page), true, false);
    state.SetLabel("blank");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_BlankPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
