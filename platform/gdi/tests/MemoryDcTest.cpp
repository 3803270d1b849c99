// Drawing into memory bitmaps, as the post-processor rasterises glyphs: a 1-bit DIB section
// with white at index 0, text, paths and fills, and the font metrics it asks for.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <vector>

#include <windows.h>

#include "platform/testing/Faults.h"

namespace {

// A DIB section of the glyph rasteriser's form: bottom-up, 1 bit, index 0 white, 1 black.
struct GlyphDib {
    // The header and its two colours lie together as BITMAPINFO expects them. BITMAPINFO itself
    // declares room for one colour only, hence the own struct and the casts.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[2];
    } info;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    // Points into memory that belongs to the DIB section and goes away with the bitmap. Its first
    // row is the bottom row of the picture.
    BYTE* bits = nullptr;
    LONG width, height;

    GlyphDib(LONG w, LONG h) : width(w), height(h) {
        // The positive height makes the bitmap bottom-up. For 40 x 40 the image size is ((40 + 31)
        // / 32) * 4 * 40 = 320 bytes.
        info = {{sizeof(BITMAPINFOHEADER), w, h, 1, 1, BI_RGB, DWORD(((w + 31) / 32) * 4 * h), 0, 0,
                 0, 0},
                {{255, 255, 255, 0}, {0, 0, 0, 0}}};
        dc = CreateCompatibleDC(nullptr);
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &p,
                                  nullptr, 0);
        bits = static_cast<BYTE*>(p);
        // The DC's default bitmap is kept so that the destructor can put it back.
        old = SelectObject(dc, bitmap);
    }
    ~GlyphDib() {
        // The order matters: the bitmap is taken out of the DC first, since a selected bitmap
        // cannot be deleted.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Bytes in a row, rounded up to a multiple of 32 bits: a width of 40 or 48 gives 8, a width of
    // 32 gives 4.
    LONG stride() const { return ((width + 31) / 32) * 4; }
    // Rows top first, read back through GetDIBits as the rasteriser does.
    std::vector<BYTE> rows() {
        std::vector<BYTE> out(size_t(stride()) * height);
        // The return value is the number of scan lines copied, so anything but the full height is
        // a failure.
        EXPECT_EQ(GetDIBits(dc, bitmap, 0, UINT(height), out.data(),
                            reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
                  height);
        std::vector<BYTE> top(out.size());
        // Turns the bottom-up rows over: row 0 of the result is row height - 1 of what was read.
        for (LONG y = 0; y < height; ++y)
            std::memcpy(&top[size_t(y) * stride()], &out[size_t(height - 1 - y) * stride()],
                        size_t(stride()));
        return top;
    }
    // Counts the pixels with index 1, the black ones, in a fresh read-back. The leftmost pixel of
    // a byte is its highest bit: x = 10 is in byte 1, shifted down by 7 - 2 = 5. The tests' own
    // pixel lookups use the same arithmetic.
    int ink() {
        int n = 0;
        std::vector<BYTE> r = rows();
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x)
                n += (r[size_t(y) * stride() + x / 8] >> (7 - x % 8)) & 1;
        return n;
    }
};

// The height is negated to ask for an em height in pixels rather than a cell height. The
// escapement is in tenths of a degree, counterclockwise, and is passed as the orientation too, so
// the letters turn with their baseline.
HFONT arial(int height, int escapement = 0) {
    return CreateFontW(-height, 0, escapement, escapement, FW_NORMAL, 0, 0, 0, ANSI_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, 0, L"Arial");
}

}  // namespace

TEST(MemoryDc, BlacknessClearsToIndexZeroAndTextInks) {
    GlyphDib dib(40, 40);
    ASSERT_NE(dib.bitmap, nullptr);
    // Every pixel starts as ink, so the count of zero below can only come from the PatBlt.
    std::memset(dib.bits, 0xFF, size_t(dib.stride()) * dib.height);
    // BLACKNESS writes zero bits, and index 0 is white in this colour table. The tests use it as
    // their way to clear the page.
    ASSERT_TRUE(PatBlt(dib.dc, 0, 0, 40, 40, BLACKNESS));
    EXPECT_EQ(dib.ink(), 0) << "every bit is index 0, white";

    HFONT f = arial(32);
    HGDIOBJ old = SelectObject(dib.dc, f);
    ASSERT_TRUE(TextOutW(dib.dc, 4, 2, L"I", 1));
    std::vector<BYTE> rows = dib.rows();
    // The stem of an I: ink in the middle rows near the left, none at the right edge.
    int stem = 0, right = 0;
    // Twenty rows are scanned, so more than 40 inked pixels means over two per row on average.
    for (LONG y = 8; y < 28; ++y) {
        for (LONG x = 0; x < 16; ++x)
            stem += (rows[size_t(y) * dib.stride() + x / 8] >> (7 - x % 8)) & 1;
        // Bit 0 of byte 4 is pixel 4 * 8 + 7 = 39, the last column.
        right += rows[size_t(y) * dib.stride() + 4] & 1;
    }
    EXPECT_GT(stem, 40);
    EXPECT_EQ(right, 0);
    SelectObject(dib.dc, old);
    DeleteObject(f);
}

TEST(MemoryDc, GlyphIndexAndDoubleByteTextDrawTheSameGlyph) {
    GlyphDib byChar(40, 40), byIndex(40, 40);
    HFONT f = arial(30);
    SelectObject(byChar.dc, f);
    SelectObject(byIndex.dc, f);
    PatBlt(byChar.dc, 0, 0, 40, 40, BLACKNESS);
    PatBlt(byIndex.dc, 0, 0, 40, 40, BLACKNESS);
    ASSERT_TRUE(TextOutW(byChar.dc, 3, 3, L"g", 1));
    // The glyph index of 'g' in the face the engine uses for Arial, asked of FreeType.
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                          0, &face),
              0);
    // The index is taken while the face is still open; the face is then closed before the library.
    WORD index = static_cast<WORD>(FT_Get_Char_Index(face, 'g'));
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    ASSERT_NE(index, 0);
    // The character whose code is the index, drawn first with the same font, leaves its glyph
    // in the font's slots by code: a glyph index finds its own glyph all the same.
    const wchar_t sameNumber = static_cast<wchar_t>(index);
    // If the two numbers were equal, the priming text would draw the g itself and prove nothing.
    ASSERT_NE(sameNumber, L'g');
    ASSERT_TRUE(TextOutW(byIndex.dc, 3, 3, &sameNumber, 1));
    // Wipes the priming glyph from the page, while the same font stays selected for the next call.
    PatBlt(byIndex.dc, 0, 0, 40, 40, BLACKNESS);
    INT advance = 0;
    // With ETO_GLYPH_INDEX the string is an array of 16-bit glyph indices, even in the A function,
    // and the count of 1 means one glyph. The zero advance would only place a following glyph, so
    // this one still starts at (3, 3).
    ASSERT_TRUE(ExtTextOutA(byIndex.dc, 3, 3, ETO_GLYPH_INDEX, nullptr,
                            reinterpret_cast<LPCSTR>(&index), 1, &advance));
    // Two blank pages would also compare equal, so ink is asked for first.
    EXPECT_GT(byChar.ink(), 20);
    EXPECT_EQ(byChar.rows(), byIndex.rows());
    DeleteObject(f);
}

TEST(MemoryDc, TextPathsAreRecordedAndFilled) {
    GlyphDib dib(48, 48);
    HFONT f = arial(40);
    SelectObject(dib.dc, f);
    PatBlt(dib.dc, 0, 0, 48, 48, BLACKNESS);
    SetBkMode(dib.dc, TRANSPARENT);  // no background box in the path
    ASSERT_TRUE(BeginPath(dib.dc));
    ASSERT_TRUE(TextOutW(dib.dc, 2, 0, L"O", 1));
    ASSERT_TRUE(EndPath(dib.dc));
    // A size of zero asks only for the number of points, which then sizes both arrays for the
    // second call.
    int n = GetPath(dib.dc, nullptr, nullptr, 0);
    EXPECT_GT(n, 4);
    std::vector<POINT> pts(static_cast<size_t>(n));
    std::vector<BYTE> types(static_cast<size_t>(n));
    ASSERT_EQ(GetPath(dib.dc, pts.data(), types.data(), n), n);
    int moves = 0;
    // PT_CLOSEFIGURE is a flag added to a point's type, so it is masked off before comparing.
    for (BYTE t : types)
        moves += (t & ~PT_CLOSEFIGURE) == PT_MOVETO;
    EXPECT_EQ(moves, 2) << "an O has an outer and an inner contour";

    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    SelectObject(dib.dc, black);
    SelectObject(dib.dc, pen);
    // Under WINDING a hole stays empty only if the inner contour runs against the outer one, so
    // the check of the hole also covers the direction of the contours.
    SetPolyFillMode(dib.dc, WINDING);
    ASSERT_TRUE(FillPath(dib.dc));
    std::vector<BYTE> rows = dib.rows();
    // The ring is inked, its hole is not.
    auto at = [&](LONG x, LONG y) {
        return (rows[size_t(y) * dib.stride() + x / 8] >> (7 - x % 8)) & 1;
    };
    // -1 stands for no ink found yet. The first inked row or column sets top or left once, and
    // each later one moves bottom or right on.
    LONG top = -1, bottom = -1, left = -1, right = -1;
    for (LONG y = 0; y < 48; ++y)
        for (LONG x = 0; x < 48; ++x)
            if (at(x, y)) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
    ASSERT_GE(top, 0);
    // Halfway down the O the row crosses both sides of the ring, so the middle between its
    // outermost inked pixels falls in the hole.
    LONG midY = (top + bottom) / 2;
    for (LONG x = 0; x < 48; ++x)
        if (at(x, midY)) {
            if (left < 0)
                left = x;
            right = x;
        }
    ASSERT_GE(left, 0);
    EXPECT_EQ(at((left + right) / 2, midY), 0) << "the hole of the O";
    EXPECT_FALSE(FillPath(dib.dc)) << "the path was used up";
    DeleteObject(black);
    DeleteObject(pen);
    DeleteObject(f);
}

TEST(MemoryDc, OutlineDataDrawsWithMoveLineAndBezier) {
    GlyphDib dib(32, 32);
    PatBlt(dib.dc, 0, 0, 32, 32, BLACKNESS);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
    SelectObject(dib.dc, pen);
    SelectObject(dib.dc, brush);
    ASSERT_TRUE(BeginPath(dib.dc));
    MoveToEx(dib.dc, 4, 4, nullptr);
    LineTo(dib.dc, 28, 4);
    // The curve starts at the current position (28, 4), so only two control points and the end
    // point are given.
    POINT curve[3] = {{28, 20}, {20, 28}, {4, 28}};
    PolyBezierTo(dib.dc, curve, 3);
    ASSERT_TRUE(EndPath(dib.dc));
    // The figure was left open at (4, 28). Painting closes it with a straight line back to (4, 4),
    // which gives the shape its left side.
    ASSERT_TRUE(StrokeAndFillPath(dib.dc));
    std::vector<BYTE> rows = dib.rows();
    auto at = [&](LONG x, LONG y) {
        return (rows[size_t(y) * dib.stride() + x / 8] >> (7 - x % 8)) & 1;
    };
    EXPECT_EQ(at(10, 10), 1);
    EXPECT_EQ(at(4, 4), 1) << "the stroke covers the corner";
    EXPECT_EQ(at(30, 30), 0);
    EXPECT_EQ(at(1, 1), 0);
    DeleteObject(pen);
    DeleteObject(brush);
}

// A bracket after a painted one is built in the DC's kept path: it holds its own figure only,
// and the shape it fills is its own.
TEST(MemoryDc, APathAfterAPaintedOneHoldsOnlyItsOwnFigures) {
    GlyphDib dib(32, 32);
    PatBlt(dib.dc, 0, 0, 32, 32, BLACKNESS);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
    SelectObject(dib.dc, brush);
    SelectObject(dib.dc, GetStockObject(NULL_PEN));
    ASSERT_TRUE(BeginPath(dib.dc));
    // Each round adds a closed figure of four points, one from the move and three from the curve;
    // CloseFigure only flags the last. The first bracket thus holds 12 points.
    for (int x : {2, 12, 22}) {
        MoveToEx(dib.dc, x, 2, nullptr);
        POINT curve[3] = {{x + 8, 2}, {x + 8, 10}, {x, 10}};
        PolyBezierTo(dib.dc, curve, 3);
        CloseFigure(dib.dc);
    }
    ASSERT_TRUE(EndPath(dib.dc));
    ASSERT_TRUE(FillPath(dib.dc));
    PatBlt(dib.dc, 0, 0, 32, 32, BLACKNESS);

    ASSERT_TRUE(BeginPath(dib.dc));
    MoveToEx(dib.dc, 4, 20, nullptr);
    LineTo(dib.dc, 28, 20);
    LineTo(dib.dc, 28, 30);
    ASSERT_TRUE(EndPath(dib.dc));
    POINT pts[8];
    BYTE types[8];
    // Points left from the first bracket would not fit in the eight slots, and GetPath would then
    // return -1 instead of 3.
    ASSERT_EQ(GetPath(dib.dc, pts, types, 8), 3) << "only the second bracket's points";
    EXPECT_EQ(types[0], PT_MOVETO);
    EXPECT_EQ(pts[0].x, 4);
    EXPECT_EQ(pts[2].y, 30);
    ASSERT_TRUE(FillPath(dib.dc));
    std::vector<BYTE> rows = dib.rows();
    auto at = [&](LONG x, LONG y) {
        return (rows[size_t(y) * dib.stride() + x / 8] >> (7 - x % 8)) & 1;
    };
    // The open figure is closed for the fill. At x = 26 the slanted side is at about y = 29, so y
    // = 22 lies inside.
    EXPECT_EQ(at(26, 22), 1) << "inside the triangle";
    // The first figure's curve reaches x = 8 at y = 6, so this pixel would be inked if that figure
    // were filled again.
    EXPECT_EQ(at(6, 6), 0) << "the first bracket's curves are gone";
    EXPECT_FALSE(FillPath(dib.dc)) << "the path was used up";
    DeleteObject(brush);
}

TEST(MemoryDc, FontMetricsComeFromTheFace) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT f = arial(2048 / 16);  // 128 pixels: one pixel for 16 font units
    SelectObject(dc, f);
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    // Liberation Sans, metric-compatible with the face it stands for: ascent 1854, descent 434.
    EXPECT_EQ(tm.tmAscent, 116);
    EXPECT_EQ(tm.tmDescent, 27);
    EXPECT_EQ(tm.tmHeight, 143);
    EXPECT_EQ(tm.tmInternalLeading, 15);
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_TRUETYPE, TMPF_TRUETYPE);
    // Without a buffer the call returns the size needed. It exceeds the structure because the name
    // strings follow it.
    UINT size = GetOutlineTextMetricsA(dc, 0, nullptr);
    ASSERT_GT(size, sizeof(OUTLINETEXTMETRICA));
    std::vector<BYTE> buf(size);
    auto* otm = reinterpret_cast<OUTLINETEXTMETRICA*>(buf.data());
    // A buffer one byte too short is refused outright with 0.
    EXPECT_EQ(GetOutlineTextMetricsA(dc, size - 1, otm), 0u);
    ASSERT_EQ(GetOutlineTextMetricsA(dc, size, otm), size);
    EXPECT_EQ(otm->otmEMSquare, 2048u);
    // In this structure otmpFamilyName holds a byte offset from the start of the buffer, not a
    // pointer, so it is added to the base.
    EXPECT_STREQ(
        reinterpret_cast<const char*>(buf.data() + reinterpret_cast<size_t>(otm->otmpFamilyName)),
        "Arial");
    EXPECT_GT(otm->otmrcFontBox.right, otm->otmrcFontBox.left);
    EXPECT_NE(otm->otmPanoseNumber.bWeight, 0);
    SIZE one, two;
    ASSERT_TRUE(GetTextExtentPoint32W(dc, L"i", 1, &one));
    ASSERT_TRUE(GetTextExtentPoint32W(dc, L"ii", 2, &two));
    EXPECT_EQ(two.cy, 143);
    // The advance is a whole number of pixels per glyph, so two letters are exactly twice as wide
    // as one.
    EXPECT_EQ(two.cx, 2 * one.cx);
    EXPECT_NEAR(one.cx, 455 / 16.0, 1.0) << "an advance of 455 font units";
    DeleteDC(dc);
    DeleteObject(f);
}

TEST(MemoryDc, RotatedTextRunsUpwards) {
    GlyphDib dib(64, 64);
    PatBlt(dib.dc, 0, 0, 64, 64, BLACKNESS);
    // 900 tenths of a degree is a quarter turn counterclockwise.
    HFONT f = arial(20, 900);
    SelectObject(dib.dc, f);
    SetBkMode(dib.dc, TRANSPARENT);
    // The run starts at y = 60, near the bottom, so ink above row 32 appears only if the later
    // letters climb.
    ASSERT_TRUE(TextOutW(dib.dc, 10, 60, L"HHH", 3));
    std::vector<BYTE> rows = dib.rows();
    auto at = [&](LONG x, LONG y) {
        return (rows[size_t(y) * dib.stride() + x / 8] >> (7 - x % 8)) & 1;
    };
    int top = 0, bottom = 0;
    for (LONG x = 0; x < 64; ++x) {
        for (LONG y = 0; y < 32; ++y)
            top += at(x, y);
        for (LONG y = 32; y < 64; ++y)
            bottom += at(x, y);
    }
    EXPECT_GT(top, 20) << "the run goes up the page";
    EXPECT_GT(bottom, 20);
    DeleteObject(f);
}

TEST(MemoryDc, BlitsTurnsAndBlends) {
    HDC src = CreateCompatibleDC(nullptr);
    HBITMAP sbm = CreateBitmap(4, 2, 1, 24, nullptr);
    SelectObject(src, sbm);
    // A 4 x 2 image: red left half, blue right half.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            SetPixel(src, x, y, x < 2 ? RGB(255, 0, 0) : RGB(0, 0, 255));
    HDC dst = CreateCompatibleDC(nullptr);
    HBITMAP dbm = CreateBitmap(8, 8, 1, 24, nullptr);
    SelectObject(dst, dbm);
    PatBlt(dst, 0, 0, 8, 8, WHITENESS);
    // Turned a quarter: the image's top edge runs down the destination's column 5.
    POINT corners[3] = {{5, 0}, {5, 4}, {3, 0}};
    ASSERT_TRUE(PlgBlt(dst, corners, src, 0, 0, 4, 2, nullptr, 0, 0));
    // The image's x axis runs down and its y axis runs left, so its two rows land in columns 4 and
    // 3. Column 4 is the image's top row, red at its start and blue at its end; column 6 is
    // outside and keeps the white.
    EXPECT_EQ(GetPixel(dst, 4, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dst, 4, 3), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dst, 6, 0), RGB(255, 255, 255));

    PatBlt(dst, 0, 0, 8, 8, WHITENESS);
    ASSERT_TRUE(BitBlt(dst, 1, 1, 4, 2, src, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(dst, 1, 1), RGB(255, 0, 0));
    // Destination (4, 2) is source (3, 1), the last pixel of the image; (5, 2) is the first one
    // past it.
    EXPECT_EQ(GetPixel(dst, 4, 2), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dst, 5, 2), RGB(255, 255, 255));
    // The same image is still there from the copy, so XOR cancels it to zero.
    ASSERT_TRUE(BitBlt(dst, 1, 1, 4, 2, src, 0, 0, SRCINVERT));
    EXPECT_EQ(GetPixel(dst, 1, 1), RGB(0, 0, 0)) << "red XOR red";

    // The last field is 0, so the source carries no alpha of its own and the constant 128 applies
    // to every pixel. Red over white keeps red at 255, while green and blue become 255 * 127 / 255
    // = 127.
    BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
    PatBlt(dst, 0, 0, 8, 8, WHITENESS);
    ASSERT_TRUE(AlphaBlend(dst, 0, 0, 4, 2, src, 0, 0, 4, 2, half));
    EXPECT_EQ(GetPixel(dst, 0, 0), RGB(255, 127, 127));

    // Rows 4 and 5 are still white, as the blend touched only rows 0 and 1.
    ASSERT_TRUE(TransparentBlt(dst, 0, 4, 4, 2, src, 0, 0, 4, 2, RGB(255, 0, 0)));
    EXPECT_EQ(GetPixel(dst, 0, 4), RGB(255, 255, 255)) << "the key colour is left out";
    EXPECT_EQ(GetPixel(dst, 3, 4), RGB(0, 0, 255));
    // The DCs go first, so the bitmaps are no longer selected when they are deleted.
    DeleteDC(src);
    DeleteDC(dst);
    DeleteObject(sbm);
    DeleteObject(dbm);
}

TEST(MemoryDc, RestoreDcBringsBackASavedState) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SetTextColor(dc, RGB(1, 2, 3));
    int first = SaveDC(dc);
    EXPECT_EQ(first, 1);
    SelectObject(dc, red);
    SetTextColor(dc, RGB(9, 9, 9));
    SetBkMode(dc, TRANSPARENT);
    IntersectClipRect(dc, 0, 0, 5, 5);
    EXPECT_EQ(SaveDC(dc), 2);
    SetTextColor(dc, RGB(7, 7, 7));
    // A negative number counts back from the newest level: -1 is level 2, saved with the colour
    // (9, 9, 9).
    ASSERT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetTextColor(dc), RGB(9, 9, 9));
    // A positive number names the level itself. Level 1 was saved before the red brush, the
    // transparent mode and the clip were set, so all of them are undone.
    ASSERT_TRUE(RestoreDC(dc, first));
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    RECT box;
    GetClipBox(dc, &box);
    EXPECT_EQ(box.right, 1) << "no clip: the whole 1 x 1 default bitmap";
    EXPECT_FALSE(RestoreDC(dc, 1)) << "that level was used up";
    DeleteDC(dc);
    DeleteObject(red);
}

TEST(MemoryDc, UpsideDownTextRunsLeftwards) {
    // Its advances are negative.
    GlyphDib dib(64, 32);
    PatBlt(dib.dc, 0, 0, 64, 32, BLACKNESS);
    HFONT f = arial(20, 1800);
    SelectObject(dib.dc, f);
    SetBkMode(dib.dc, TRANSPARENT);
    // Only four columns lie to the right of x = 60, so ink in the left half needs the run to go
    // leftwards.
    ASSERT_TRUE(TextOutW(dib.dc, 60, 30, L"HHH", 3));
    std::vector<BYTE> rows = dib.rows();
    int left = 0, right = 0;
    for (LONG y = 0; y < 32; ++y)
        for (LONG x = 0; x < 64; ++x) {
            const int ink = (rows[size_t(y) * dib.stride() + x / 8] >> (7 - x % 8)) & 1;
            (x < 32 ? left : right) += ink;
        }
    EXPECT_GT(left, 20) << "the run goes to the left of its start";
    EXPECT_GT(right, 20);
    DeleteObject(f);
}

TEST(MemoryDc, OpaqueTextInAPathRecordsItsBackgroundBoxFirst) {
    GlyphDib dib(48, 48);
    HFONT f = arial(40);
    SelectObject(dib.dc, f);
    // The background mode is left at its default, OPAQUE, which is what puts the box into the
    // path.
    ASSERT_TRUE(BeginPath(dib.dc));
    ASSERT_TRUE(TextOutW(dib.dc, 2, 0, L"O", 1));
    ASSERT_TRUE(EndPath(dib.dc));
    const int n = GetPath(dib.dc, nullptr, nullptr, 0);
    ASSERT_GT(n, 4);
    std::vector<POINT> pts(static_cast<size_t>(n));
    std::vector<BYTE> types(static_cast<size_t>(n));
    ASSERT_EQ(GetPath(dib.dc, pts.data(), types.data(), n), n);
    EXPECT_EQ(types[0], PT_MOVETO);
    // The box takes points 0 to 3, a move and three lines, the last one closing it, so the glyph
    // begins at point 4.
    EXPECT_EQ(types[3], PT_LINETO | PT_CLOSEFIGURE) << "a closed box of four points";
    // The box starts at the text's own origin, goes right along the top edge and then down.
    EXPECT_EQ(pts[0].x, 2);
    EXPECT_EQ(pts[0].y, 0);
    EXPECT_EQ(pts[1].y, 0);
    EXPECT_EQ(pts[2].x, pts[1].x);
    EXPECT_GT(pts[2].y, 30) << "the box spans the line's height";
    EXPECT_EQ(types[4] & ~PT_CLOSEFIGURE, PT_MOVETO) << "the glyph's outline follows";
    AbortPath(dib.dc);
    DeleteObject(f);
}

TEST(MemoryDc, ACompatibleDcCanBeRefused) {
    // The fault is used up by the next call of that name, so the second call goes through.
    platform::faults::arm("CreateCompatibleDC");
    EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_NE(dc, nullptr) << "only the armed call fails";
    DeleteDC(dc);
    // Leaves no fault armed for the tests that run after this one.
    platform::faults::disarmAll();
}
