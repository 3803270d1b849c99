// The engine's own text drawing as the text benchmark page asks it, into a 1-bit memory bitmap
// of an A4 page at 600 dpi: per page a heading and sixty lines of 11-point text, with the fonts
// made anew for every page as the page's program does. Pages per second and glyphs per second.
#include <benchmark/benchmark.h>

#include <cwchar>
#include <string>

#include <windows.h>

namespace {

constexpr LONG kWidth = 4960, kHeight = 7016;  // A4 at 600 dpi
constexpr int kLines = 60;
const wchar_t kLine[] =
    L"The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs "
    L"0123456789.";

HFONT sansFont(int pixels, int weight) {
    return CreateFontW(-pixels, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS,
                       L"Helvetica");
}

struct PageBitmap {
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[2];
    } info{{sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 1, BI_RGB, 0, 0, 0, 0, 0},
           {{255, 255, 255, 0}, {0, 0, 0, 0}}};
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;

    PageBitmap() {
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                                  nullptr, 0);
        old = SelectObject(dc, bitmap);
    }
    ~PageBitmap() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

// One page of text; the glyphs drawn.
int64_t drawPage(HDC dc) {
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    SetBkMode(dc, TRANSPARENT);
    const int length = static_cast<int>(std::wcslen(kLine));
    int64_t glyphs = 0;
    HFONT heading = sansFont(133, FW_BOLD);
    HGDIOBJ old = SelectObject(dc, heading);
    TextOutW(dc, 467, 217, L"Quarterly report", 16);
    glyphs += 16;
    SelectObject(dc, old);
    DeleteObject(heading);
    HFONT body = sansFont(92, FW_NORMAL);
    old = SelectObject(dc, body);
    for (int i = 0; i < kLines; ++i) {
        TextOutW(dc, 467, 350 + 105 * i, kLine, length);
        glyphs += length;
    }
    SelectObject(dc, old);
    DeleteObject(body);
    return glyphs;
}

void textPage(benchmark::State& state) {
    PageBitmap page;
    int64_t glyphs = 0;
    for (auto _ : state)
        glyphs += drawPage(page.dc);
    state.counters["pages_per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["glyphs_per_second"] =
        benchmark::Counter(double(glyphs), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(textPage)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
