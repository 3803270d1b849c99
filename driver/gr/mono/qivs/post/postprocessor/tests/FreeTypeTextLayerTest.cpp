// The FreeType text layer: font creation refusals, bitmaps and their bits, the path bracket,
// text drawn into bitmaps (pixel for pixel FreeType's own rendering) and into outlines, and
// the metrics.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/ftgdi.h"
#include "platform/testing/TempRoot.h"

namespace {

using platform::testing::TempRoot;

// Checks the text layer against FreeType itself: tests create a font, select it and a one bit
// bitmap into a drawing context, draw, and compare pixels, path points or measurements with what
// FreeType gives for the face. Text goes into the selected bitmap and, while a path bracket is
// open, into the path as well. Selecting hands an object over and returns the one it replaces,
// which the test then deletes. A font's height is given negative, as its em size in pixels, and
// FreeType's distances are in 1/64 pixel. The expectations depend on the fonts installed on the
// machine.
FTGDIFONT* makeFont(int height, const wchar_t* face, int orientation = 0, int weight = 400,
                    DWORD italic = 0) {
    return FTGDI_CreateFontW(height, 0, 0, orientation, weight, italic, 0, 0, 0, 0, 0, 0, 0, face);
}

// The fields not named here stay zero. A negative height means rows stored from the top down, the
// one direction the layer accepts.
BITMAPINFOHEADER headerOf(LONG width, LONG height, WORD bitCount = 1) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(h);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bitCount;
    return h;
}

bool pixel(const BYTE* bits, int width, int x, int y) {
    // Rows are padded to 32 bits: a width of 150 takes 20 bytes. The highest bit is the leftmost
    // pixel, so x = 9 is bit 0x40 of the second byte.
    const int stride = (width + 31) / 32 * 4;
    return bits[y * stride + x / 8] & (0x80 >> (x % 8));
}

class TextLayer : public ::testing::Test {
  protected:
    void SetUp() override {
        dc_ = FTGDI_CreateCompatibleDC(nullptr);
        ASSERT_NE(dc_, nullptr);
    }
    void TearDown() override { delete dc_; }

    // Selects a new bitmap of the size into the drawing context; the old one is destroyed.
    BYTE* selectBitmap(int width, int rows) {
        // The pointer returned at the end leads into the bitmap itself, so it must not be used
        // after the next call has replaced that bitmap.
        const BITMAPINFOHEADER h = headerOf(width, -rows);
        void* bits = nullptr;
        FTGDIBITMAP* bitmap = FTGDI_CreateDIBSection(&h, &bits, nullptr, 0);
        EXPECT_NE(bitmap, nullptr);
        delete FTGDI_SelectObject(dc_, bitmap);
        return static_cast<BYTE*>(bits);
    }
    void selectFont(FTGDIFONT* font) {
        // A failed assertion here leaves only this helper; the calling test goes on with the font
        // it had before.
        ASSERT_NE(font, nullptr);
        delete FTGDI_SelectObject(dc_, font);
    }

    TempRoot root_;
    // Null until SetUp has run, so TearDown may delete it even when the context could not be made.
    FTGDIDC* dc_ = nullptr;
};

TEST_F(TextLayer, CreateFontRefusesBadArguments) {
    struct Case {
        int height;
        const wchar_t* face;
        bool made;
    };
    // Only a negative height with a known face works: 0 and 40 are refused for a face that -40
    // accepts, and an unknown name gets no substitute.
    const Case cases[] = {
        {0, L"Arial", false},  {40, L"Arial", false},    {-40, nullptr, false},
        {-40, L"Arial", true}, {-40, L"No Such", false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<FTGDIFONT> font(makeFont(c.height, c.face));
        EXPECT_EQ(font != nullptr, c.made)
            << "height " << c.height << " face " << (c.face ? "given" : "null");
        if (font && c.made) {
            EXPECT_EQ(font->kind, FTGDI_OBJ_FONT);
            // The height -40 has to arrive as 40 pixels per em, not as a cell height.
            EXPECT_EQ(font->context->face->size->metrics.y_ppem, 40);
        }
    }
}

TEST_F(TextLayer, WeightAndItalicChooseTheStyledFaceOrSynthesiseIt) {
    struct Case {
        const wchar_t* face;
        int weight;
        DWORD italic;
        const char* style;
        int32_t strength;
        FT_Fixed shearXy;
    };
    // Where a styled face is installed it is used as it is, with no strength or shear. The last
    // three cases have only the regular face, so weight and slant are put on by calculation.
    const Case cases[] = {
        {L"Arial", 700, 0, "Bold", 0, 0},
        {L"Arial", 400, 1, "Italic", 0, 0},
        {L"Arial Bold", 400, 1, "Bold Italic", 0, 0},
        {L"Courier New", 700, 1, "Bold Italic", 0, 0},
        {L"IPAGothic", 700, 0, "Regular", 121, 0},
        {L"IPAGothic", 400, 1, "Regular", 0, 21336},
        {L"IPAGothic", 300, 1, "Regular", -40, 21336},
    };
    for (const Case& c : cases) {
        // The strengths belong to this size of 100 pixels: 121 is 121/64, nearly 1.9 pixels, and
        // the weight 300 gives a negative one.
        std::unique_ptr<FTGDIFONT> font(makeFont(-100, c.face, 0, c.weight, c.italic));
        const std::string what = "weight " + std::to_string(c.weight) + " italic " +
                                 std::to_string(c.italic) + " style " + c.style;
        ASSERT_NE(font, nullptr) << what;
        EXPECT_STREQ(font->context->face->style_name, c.style) << what;
        EXPECT_EQ(font->context->strength, c.strength) << what;
        // The shear is a 16.16 fixed value: 21336 / 65536 is a slant of about 0.33 pixel sideways
        // for each pixel of height.
        EXPECT_EQ(font->context->shear.xy, c.shearXy) << what;
    }
}

TEST_F(TextLayer, DibSectionsAreOneBitTopDownWith32BitRows) {
    struct Case {
        LONG width, height;
        WORD bitCount;
        DWORD image;
    };
    // The image size is the padded row times the rows: width 1 still takes 4 bytes, so three rows
    // give 12, and width 33 takes 8. The 24 bit request still yields one bit, and zero rows yield
    // a bitmap without data.
    const Case cases[] = {{1, -3, 1, 12}, {13, -2, 1, 8}, {33, -1, 24, 8}, {64, 0, 1, 0}};
    for (const Case& c : cases) {
        const BITMAPINFOHEADER h = headerOf(c.width, c.height, c.bitCount);
        void* bits = nullptr;
        std::unique_ptr<FTGDIBITMAP> bitmap(FTGDI_CreateDIBSection(&h, &bits, nullptr, 0));
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
        ASSERT_NE(bitmap, nullptr) << what;
        // The caller's pointer and the bitmap's own are the same memory, so writing through either
        // changes the picture.
        EXPECT_EQ(bits, bitmap->bits) << what;
        const BITMAPINFOHEADER& got = bitmap->header->bmiHeader;
        EXPECT_EQ(got.biBitCount, 1) << what;
        EXPECT_EQ(got.biPlanes, 1) << what;
        EXPECT_EQ(got.biSizeImage, c.image) << what;
        for (DWORD i = 0; i < c.image; ++i)
            EXPECT_EQ(bitmap->bits[i], 0) << what << " byte " << i;
    }
    void* bits = nullptr;
    // Rows from the bottom up, a negative width and a missing header are each refused with null.
    const BITMAPINFOHEADER up = headerOf(8, 3);
    EXPECT_EQ(FTGDI_CreateDIBSection(&up, &bits, nullptr, 0), nullptr);
    const BITMAPINFOHEADER negative = headerOf(-8, -3);
    EXPECT_EQ(FTGDI_CreateDIBSection(&negative, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(FTGDI_CreateDIBSection(nullptr, &bits, nullptr, 0), nullptr);
}

TEST_F(TextLayer, NewContextHasNothingToDrawInto) {
    selectFont(makeFont(-30, L"Arial"));
    // A font alone is not enough: with neither a bitmap nor an open path the call reports failure.
    EXPECT_EQ(FTGDI_TextOutW(dc_, 0, 0, L"A", 1), 0);
    EXPECT_EQ(FTGDI_SelectObject(dc_, nullptr), nullptr);
    // A path is not something a context can have selected. It lives on the stack here, so the
    // context must not keep it.
    FTGDIPATH path;
    EXPECT_EQ(FTGDI_SelectObject(dc_, &path), nullptr);
}

TEST_F(TextLayer, PathBracketStates) {
    EXPECT_EQ(FTGDI_EndPath(dc_), 0);
    ASSERT_EQ(FTGDI_BeginPath(dc_), 1);
    FTGDIPATH* first = dc_->openPath;
    // A second begin fails and leaves the open path untouched instead of starting afresh.
    EXPECT_EQ(FTGDI_BeginPath(dc_), 0);
    EXPECT_EQ(dc_->openPath, first);
    EXPECT_EQ(FTGDI_EndPath(dc_), 1);
    // Ending moves the same path object from open to current, so a pointer taken while it was open
    // stays good.
    EXPECT_EQ(dc_->currentPath, first);
    EXPECT_EQ(dc_->openPath, nullptr);
    EXPECT_EQ(FTGDI_EndPath(dc_), 0);
}

TEST(TextLayerPath, GetPathTruncatesTowardZeroAndChecksCapacity) {
    FTGDIPATH path;
    // The values tell truncation from rounding down: -1.75 becomes -1 and -0.5 becomes 0, where
    // rounding down would give -2 and -1.
    FTGDI_PathAddPoint(&path, -1.75, 2.5, PT_MOVETO);
    FTGDI_PathAddPoint(&path, 3.99, -0.5, PT_LINETO);
    POINT pts[2];
    BYTE types[2];
    // A capacity of 0 asks only for the number of points, and then both arrays may be null.
    EXPECT_EQ(FTGDI_GetPath(&path, nullptr, nullptr, 0), 2);
    // Too little room fails as a whole with -1; the caller doesn't get the part that would fit.
    EXPECT_EQ(FTGDI_GetPath(&path, pts, types, 1), -1);
    EXPECT_EQ(FTGDI_GetPath(&path, nullptr, types, 2), -1);
    ASSERT_EQ(FTGDI_GetPath(&path, pts, types, 2), 2);
    EXPECT_EQ(pts[0].x, -1);
    EXPECT_EQ(pts[0].y, 2);
    EXPECT_EQ(pts[1].x, 3);
    EXPECT_EQ(pts[1].y, 0);
    EXPECT_EQ(types[0], PT_MOVETO);
    EXPECT_EQ(types[1], PT_LINETO);
    FTGDIPOINTD d[2];
    ASSERT_EQ(FTGDI_GetPathDouble(&path, d, types, 2), 2);
    // The double form hands out the stored coordinates without truncating them.
    EXPECT_DOUBLE_EQ(d[0].x, -1.75);
    EXPECT_DOUBLE_EQ(d[1].y, -0.5);
}

// FreeType's own monochrome rendering of a string, placed as the layer places it: the cell's
// top-left corner at (x, y), the baseline the face's ascent below it.
std::vector<BYTE> freetypeRendering(const char* file, int ppem, const std::wstring& text, int x,
                                    int y, int width, int rows) {
    // Starts all zero, with the same padded rows as the layer's bitmaps, so both can be read with
    // pixel().
    std::vector<BYTE> out(size_t((width + 31) / 32 * 4) * rows);
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    // Checks in here can't be fatal ones, because those need a function without a return value.
    EXPECT_EQ(FT_Init_FreeType(&lib), 0);
    EXPECT_EQ(FT_New_Face(lib, file, 0, &face), 0);
    EXPECT_EQ(FT_Set_Pixel_Sizes(face, ppem, 0), 0);
    // The division drops the fraction, so the baseline falls on a whole pixel.
    const int ascent = face->ascender * ppem / face->units_per_EM;
    int penX = x * 64;
    for (wchar_t c : text) {
        // Embedded bitmaps are left out so that the outline is rendered at each size. The layer's
        // pixels match only under the same load flags.
        EXPECT_EQ(FT_Load_Char(face, c, FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH),
                  0);
        EXPECT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO), 0);
        const FT_Bitmap& b = face->glyph->bitmap;
        // The pen keeps its 1/64 fractions from glyph to glyph, and only the placing cuts them
        // off. The shift rounds down, also for a pen left of the bitmap.
        const int left = (penX >> 6) + face->glyph->bitmap_left;
        // FreeType counts bitmap_top upwards from the baseline while the rows count downwards,
        // hence the subtraction.
        const int top = y + ascent - face->glyph->bitmap_top;
        for (unsigned j = 0; j < b.rows; ++j)
            for (unsigned i = 0; i < b.width; ++i) {
                const int px = left + int(i), py = top + int(j);
                // Pixels outside the target are dropped one by one, so a glyph that is partly
                // outside still shows its inner part.
                if ((b.buffer[j * b.pitch + i / 8] & (0x80 >> (i % 8))) && px >= 0 && px < width &&
                    py >= 0 && py < rows)
                    out[size_t(py) * ((width + 31) / 32 * 4) + px / 8] |= BYTE(0x80 >> (px % 8));
            }
        penX += int(face->glyph->metrics.horiAdvance);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return out;
}

TEST_F(TextLayer, BitmapTextIsFreeTypesOwnRenderingPixelForPixel) {
    struct Case {
        const wchar_t* face;
        const char* file;
        int ppem, x, y;
        std::wstring text;
    };
    const Case cases[] = {
        {L"Arial", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 40, 3, 2,
         L"Hag"},
        {L"Times New Roman", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
         23, 0, 0, L"Wy&q"},
        {L"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF",
         "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 32, 1, 4, L"\x65E5\x672C A"},
        // Partly outside on the left and at the top: only the inside pixels.
        {L"Arial", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 40, -9, -12,
         L"Mg"},
    };
    // The width is no multiple of 32, so each row ends in padding bits that the comparison doesn't
    // look at.
    const int width = 150, rows = 60;
    for (const Case& c : cases) {
        // A new bitmap for each case starts blank, so no text from the case before can count.
        BYTE* bits = selectBitmap(width, rows);
        selectFont(makeFont(-c.ppem, c.face));
        ASSERT_EQ(FTGDI_TextOutW(dc_, c.x, c.y, c.text.c_str(), int(c.text.size())), 1);
        const std::vector<BYTE> expected =
            freetypeRendering(c.file, c.ppem, c.text, c.x, c.y, width, rows);
        int ink = 0, wrong = 0;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < width; ++x) {
                const bool want = pixel(expected.data(), width, x, y);
                ink += want;
                wrong += want != pixel(bits, width, x, y);
            }
        // Guards against agreement between two empty pictures, which would pass the check below.
        EXPECT_GT(ink, 20) << c.file;
        EXPECT_EQ(wrong, 0) << c.file << " at " << c.ppem << " px";
    }
}

TEST_F(TextLayer, TextEndsAtCountOrNulAndGlyphsOutsideDrawNothing) {
    selectFont(makeFont(-20, L"Arial"));
    struct Case {
        const wchar_t* text;
        int count;
        int x, y;
        bool ink;
    };
    // Nothing to draw is still success: a zero count, a leading NUL that ends the text in spite of
    // the count 3, spaces, and glyphs beyond each of the four edges.
    const Case cases[] = {
        {L"A", 0, 2, 2, false},    {L"\0AB", 3, 2, 2, false}, {L"   ", 3, 2, 2, false},
        {L"A", 1, 200, 2, false},  {L"A", 1, -100, 2, false}, {L"A", 1, 2, 100, false},
        {L"A", 1, 2, -100, false}, {L"A", 1, 2, 2, true},
    };
    for (const Case& c : cases) {
        BYTE* bits = selectBitmap(40, 30);
        EXPECT_EQ(FTGDI_TextOutW(dc_, c.x, c.y, c.text, c.count), 1)
            << "count " << c.count << " at " << c.x << "," << c.y;
        bool any = false;
        // Rows of 40 pixels take two 32 bit words, so the bitmap is 4 * 2 * 30 = 240 bytes.
        for (int i = 0; i < 4 * 2 * 30; ++i)
            any = any || bits[i] != 0;
        EXPECT_EQ(any, c.ink) << "count " << c.count << " at " << c.x << "," << c.y;
    }
    // A negative count is an error, unlike zero.
    EXPECT_EQ(FTGDI_TextOutW(dc_, 0, 0, L"A", -1), 0);
}

TEST_F(TextLayer, OutlinesAreMovesLinesAndCubicsWithoutCloseFlags) {
    selectFont(makeFont(-50, L"Arial"));
    selectBitmap(200, 80);
    ASSERT_EQ(FTGDI_BeginPath(dc_), 1);
    // Spaces add nothing.
    EXPECT_EQ(FTGDI_FontTextOutToPath(dc_->font, 0, 0, L"  ", 2, dc_->openPath), 1);
    EXPECT_TRUE(dc_->openPath->points.empty());
    // Bitmap and path in one call: the result is the path's.
    ASSERT_EQ(FTGDI_TextOutW(dc_, 10, 5, L"oI", 2), 1);
    ASSERT_EQ(FTGDI_EndPath(dc_), 1);
    const FTGDIPATH& path = *dc_->currentPath;
    ASSERT_EQ(path.points.size(), path.types.size());
    ASSERT_FALSE(path.points.empty());
    bool anyInk = false;
    // A width of 200 needs seven 32 bit words, 28 bytes a row, for 80 rows. The open path hasn't
    // kept the text out of the bitmap.
    for (BYTE b : std::vector<BYTE>(dc_->bitmap->bits, dc_->bitmap->bits + 28 * 80))
        anyInk = anyInk || b;
    EXPECT_TRUE(anyInk);
    // Each figure: a move, then lines and runs of three Bezier points, ending on its start.
    int figures = 0, curves = 0;
    size_t start = 0;
    // No step in the loop head: each branch moves on by what it used, one point for a move or a
    // line and three for a curve.
    for (size_t i = 0; i < path.types.size();) {
        EXPECT_EQ(path.types[i] & PT_CLOSEFIGURE, 0) << "point " << i;
        if (path.types[i] == PT_MOVETO) {
            ++figures;
            start = i++;
            continue;
        }
        // Fails if the path doesn't begin with a move, since i and start are then both still 0.
        EXPECT_GT(i, start);
        if (path.types[i] == PT_LINETO) {
            ++i;
        } else {
            ASSERT_EQ(path.types[i], PT_BEZIERTO) << "point " << i;
            // Has to be fatal, because the next two checks read the types at i + 1 and i + 2.
            ASSERT_LE(i + 3, path.types.size());
            EXPECT_EQ(path.types[i + 1], PT_BEZIERTO);
            EXPECT_EQ(path.types[i + 2], PT_BEZIERTO);
            ++curves;
            i += 3;
        }
        if (i == path.types.size() || path.types[i] == PT_MOVETO) {
            // With no close flag, the last point has to lie on the figure's start for the outline
            // to be closed.
            EXPECT_DOUBLE_EQ(path.points[i - 1].x, path.points[start].x) << "figure " << figures;
            EXPECT_DOUBLE_EQ(path.points[i - 1].y, path.points[start].y) << "figure " << figures;
        }
    }
    EXPECT_EQ(figures, 3);  // o has two contours, I one
    EXPECT_GT(curves, 4);
    // The I is a rectangle right of the o, standing on the baseline ascent below y = 5.
    const FT_Face face = dc_->font->context->face;
    // The inner division is done in integers before the result becomes a double, which gives the
    // whole-pixel baseline the layer uses.
    const double baseline = 5 + (face->ascender * 50 / face->units_per_EM);
    double maxY = -1e9;
    for (const FTGDIPOINTD& p : path.points)
        maxY = std::max(maxY, p.y);
    // y grows downwards, so the largest y is the lowest point. The tolerance leaves room for the
    // round o, which may dip a little below the baseline.
    EXPECT_NEAR(maxY, baseline + 1, 1.5);
}

TEST_F(TextLayer, QuarterTurnRunsTextUpwards) {
    // The orientation is in tenths of a degree, so 900 is a quarter turn counterclockwise.
    std::unique_ptr<FTGDIFONT> font(makeFont(-40, L"Arial", 900));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->context->rotation.xx, 0);
    // The sine of 90 degrees is exactly 1.0 in 16.16 fixed form, and the cosine above is exactly
    // 0, so no rounding tilts the text.
    EXPECT_EQ(font->context->rotation.yx, 65536);
    FTGDIPATH one, two;
    ASSERT_EQ(FTGDI_FontTextOutToPath(font.get(), 50, 100, L"I", 1, &one), 1);
    ASSERT_EQ(FTGDI_FontTextOutToPath(font.get(), 50, 100, L"II", 2, &two), 1);
    // The second string's points are the first letter's followed by the second's, so point i of
    // the one pairs with point i of the other.
    ASSERT_EQ(two.points.size(), 2 * one.points.size());
    FT_Face face = font->context->face;
    ASSERT_EQ(FT_Load_Char(face, 'I', FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH), 0);
    const double advance = face->glyph->metrics.horiAdvance / 64.0;
    const double ascent = face->ascender * 40 / face->units_per_EM;
    for (size_t i = 0; i < one.points.size(); ++i) {
        const FTGDIPOINTD& a = one.points[i];
        const FTGDIPOINTD& b = two.points[one.points.size() + i];
        EXPECT_NEAR(b.x, a.x, 1.0 / 64) << "point " << i;
        // The turned advance runs up the page: the second letter has the same x and a smaller y.
        EXPECT_NEAR(b.y, a.y - advance, 1.0 / 32) << "point " << i;
        // The baseline lies ascent to the right of the reference point, the glyph left of it.
        EXPECT_LE(a.x, 50 + ascent + 1.0 / 64) << "point " << i;
        EXPECT_GE(a.x, 50 - 1.0) << "point " << i;
        EXPECT_LE(a.y, 100 + 1.0 / 64) << "point " << i;
    }
}

TEST_F(TextLayer, MetricsOfCharactersAndStrings) {
    std::unique_ptr<FTGDIFONT> font(makeFont(-40, L"Arial"));
    ASSERT_NE(font, nullptr);
    FT_Face face = font->context->face;
    FTGDIABC abc[3] = {};
    // A range whose end lies before its start succeeds and writes nothing; the array keeps its
    // zeros.
    EXPECT_EQ(FTGDI_GetCharABCWidthsFloat(font.get(), 5, 4, abc), 1);
    EXPECT_EQ(abc[0].b, 0.0);
    ASSERT_EQ(FTGDI_GetCharABCWidthsFloat(font.get(), 'A', 'C', abc), 1);
    double width = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(
            FT_Load_Char(face, 'A' + i, FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH),
            0);
        const double advance = face->glyph->metrics.horiAdvance / 64.0;
        // The space before, the black part and the space after add up to the advance with its
        // fractions kept.
        EXPECT_DOUBLE_EQ(abc[i].a + abc[i].b + abc[i].c, advance) << char('A' + i);
        EXPECT_GT(abc[i].b, 10) << char('A' + i);
        width += advance;
    }
    FTGDISIZE size{-1, -1};
    ASSERT_EQ(FTGDI_GetTextExtentPoint32W(font.get(), L"ABC", 3, &size), 1);
    // The fractions are summed first and cut off once at the end. Cutting each advance separately
    // could come out smaller.
    EXPECT_EQ(size.cx, int(width));
    // The descender is negative, so this adds the two parts, and it divides once for the sum.
    const int height = (face->ascender - face->descender) * 40 / face->units_per_EM;
    EXPECT_EQ(size.cy, height);
    // An empty string has no width but still the full line height.
    ASSERT_EQ(FTGDI_GetTextExtentPoint32W(font.get(), L"", 0, &size), 1);
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, height);
}

TEST_F(TextLayer, SyntheticBoldIsMeasuredAsItIsDrawn) {
    // No bold face for the gothic face: at 53 pixels the plain face is emboldened by one pixel.
    std::unique_ptr<FTGDIFONT> bold(makeFont(-53, L"IPAGothic", 0, 700));
    std::unique_ptr<FTGDIFONT> plain(makeFont(-53, L"IPAGothic"));
    ASSERT_NE(bold, nullptr);
    ASSERT_NE(plain, nullptr);
    // 64 units of 1/64 make one pixel. It follows the size: 121 at 100 pixels scales to 64.13 at
    // 53, kept as 64.
    ASSERT_EQ(bold->context->strength, 64);
    FTGDIABC b{}, p{};
    ASSERT_EQ(FTGDI_GetCharABCWidthsFloat(bold.get(), 'H', 'H', &b), 1);
    ASSERT_EQ(FTGDI_GetCharABCWidthsFloat(plain.get(), 'H', 'H', &p), 1);
    EXPECT_NEAR(b.b, p.b + 1, 0.05);
    // The advance grows by the same pixel as the black part, so text laid out from these widths
    // fits what is drawn.
    EXPECT_NEAR(b.a + b.b + b.c, p.a + p.b + p.c + 1, 1e-9);
}

}  // namespace
