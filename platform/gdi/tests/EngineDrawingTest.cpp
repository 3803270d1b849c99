// The engine's own drawing on memory bitmaps: mixes over black and white, gradient meshes,
// styled lines that start with a gap, and bitmaps without area.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <winddi.h>
#include <windows.h>

namespace {

// A 24-bit memory bitmap of w x h, left half black, right half white.
struct HalfAndHalf {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap;
    HGDIOBJ old;
    LONG width, height;
    HalfAndHalf(LONG w, LONG h) : bitmap(CreateBitmap(w, h, 1, 24, nullptr)), width(w), height(h) {
        old = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, w / 2, h, BLACKNESS);
        PatBlt(dc, w / 2, 0, w - w / 2, h, WHITENESS);
    }
    ~HalfAndHalf() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

const COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255);

}  // namespace

TEST(EngineDrawing, MixesCombineThePenWithBlackAndWhitePixels) {
    struct Case {
        const char* what;
        int rop2;
        COLORREF brush;
        COLORREF overBlack, overWhite;
    } cases[] = {
        {"COPYPEN black", R2_COPYPEN, kBlack, kBlack, kBlack},
        {"COPYPEN white", R2_COPYPEN, kWhite, kWhite, kWhite},
        {"WHITE", R2_WHITE, kBlack, kWhite, kWhite},
        {"XORPEN black", R2_XORPEN, kBlack, kBlack, kWhite},
        {"XORPEN white", R2_XORPEN, kWhite, kWhite, kBlack},
        {"NOTCOPYPEN black", R2_NOTCOPYPEN, kBlack, kWhite, kWhite},
        {"NOTCOPYPEN white", R2_NOTCOPYPEN, kWhite, kBlack, kBlack},
    };
    for (const Case& c : cases) {
        HalfAndHalf bm(8, 4);
        HBRUSH brush = CreateSolidBrush(c.brush);
        SelectObject(bm.dc, brush);
        SelectObject(bm.dc, GetStockObject(NULL_PEN));
        SetROP2(bm.dc, c.rop2);
        ASSERT_TRUE(Rectangle(bm.dc, 0, 0, 9, 5)) << c.what;
        EXPECT_EQ(GetPixel(bm.dc, 1, 1), c.overBlack) << c.what;
        EXPECT_EQ(GetPixel(bm.dc, 6, 1), c.overWhite) << c.what;
        SelectObject(bm.dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(brush);
    }
}

TEST(EngineDrawing, AGradientMeshNamingAVertexPastTheEndFails) {
    TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {8, 4, 0, 0, 0, 0}};
    struct Case {
        ULONG upperLeft, lowerRight;
        bool drawn;
    } cases[] = {{0, 1, true}, {0, 2, false}, {2, 1, false}};
    for (const Case& c : cases) {
        HalfAndHalf bm(8, 4);
        GRADIENT_RECT mesh{c.upperLeft, c.lowerRight};
        EXPECT_EQ(GradientFill(bm.dc, v, 2, &mesh, 1, GRADIENT_FILL_RECT_H) != FALSE, c.drawn)
            << c.upperLeft << "-" << c.lowerRight;
        EXPECT_EQ(GetPixel(bm.dc, 6, 1), c.drawn ? kBlack : kWhite)
            << c.upperLeft << "-" << c.lowerRight;
    }
}

// A style array that starts with a gap: the line begins with its first entry undrawn, then
// goes on through the entries in order.
TEST(EngineDrawing, AStyledLineStartingWithAGapDrawsItsEntriesInOrder) {
    struct Case {
        std::vector<FLOATL> style;
        const char* row;  // '#' drawn
    } cases[] = {
        {{2, 6}, "..######..######..######"},
        {{1, 2, 3}, ".##...#..###.##...#..###"},
    };
    for (const Case& c : cases) {
        HSURF h = reinterpret_cast<HSURF>(
            EngCreateBitmap(SIZEL{24, 9}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
        SURFOBJ* so = EngLockSurface(h);
        ASSERT_NE(so, nullptr);
        RECTL all{0, 0, 24, 9};
        ASSERT_TRUE(EngEraseSurface(so, &all, 0xFFFFFF));
        PATHOBJ* po = EngCreatePath();
        PATHOBJ_bMoveTo(po, POINTFIX{-8, 4 * 16});  // dash ends between pixel centres
        POINTFIX end{24 * 16 - 8, 4 * 16};
        PATHOBJ_bPolyLineTo(po, &end, 1);
        std::vector<FLOAT_LONG> style;
        for (FLOATL e : c.style) {
            FLOAT_LONG f;
            f.e = e;
            style.push_back(f);
        }
        LINEATTRS la{};
        la.fl = LA_GEOMETRIC | LA_STYLED | LA_STARTGAP;
        la.iJoin = JOIN_MITER;
        la.iEndCap = ENDCAP_BUTT;
        la.elWidth.e = 3;
        la.eMiterLimit = 10;
        la.cstyle = ULONG(style.size());
        la.pstyle = style.data();
        // A solid brush of the caller's own, with room behind it where the engine looks for
        // the mark of its own brushes.
        struct {
            BRUSHOBJ bo{};
            uint32_t notTheEngines = 0;
        } black;
        black.bo.iSolidColor = 0;
        ASSERT_TRUE(EngStrokePath(so, po, nullptr, nullptr, &black.bo, nullptr, &la, 0x0D0D));
        std::string row;
        const BYTE* bits = static_cast<const BYTE*>(so->pvScan0) + 4 * so->lDelta;
        for (int x = 0; x < 24; ++x)
            row += bits[3 * x] == 0 ? '#' : '.';
        EXPECT_EQ(row, c.row) << c.style.size() << " entries";
        EngDeletePath(po);
        EngUnlockSurface(so);
        EngDeleteSurface(h);
    }
}

TEST(EngineDrawing, ABitmapWithoutAreaIsOneMonochromePixel) {
    struct Case {
        int width, height;
        UINT bits;
    } cases[] = {{0, 0, 24}, {0, 5, 8}, {7, 0, 1}};
    for (const Case& c : cases) {
        HBITMAP bitmap = CreateBitmap(c.width, c.height, 1, c.bits, nullptr);
        ASSERT_NE(bitmap, nullptr) << c.width << "x" << c.height;
        BITMAP info{};
        ASSERT_EQ(GetObjectW(bitmap, sizeof(info), &info), int(sizeof(info)));
        EXPECT_EQ(info.bmWidth, 1) << c.width << "x" << c.height;
        EXPECT_EQ(info.bmHeight, 1) << c.width << "x" << c.height;
        EXPECT_EQ(info.bmBitsPixel, 1) << c.width << "x" << c.height;
        DeleteObject(bitmap);
    }
    EXPECT_EQ(CreateBitmap(-1, 4, 1, 1, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

namespace {

// A top-down DIB section of 1 or 8 bits a pixel whose entries 0 and 1 are white and black,
// filled with a pattern of both, so that a mix shows what it does over either.
struct PatternDib {
    static constexpr LONG kWidth = 131, kHeight = 50;
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[256];
    } info{};
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    BYTE* bits = nullptr;
    WORD depth;

    explicit PatternDib(WORD bitsPerPixel) : depth(bitsPerPixel) {
        info.h = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, depth, BI_RGB, 0, 0, 0, 0, 0};
        info.colors[0] = {255, 255, 255, 0};
        for (int i = 2; i < 256; ++i)
            info.colors[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &p,
                                  nullptr, 0);
        bits = static_cast<BYTE*>(p);
        old = SelectObject(dc, bitmap);
        for (LONG y = 0; y < kHeight; ++y)
            for (LONG x = 0; x < kWidth; ++x)
                put(x, y, (x * 7 + y * 3) % 5 < 2);
    }
    ~PatternDib() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    LONG stride() const { return (kWidth * depth + 31) / 32 * 4; }
    void put(LONG x, LONG y, bool black) {
        BYTE* row = bits + y * stride();
        if (depth == 8)
            row[x] = black;
        else if (black)
            row[x / 8] |= BYTE(0x80 >> (x % 8));
    }
    // The pixel's lowest value bit: what a mix makes of a black or white pixel.
    bool at(LONG x, LONG y) const {
        const BYTE* row = bits + y * stride();
        return depth == 8 ? row[x] & 1 : (row[x / 8] >> (7 - x % 8)) & 1;
    }
};

// Text over the pattern through the mix, clipped by two rectangles that cut glyphs at odd
// columns, starting left of the bitmap and running past its right edge.
void drawClippedText(PatternDib& dib, int mix) {
    HFONT font = CreateFontW(-37, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0,
                             L"Arial");
    HGDIOBJ oldFont = SelectObject(dib.dc, font);
    HRGN clip = CreateRectRgn(3, 0, 67, 50), second = CreateRectRgn(70, 5, 131, 45);
    CombineRgn(clip, clip, second, RGN_OR);
    SelectClipRgn(dib.dc, clip);
    SetBkMode(dib.dc, TRANSPARENT);
    SetTextColor(dib.dc, RGB(0, 0, 0));
    SetROP2(dib.dc, mix);
    const std::wstring text = L"Wafer AVAV fig jumps";
    EXPECT_TRUE(TextOutW(dib.dc, -5, 2, text.c_str(), int(text.size())));
    SelectClipRgn(dib.dc, nullptr);
    SelectObject(dib.dc, oldFont);
    DeleteObject(second);
    DeleteObject(clip);
    DeleteObject(font);
}

}  // namespace

// A 1-bit bitmap is painted a byte of pixels at a time; an 8-bit one pixel by pixel. Both end
// with the same pixels for every mix.
TEST(EngineDrawing, TextOnOneBitBitmapsMixesAsPixelByPixel) {
    const struct {
        int mix;
        const char* what;
    } cases[] = {
        {R2_COPYPEN, "COPYPEN"},   {R2_XORPEN, "XORPEN"},   {R2_NOT, "NOT"},
        {R2_MERGEPEN, "MERGEPEN"}, {R2_MASKPEN, "MASKPEN"}, {R2_NOTCOPYPEN, "NOTCOPYPEN"},
        {R2_WHITE, "WHITE"},       {R2_NOP, "NOP"},         {R2_MASKNOTPEN, "MASKNOTPEN"},
    };
    for (const auto& c : cases) {
        PatternDib oneBit(1), eightBit(8), untouched(1);
        drawClippedText(oneBit, c.mix);
        drawClippedText(eightBit, c.mix);
        int changed = 0, differ = 0;
        for (LONG y = 0; y < PatternDib::kHeight; ++y)
            for (LONG x = 0; x < PatternDib::kWidth; ++x) {
                differ += oneBit.at(x, y) != eightBit.at(x, y);
                changed += oneBit.at(x, y) != untouched.at(x, y);
                if (x < 3 || (x >= 67 && x < 70)) {
                    EXPECT_EQ(oneBit.at(x, y), untouched.at(x, y))
                        << c.what << ": outside the clip at " << x << "," << y;
                }
            }
        EXPECT_EQ(differ, 0) << c.what;
        // With a black pen these two leave every pixel as it was.
        if (c.mix != R2_NOP && c.mix != R2_MASKPEN) {
            EXPECT_GT(changed, 100) << c.what;
        }
    }
}
