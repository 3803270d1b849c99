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
