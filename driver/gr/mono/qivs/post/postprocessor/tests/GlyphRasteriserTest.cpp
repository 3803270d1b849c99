// The glyph rasteriser: face choice, glyph box and origin of SetTTrValues, its fonts, and the
// bitmaps CreateTTrBitmap draws, checked against the engine's own drawing of the same font.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/putchbmp.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/GlyphFixture.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"
#include "platform/testing/Faults.h"
#include "platform/testing/Machine.h"

using glyph::FontSpec;
using glyph::Rows;

namespace {

// GetObjectW returns the number of bytes it stored, so the check proves that the whole structure
// was filled. For a null font it returns 0: the check fails and the caller gets a zeroed LOGFONTW.
LOGFONTW logFontOf(HFONT f) {
    LOGFONTW lf{};
    EXPECT_EQ(GetObjectW(f, sizeof lf, &lf), int(sizeof lf));
    return lf;
}

// What the engine draws itself for a font at a place in a cleared 1-bit DIB, cut to width.
Rows engineDrawing(HFONT font, int width, int height, int x, int y, const std::wstring& text,
                   bool glyphIndexes = false) {
    // The width is rounded up to whole bytes, so that the engine also draws into the padding
    // columns that a caller compares. A width of 13 gives a DIB of 16 pixels, and Rows counts the
    // same 2 bytes per row.
    const int dibWidth = (width + 7) & ~7;
    // BITMAPINFO itself has room for one colour only, while a 1-bit DIB needs two. Index 0 is
    // white and index 1 black, so the context's default black text sets bits to 1. The positive
    // height makes the DIB bottom-up.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[2];
    } info = {{sizeof(BITMAPINFOHEADER), dibWidth, height, 1, 1, BI_RGB, 0, 0, 0, 0, 0},
              {{255, 255, 255, 0}, {0, 0, 0, 0}}};
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                                   nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(dc, dib);
    HGDIOBJ oldFont = SelectObject(dc, font);
    // BLACKNESS writes zero bits, which this colour table shows as white, so the picture starts
    // without ink.
    PatBlt(dc, 0, 0, dibWidth, height, BLACKNESS);
    if (glyphIndexes)
        ExtTextOutW(dc, x, y, ETO_GLYPH_INDEX, nullptr, text.c_str(), UINT(text.size()), nullptr);
    else
        TextOutW(dc, x, y, text.c_str(), int(text.size()));
    // DIB rows are padded to four bytes, unlike those of Rows. A DIB of 40 pixels has rows of 8
    // bytes here, of which the first 5 are kept.
    const int stride = ((dibWidth + 31) / 32) * 4;
    std::vector<BYTE> raw(size_t(stride) * height);
    GetDIBits(dc, dib, 0, UINT(height), raw.data(), reinterpret_cast<BITMAPINFO*>(&info),
              DIB_RGB_COLORS);
    // The old objects go back in first, because a bitmap still selected into a context cannot be
    // deleted. The font stays the caller's to delete.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(dib);
    DeleteDC(dc);
    Rows rows;
    rows.width = width;
    rows.height = height;
    rows.bits.resize(size_t(rows.stride()) * height);
    // The DIB is bottom-up, so the rows are reversed while their padding is dropped. With a height
    // of 20, row 0 of the result is row 19 of the DIB.
    for (int r = 0; r < height; ++r)
        std::memcpy(&rows.bits[size_t(r) * rows.stride()], &raw[size_t(height - 1 - r) * stride],
                    size_t(rows.stride()));
    return rows;
}

// The negated height asks for that many pixels of character height rather than of cell height,
// which would include the internal leading. A width of 0 leaves the width to the font mapper. The
// caller owns the returned font.
HFONT plainFont(int height, int width, const wchar_t* face, int weight = FW_NORMAL) {
    return CreateFontW(-height, width, 0, 0, weight, 0, 0, 0, 0, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, PROOF_QUALITY, 0, face);
}

// The drawing position the rasteriser takes from an origin: truncated towards zero.
int pixel(int32_t origin) {
    // Adding the half and truncating leaves 0 and positive origins as they are but moves negative
    // ones up by one: 2 becomes 2.5 and then 2, while -1 becomes -0.5 and then 0, and -3 becomes
    // -2.
    return int(origin + 0.5);
}

// The length is bounded by n, so a name that fills its field without a terminator is not read past
// its end.
std::string bytesOf(const BYTE* p, size_t n) {
    return std::string(reinterpret_cast<const char*>(p),
                       strnlen(reinterpret_cast<const char*>(p), n));
}

// A square contour of side s (pixels) from (x, y), in the outline words of a PutChar record.
std::vector<int32_t> squareOutline(int32_t x, int32_t y, int32_t s) {
    // Coordinates are in sixteenths of a pixel. After the word count and the number of segments
    // comes the start point, then each segment as a kind, 0 for a line, and its end point. The
    // fourth line returns to the start and closes the square.
    std::vector<int32_t> w = {0,
                              4,
                              16 * x,
                              16 * y,
                              0,
                              16 * (x + s),
                              16 * y,
                              0,
                              16 * (x + s),
                              16 * (y + s),
                              0,
                              16 * x,
                              16 * (y + s),
                              0,
                              16 * x,
                              16 * y};
    // The count includes its own word: 2 words of head, 2 for the start point and 4 segments of 3
    // words make 16.
    w[0] = int32_t(w.size());
    return w;
}

}  // namespace

class GlyphRasteriser : public GlyphFixture {
  protected:
    // Builds a font and a character and has SetTTrValues fill a record from them. The fixture
    // keeps both objects until the test ends, so pointers into them stay valid across later calls.
    // Device settings such as the resolution or the code page must be set before the call, since
    // the record is derived from them here; its bits stay null until draw() lends it a buffer.
    TTRVALUES values(const FontSpec& s, WORD code = 'H', BYTE charFlags = 0,
                     const std::vector<int32_t>& outline = {}, int32_t boxW = 10,
                     int32_t boxH = 10) {
        // This comes first because it makes the font current, and SetTTrValues is given only the
        // character and finds the font through the device state.
        defineFont(s);
        TTRVALUES r{};
        EXPECT_EQ(
            SetTTrValues(ctx_, dev_, &r, putChar(code, 100, 200, charFlags, outline, boxW, boxH)),
            0u);
        return r;
    }
};

// ---- font choice ----

TEST_F(GlyphRasteriser, TheProportionalGothicFaceAt385PixelsIsAskedFor384) {
    // The neighbours 384 and 386 show that only the one height is changed, and Arial at 385 that
    // the face matters too. The heights are negative because they are character heights.
    struct Case {
        std::string face;
        bool utf16;
        WORD height;
        LONG asked;
    } cases[] = {
        {glyph::kMsPGothic, false, 385, -384},
        {glyph::kMsPGothic, false, 384, -384},
        {glyph::kMsPGothic, false, 386, -386},
        {"Arial", false, 385, -385},
    };
    for (const Case& c : cases) {
        TTRVALUES r{};
        r.context = &info();
        // The copy brings no terminator; the zeroed record supplies it.
        std::memcpy(r.face_name, c.face.data(), c.face.size());
        r.font_height = c.height;
        HFONT f = CreateFoundationFont(&r, 0);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(logFontOf(f).lfHeight, c.asked) << "height " << c.height << " face " << c.face;
        DeleteObject(f);
    }
    // The UTF-16 name of the face: nine units with the terminator.
    const char16_t wide[] = u"\uFF2D\uFF33\u3000\uFF30\u30B4\u30B7\u30C3\u30AF";
    TTRVALUES r{};
    r.context = &info();
    r.flags = TTR_UTF16_NAME;
    // Only eight units are written, and the zeroed record provides the ninth. The flag set above
    // makes the name be read as 16-bit units rather than as code page 932 bytes.
    for (size_t i = 0; i < 8; ++i)
        putU16(r.face_name + 2 * i, wide[i]);
    r.font_height = 385;
    HFONT f = CreateFoundationFont(&r, 0);
    EXPECT_EQ(logFontOf(f).lfHeight, -384) << "UTF-16 face";
    DeleteObject(f);
}

TEST_F(GlyphRasteriser, FoundationFontCarriesTheRecordsParameters) {
    TTRVALUES r{};
    r.context = &info();
    std::memcpy(r.face_name, "Arial", 5);
    r.font_height = 30;
    // The record holds whole degrees, while LOGFONT counts tenths of a degree, so 45 must arrive
    // as 450 in both escapement and orientation.
    r.angle = 45;
    r.weight = 700;
    r.flags = TTR_ITALIC;
    r.charset = 128;
    HFONT f = CreateFoundationFont(&r, 12);
    LOGFONTW lf = logFontOf(f);
    EXPECT_EQ(lf.lfHeight, -30);
    EXPECT_EQ(lf.lfWidth, 12);
    EXPECT_EQ(lf.lfEscapement, 450);
    EXPECT_EQ(lf.lfOrientation, 450);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfCharSet, 128);
    EXPECT_EQ(lf.lfQuality, PROOF_QUALITY);
    DeleteObject(f);
    f = CreateFoundationFont(&r, -3);
    EXPECT_EQ(logFontOf(f).lfWidth, 0) << "a width that is not positive asks for none";
    DeleteObject(f);
    // The record still holds the angle of 45, so the zero escapement shows that this call ignores
    // it instead of finding none.
    f = CreateNoRotateFont(&r);
    lf = logFontOf(f);
    EXPECT_EQ(lf.lfEscapement, 0);
    EXPECT_EQ(lf.lfWidth, 0);
    DeleteObject(f);
}

// A font narrower or wider than its height by more than a fiftieth is drawn with a width of its
// own; one within that is drawn as its foundation font.
TEST_F(GlyphRasteriser, TheVariationFontIsUsedOnlyWhenWidthAndHeightDifferEnough) {
    // The pairs lie on both sides of the limit, measured against the height: 100 x 102 differs by
    // 2 where 2.04 is allowed, 100 x 103 by 3 where 2.06 is, and 41 x 40 by 1 where 0.8 is.
    struct Case {
        WORD width, height;
        bool varied;
    } cases[] = {
        {40, 40, false}, {38, 40, true}, {100, 102, false}, {100, 103, true}, {41, 40, true}};
    for (const Case& c : cases) {
        FontSpec s;
        s.width = c.width;
        s.height = c.height;
        TTRVALUES r = values(s, 'H');
        const Rows drawn = draw(r);
        // Width 0 gives the font its natural proportions, from which the average character width
        // is measured for the varied cases.
        HFONT probe = plainFont(c.height, 0, L"Arial");
        int width = 0;
        if (c.varied) {
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, probe);
            TEXTMETRICA tm{};
            GetTextMetricsA(dc, &tm);
            SelectObject(dc, old);
            DeleteDC(dc);
            // The average width is scaled by width over height, multiplying first so that the
            // integer division loses only the final fraction. With an average of 18, a 38 x 40
            // font would get 38 x 18 / 40 = 17.
            width = c.width * tm.tmAveCharWidth / c.height;
        }
        DeleteObject(probe);
        // For a case that is not varied the width is still 0, which is what the foundation font
        // asks for.
        HFONT expected = plainFont(c.height, width, L"Arial");
        const Rows engine =
            engineDrawing(expected, r.width, r.height, pixel(r.origin_x), pixel(r.origin_y), L"H");
        DeleteObject(expected);
        EXPECT_EQ(drawn.bits, engine.bits) << c.width << " x " << c.height;
        // Two empty pictures would also be equal, so the comparison counts only if something was
        // drawn.
        EXPECT_GT(drawn.ink(), 0);
    }
}

TEST_F(GlyphRasteriser, SubstitutionsChooseTheFaceAndTheStyle) {
    // The table is a linked list of name, substitute and next entry, searched from "Gothic"
    // through "Typewriter" to "Nothing". It lives on the stack, so the device's pointer to it is
    // cleared at the end of the test.
    SUBFONTTABLE none{const_cast<char*>("Nothing"), nullptr, nullptr};
    SUBFONTTABLE mono{const_cast<char*>("Typewriter"), const_cast<char*>("Courier"), &none};
    SUBFONTTABLE gothic{const_cast<char*>("Gothic"), const_cast<char*>(glyph::kPGothic.c_str()),
                        &mono};
    dev_->font_substitutes = &gothic;
    // A style suffix is taken off for the lookup and comes back as flags. The substitute is then
    // mapped once more: the short Gothic name becomes the full face name, and "Courier" becomes
    // "Courier New". A name that finds no substitute keeps its suffix and gets no style.
    struct Case {
        std::string requested;
        BYTE mode;
        std::string face;
        WORD style;
    } cases[] = {
        {"Gothic Bold", 1, glyph::kMsPGothic, TTR_BOLD},
        {"Gothic Italic", 1, glyph::kMsPGothic, TTR_ITALIC},
        {"Gothic Bold Italic", 1, glyph::kMsPGothic, TTR_BOLD | TTR_ITALIC},
        {"Gothic", 1, glyph::kMsPGothic, 0},
        {"Typewriter", 1, "Courier New", 0},
        {"Gothic Bold", 2, "Gothic Bold", 0},  // IMAGE: no lookup
        {"Nothing", 1, "Nothing", 0},          // a pair without a substitute
        {"Elsewhere", 1, "Elsewhere", 0},
    };
    for (const Case& c : cases) {
        dev_->tt_font_mode = c.mode;
        FontSpec s;
        s.face = c.requested;
        BYTE* font = defineFont(s);
        TTRVALUES r{};
        ASSERT_EQ(SetTTrValues(ctx_, dev_, &r, putChar('A')), 0u) << c.requested;
        EXPECT_EQ(bytesOf(r.face_name, sizeof r.face_name), c.face) << c.requested;
        // The style is written back into the font object, so later characters of the same font get
        // it without carrying the suffix themselves.
        EXPECT_EQ(u16At(font + 4) & (TTR_BOLD | TTR_ITALIC), c.style)
            << c.requested << ": the font record keeps the style";
        EXPECT_EQ(r.flags & (TTR_BOLD | TTR_ITALIC), c.style) << c.requested;
    }
    dev_->font_substitutes = nullptr;
}

TEST_F(GlyphRasteriser, AUtf16FaceIsLookedUpInTheAnsiCodePageAndLosesItsFlag) {
    SUBFONTTABLE pair{const_cast<char*>("Grotesk"), const_cast<char*>("Arial"), nullptr};
    dev_->font_substitutes = &pair;
    FontSpec s;
    s.face = "Grotesk";
    s.utf16 = true;
    // The fixture stores each letter as a 16-bit unit and sets the flag for it. The substitute is
    // a byte string, so a flag left standing would have its letters read in pairs.
    TTRVALUES r = values(s, 'A');
    EXPECT_EQ(bytesOf(r.face_name, sizeof r.face_name), "Arial");
    EXPECT_EQ(r.flags & TTR_UTF16_NAME, 0u);
    dev_->font_substitutes = nullptr;
}

TEST_F(GlyphRasteriser, EudcFacesShrinkByTheResolution) {
    // A EUDC face of 50 pixels loses 4 at 1200 dpi, 2 at 600 and none at 300, in width and height
    // alike. Arial at 1200 dpi shows that the face decides, not the resolution alone.
    struct Case {
        WORD resolution;
        std::string registered;
        WORD expected;
    } cases[] = {{1200, "EUDC", 46}, {600, "EUDC", 48}, {300, "EUDC", 50}, {1200, "Arial", 50}};
    for (const Case& c : cases) {
        dev_->resolution = c.resolution;
        FontSpec s;
        s.width = s.height = 50;
        s.face = c.registered;
        defineFont(s);
        TTRVALUES r{};
        ASSERT_EQ(SetTTrValues(ctx_, dev_, &r, putChar('A')), 0u);
        EXPECT_EQ(r.font_width, c.expected) << c.registered << " at " << c.resolution;
        EXPECT_EQ(r.font_height, c.expected) << c.registered << " at " << c.resolution;
    }
}

TEST_F(GlyphRasteriser, BoldModeFollowsEnhanceBoldThenTheCodePage) {
    // Both bold flags must be set and the hollow flag clear, or the mode is 0. Then a nonzero
    // enhance setting gives 2 whatever the code page. Without it, pages 936, 949 and 950 give 1,
    // page 932 gives 1 unless the font mode is 2, and 1252 gives 0.
    struct Case {
        WORD flags;
        BYTE enhance;
        WORD page;
        BYTE mode;
        BYTE expected;
    } cases[] = {
        {TTR_BOLD | TTR_NEED_BOLD, 1, 1252, 1, 2},
        {TTR_BOLD | TTR_NEED_BOLD, 2, 932, 2, 2},
        {TTR_BOLD | TTR_NEED_BOLD, 0, 936, 1, 1},
        {TTR_BOLD | TTR_NEED_BOLD, 0, 950, 1, 1},
        {TTR_BOLD | TTR_NEED_BOLD, 0, 949, 2, 1},
        {TTR_BOLD | TTR_NEED_BOLD, 0, 932, 1, 1},
        {TTR_BOLD | TTR_NEED_BOLD, 0, 932, 5, 1},
        {TTR_BOLD | TTR_NEED_BOLD, 0, 932, 2, 0},
        {TTR_BOLD | TTR_NEED_BOLD, 0, 1252, 1, 0},
        {TTR_BOLD | TTR_NEED_BOLD | TTR_HOLLOW, 1, 936, 1, 0},
        {TTR_BOLD, 1, 936, 1, 0},
        {TTR_NEED_BOLD, 1, 936, 1, 0},
    };
    for (const Case& c : cases) {
        dev_->enhance_bold = c.enhance;
        dev_->tt_font_mode = c.mode;
        // The code page is changed before values() runs, because the bold mode is settled while
        // the record is filled and not when it is drawn.
        info().ansi_code_page = c.page;
        FontSpec s;
        s.flags = c.flags;
        TTRVALUES r = values(s, 'A');
        EXPECT_EQ(r.bold_mode, c.expected) << "flags " << c.flags << " enhance " << int(c.enhance)
                                           << " page " << c.page << " mode " << int(c.mode);
    }
}

// ---- glyph box ----

TEST_F(GlyphRasteriser, OutlineBoxesTakeTheMarginAndItalicSlant) {
    FontSpec s;
    s.flags = TTR_OUTLINE | TTR_ITALIC;
    // A box of 15 x 35 plus the margin of 5 at 600 dpi: 20 x 40, slanted to 34.
    TTRVALUES r = values(s, 'A', 0, squareOutline(1, 1, 8), 15, 35);
    EXPECT_EQ(r.font_width, 20);
    EXPECT_EQ(r.height, 40);
    // The slant adds 14 columns to the 20 for a height of 40. The DIB then rounds 34 up to 40
    // pixels, which makes the 5 bytes per row of the buffer size.
    EXPECT_EQ(r.width, 34);
    EXPECT_EQ(r.dib_width, 40);
    EXPECT_EQ(r.buffer_size, 5u * 40);
    EXPECT_EQ(r.ref_x, 0);
    EXPECT_EQ(r.ref_y, 0);
    EXPECT_NE(r.outline, nullptr);
    // The length is in bytes: the square's 16 words of 4 bytes each.
    EXPECT_EQ(r.outline_length, 4 * 16);
    dev_->resolution = 1200;
    // Without the italic flag no slant is added, so the width is just 15 + 10.
    s.flags = TTR_OUTLINE;
    r = values(s, 'A', 0, squareOutline(1, 1, 8), 15, 35);
    EXPECT_EQ(r.width, 25) << "the margin is 10 above 600 dpi";
}

TEST_F(GlyphRasteriser, TextBoxesGrowByTheFontsMetrics) {
    FontSpec s;
    s.width = s.height = 40;
    s.extra = 3;
    TTRVALUES r = values(s, 'H');
    HFONT f = plainFont(40, 0, L"Arial");
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, f);
    // The first call, without a buffer, only returns the size needed. It is larger than the
    // structure, because the font's name strings follow it in the same block.
    std::vector<BYTE> buffer(GetOutlineTextMetricsA(dc, 0, nullptr));
    auto* m = reinterpret_cast<OUTLINETEXTMETRICA*>(buffer.data());
    ASSERT_GT(GetOutlineTextMetricsA(dc, UINT(buffer.size()), m), 0u);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(f);
    // The text height is the font height, the extra of 3, the internal leading and 2 rows more.
    // The width is the larger of the font width and the widest character.
    EXPECT_EQ(r.height, 40 + 3 + m->otmTextMetrics.tmInternalLeading + 2);
    EXPECT_EQ(r.width, std::max<LONG>(40, m->otmTextMetrics.tmMaxCharWidth));
    EXPECT_EQ(r.ascent, m->otmAscent);
    EXPECT_EQ(r.box_left, m->otmrcFontBox.left);
    EXPECT_EQ(r.box_bottom, m->otmrcFontBox.bottom);
    EXPECT_EQ(r.target_width, r.width);
    EXPECT_EQ(r.buffer_size, DWORD((r.width + 7) / 8) * r.height);
    // A font box that starts left of the drawing position moves the origin right by that much. A
    // left edge of -5 gives -5.5, truncated to -5, and so an origin of 5.
    EXPECT_EQ(r.origin_x, -int32_t(m->otmrcFontBox.left * 1.0 - 0.5));
}

TEST_F(GlyphRasteriser, AQuarterTurnSwapsTheBox) {
    FontSpec s;
    s.angle = 90;
    TTRVALUES r = values(s, 'H');
    EXPECT_EQ(r.angle, 90);
    // The unrotated sizes stay in the record beside the turned ones, so the swap can be checked
    // without knowing the font's metrics.
    EXPECT_EQ(r.width, r.unrotated_height);
    EXPECT_EQ(r.height, r.unrotated_width);
    // The page's turn counts only for characters drawn at the absolute angle.
    s.angle = 30;
    s.rotation = 270;
    // With flag 0x40 on the character the page's 270 is added to the font's 30, giving 300 and
    // rotation mode 2. Without the flag, the same font is drawn at 30 in mode 1.
    r = values(s, 'H', 0x40);
    EXPECT_EQ(r.angle, 300);
    EXPECT_EQ(r.rotation_mode, 2);
    r = values(s, 'H');
    EXPECT_EQ(r.angle, 30);
    EXPECT_EQ(r.rotation_mode, 1);
}

TEST_F(GlyphRasteriser, BoldModeTwoGrowsTheBox) {
    // Together with the two bold flags this selects bold mode 2. It must be set first, since the
    // box grows while the record is filled.
    dev_->enhance_bold = 1;
    FontSpec s;
    s.flags = TTR_OUTLINE | TTR_BOLD | TTR_NEED_BOLD;
    // The box of 100 first takes the margin of 5, and the growth is worked out from those 105
    // pixels.
    TTRVALUES r = values(s, 'A', 0, squareOutline(1, 1, 8), 100, 100);
    // 105 pixels: 1 + trunc(105 x 0.0189393) = 2 more each way.
    EXPECT_EQ(r.width, 107);
    EXPECT_EQ(r.height, 107);
}

// The function needs no job or device, so this test runs without the fixture. The result is how
// far the turned box reaches left of and above its turning point. At 30 degrees, a width of 20
// rises 20 x sin 30 = 10 and nothing lies to the left; at 180 degrees the full 20 and 40 do.
TEST(GlyphRotatedOrigin, CornersOfTheTurnedBox) {
    struct Case {
        double w, h, angle, x, y;
    } cases[] = {
        {20, 40, 0, 0, 0},
        {20, 40, 90, 0, 20},
        {20, 40, 30, 0, 10},
        {20, 40, 180, 20, 40},
        {20, 40, 270, 40, 0},
        {20, 40, -90, 40, 0},
        {20, 40, 450, 0, 20},
        {20, 40, 120, 20 * std::sin(M_PI / 6), 20 * std::cos(M_PI / 6) + 40 * 0.5},
    };
    for (const Case& c : cases) {
        // No case expects -1, so a coordinate the function leaves unwritten fails the comparison.
        double o[2] = {-1, -1};
        GetRotatedOrigin(o, c.w, c.h, c.angle);
        EXPECT_NEAR(o[0], c.x, 1e-9) << "angle " << c.angle;
        EXPECT_NEAR(o[1], c.y, 1e-9) << "angle " << c.angle;
    }
}

TEST_F(GlyphRasteriser, FacesWithoutARealBoldNeedEmboldening) {
    struct Case {
        FontSpec font;
        BOOL expected;
        const char* what;
    } cases[] = {
        {FontSpec{"Arial"}, FALSE, "a family with a bold face"},
        {FontSpec{"Courier New"}, FALSE, "another"},
        {FontSpec{"MS Gothic"}, TRUE, "a family of one weight"},
        {FontSpec{"Arial", TTR_OUTLINE}, TRUE, "outline glyphs"},
    };
    for (const Case& c : cases) {
        defineFont(c.font);
        // A BOOL may be any nonzero value for true, so both sides are reduced to zero or nonzero
        // before they are compared.
        EXPECT_EQ(bNeedBold(dev_->define_font, &dev_->os_version) != FALSE, c.expected != FALSE)
            << c.what;
    }
    // With neither a font nor a version the answer is to embolden.
    EXPECT_TRUE(bNeedBold(nullptr, nullptr));
}

// ---- drawing ----

TEST_F(GlyphRasteriser, ThirteenPixelsWideIsASixteenPixelDib) {
    // The record is filled by hand, without SetTTrValues, to fix a width that is not a whole
    // number of bytes. The 13 pixels need 2 bytes per row, hence the DIB width of 16 and a buffer
    // of 40 bytes.
    TTRVALUES r{};
    r.context = &info();
    std::memcpy(r.face_name, "Arial", 5);
    r.font_width = r.font_height = 16;
    r.width = 13;
    r.height = 20;
    r.dib_width = 16;
    r.buffer_size = 2 * 20;
    r.char_code = 'W';
    r.origin_x = -1;  // moves to 0: towards zero
    r.origin_y = 2;
    const Rows drawn = draw(r);
    ASSERT_EQ(drawn.bits.size(), 40u);
    HFONT f = plainFont(16, 0, L"Arial");
    // The engine draws at the full 16 pixels, so columns 13 to 15 are compared as well. Its
    // position of 0, 2 is what the record's origin of -1, 2 truncates to.
    Rows engine = engineDrawing(f, 16, 20, 0, 2, L"W");
    DeleteObject(f);
    EXPECT_EQ(drawn.bits, engine.bits) << "20 rows of 2 bytes, top row first, padding columns kept";
    EXPECT_GT(drawn.ink(), 10);
}

TEST_F(GlyphRasteriser, CodeKindsDrawWhatTheirCallsDraw) {
    FontSpec s;
    s.width = s.height = 30;
    // A double-byte code below 256 draws nothing.
    s.flags = TTR_DOUBLE_BYTE;
    // 0x41 would be a letter as a single-byte code. draw() also expects a result of 0, so the
    // empty picture counts as success and not as a failed glyph.
    TTRVALUES r = values(s, 0x0041);
    EXPECT_EQ(draw(r).ink(), 0);
    // A glyph index draws the face's glyph of that index.
    s.flags = TTR_GLYPH_INDEX;
    // Which letter has index 43 depends on the face, so the same index is given to the engine,
    // which draws it as an index too.
    TTRVALUES byIndex = values(s, 43);
    const Rows drawn = draw(byIndex);
    HFONT f = plainFont(30, 0, L"Arial");
    const Rows engine = engineDrawing(f, byIndex.width, byIndex.height, pixel(byIndex.origin_x),
                                      pixel(byIndex.origin_y), std::wstring(1, wchar_t(43)), true);
    DeleteObject(f);
    EXPECT_EQ(drawn.bits, engine.bits);
    EXPECT_GT(drawn.ink(), 0);
}

TEST_F(GlyphRasteriser, TheGreekQuestionMarkIsASemicolonUnderChineseCodePages) {
    FontSpec s;
    s.face = "MS Gothic";
    s.width = s.height = 30;
    struct Case {
        WORD page;
        wchar_t drawnAs;
    } cases[] = {{936, L';'}, {950, L';'}, {932, 0x037E}};
    // The pictures are kept in the order of the cases, for the comparison of page 936 with page
    // 932 after the loop.
    std::vector<std::vector<BYTE>> drawings;
    for (const Case& c : cases) {
        info().ansi_code_page = c.page;
        TTRVALUES r = values(s, 0x037E);
        const Rows drawn = draw(r);
        drawings.push_back(drawn.bits);
        HFONT f = plainFont(30, 0, L"MS Gothic");
        const Rows engine = engineDrawing(f, r.width, r.height, pixel(r.origin_x),
                                          pixel(r.origin_y), std::wstring(1, c.drawnAs));
        DeleteObject(f);
        EXPECT_EQ(drawn.bits, engine.bits) << "code page " << c.page;
    }
    // If the face drew both characters alike, the comparisons in the loop would pass even without
    // the substitution.
    EXPECT_NE(drawings[0], drawings[2]) << "the face's own glyph is not the semicolon";
}

TEST_F(GlyphRasteriser, OutlineGlyphsArePrivateUseStrokedOtherwiseFilled) {
    FontSpec s;
    s.flags = TTR_OUTLINE;
    // The square covers pixels 6 to 16 of a 25-pixel box, 20 plus the margin of 5. That leaves 10,
    // 10 inside and 2, 2 outside, with room around it for the pen.
    const std::vector<int32_t> square = squareOutline(6, 6, 10);
    TTRVALUES filled = values(s, 0x4E00, 0, square, 20, 20);
    const Rows plain = draw(filled);
    EXPECT_EQ(plain.at(10, 10), 1);
    EXPECT_EQ(plain.at(2, 2), 0);
    // 0xE123 lies in the private use area, 0x4E00 does not. The outline and the box are the same,
    // so extra ink can only come from the stroke.
    TTRVALUES stroked = values(s, 0xE123, 0, square, 20, 20);
    const Rows wide = draw(stroked);
    EXPECT_GT(wide.ink(), plain.ink()) << "the pen widens a private-use glyph";
    info().regist_mode = 3;
    EXPECT_EQ(draw(stroked).bits, plain.bits) << "registration mode 3 only fills";
    // A hollow outline glyph is its outline in the pen's width.
    info().regist_mode = 1;
    s.flags = TTR_OUTLINE | TTR_HOLLOW;
    TTRVALUES hollow = values(s, 0x4E00, 0, square, 20, 20);
    // The middle of the square is at 11 = 6 + 10 / 2, and column 6 is its left edge, where the pen
    // runs.
    const Rows ring = draw(hollow);
    EXPECT_EQ(ring.at(11, 11), 0) << "the inside stays white";
    EXPECT_EQ(ring.at(6, 11), 1);
}

TEST_F(GlyphRasteriser, BadOutlineDataFailsTheGlyph) {
    FontSpec s;
    s.flags = TTR_OUTLINE;
    std::vector<int32_t> words = squareOutline(2, 2, 8);
    const std::vector<std::vector<int32_t>> bad = {
        {3, 1, 0},                           // a contour cut in its head
        {7, 1, 0, 0, 1, 16, 16, 16},         // a curve cut short
        {6, 1, 0, 0, 9, 16, 16},             // a segment of no known kind
        {words.begin(), words.begin() + 8},  // the count promises more than there is
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        // values() expects success even for these outlines: the words are not checked while the
        // record is filled, and the error comes up only when the glyph is drawn.
        TTRVALUES r = values(s, 'A', 0, bad[i], 20, 20);
        DWORD code = 0;
        draw(r, &code);
        EXPECT_EQ(code, 1u) << "case " << i;
    }
}

TEST_F(GlyphRasteriser, HollowTextKeepsItsOutlineOrFallsBackToThePlainGlyph) {
    FontSpec s;
    s.width = s.height = 80;
    TTRVALUES plainRecord = values(s, 'H');
    const Rows plain = draw(plainRecord);
    s.flags = TTR_HOLLOW;
    TTRVALUES hollowRecord = values(s, 'H');
    const Rows hollow = draw(hollowRecord);
    // The middle of the left stem, a quarter down the glyph (above the crossbar).
    int top = 0, bottom = plain.height - 1;
    while (top < plain.height && plain.ink() && [&] {
        for (int x = 0; x < plain.width; ++x)
            if (plain.at(x, top))
                return false;
        return true;
    }())
        ++top;
    while (bottom > top && [&] {
        for (int x = 0; x < plain.width; ++x)
            if (plain.at(x, bottom))
                return false;
        return true;
    }())
        --bottom;
    const int y = top + (bottom - top) / 4;
    int a = 0;
    while (a < plain.width && !plain.at(a, y))
        ++a;
    // b ends one past the stem's last column. A stem from 10 to 15 gives a = 10 and b = 16, and
    // its middle, 13, is clear of both edges.
    int b = a;
    while (b < plain.width && plain.at(b, y))
        ++b;
    ASSERT_GE(b - a, 6) << "a stem wide enough to have an inside";
    EXPECT_EQ(plain.at((a + b) / 2, y), 1);
    EXPECT_EQ(hollow.at((a + b) / 2, y), 0) << "the inside is white";
    EXPECT_EQ(hollow.at(a, y), 1) << "the outline is inked";
    // A space records only its background box: the plain (empty) glyph is drawn instead.
    TTRVALUES space = values(s, ' ');
    DWORD code = 9;
    EXPECT_EQ(draw(space, &code).ink(), 0);
    EXPECT_EQ(code, 0u);
    // An empty picture would look the same whichever way it was drawn, so the log entry is what
    // shows that the fallback ran.
    EXPECT_NE(log().find("TRUE EXCEPTION"), std::string::npos);
}

namespace {

// Each row but the top ORs in the pixels left of it, n times over.
Rows smearedRight(Rows r, int n) {
    // Each pass reads from r and writes to a copy, so ink spreads by one pixel per pass. Done in
    // place from left to right, a single pixel would run to the end of its row. With n = 2, a
    // pixel in column 3 fills columns 3 to 5.
    for (int p = 0; p < n; ++p) {
        Rows next = r;
        for (int y = 1; y < r.height; ++y)
            for (int x = 0; x < r.stride() * 8; ++x) {
                // The neighbour may be the last bit of the byte before, so ink crosses byte
                // boundaries; the first column has no neighbour and takes in nothing.
                const int left =
                    x > 0 ? (r.bits[size_t(y) * r.stride() + (x - 1) / 8] >> (7 - (x - 1) % 8)) & 1
                          : 0;
                if (left)
                    next.bits[size_t(y) * r.stride() + x / 8] |= BYTE(0x80 >> (x % 8));
            }
        r = next;
    }
    return r;
}

// Working from the bottom row up, each row takes in the one above before that row has changed, so
// no copy is needed and ink moves one row per pass. The top row is only read.
Rows smearedDown(Rows r, int n) {
    for (int p = 0; p < n; ++p)
        for (int y = r.height - 1; y >= 1; --y)
            for (int i = 0; i < r.stride(); ++i)
                r.bits[size_t(y) * r.stride() + i] |= r.bits[size_t(y - 1) * r.stride() + i];
    return r;
}

}  // namespace

TEST_F(GlyphRasteriser, EmboldeningSmearsByResolutionOrBySize) {
    FontSpec s;
    s.flags = TTR_OUTLINE;
    const std::vector<int32_t> square = squareOutline(3, 3, 9);
    TTRVALUES r = values(s, 0x4E00, 0, square, 24, 24);
    const Rows plain = draw(r);
    struct Case {
        WORD resolution;
        int passes;
    } cases[] = {{600, 2}, {1200, 5}, {400, 1}, {300, 2}};
    for (const Case& c : cases) {
        // The context holds a pointer to the resolution, not a value, so it is aimed at each case
        // in turn. It must be set back to the device's own field before the cases go out of scope.
        info().resolution = &c.resolution;
        // The mode is set after the record was filled, so the box does not grow and the picture
        // keeps the size of the plain one.
        r.bold_mode = 1;
        const Rows bold = draw(r);
        EXPECT_EQ(bold.bits, smearedRight(plain, c.passes).bits) << c.resolution << " dpi";
    }
    info().resolution = &dev_->resolution;
    // Bold mode 2: across by the width, then down by the height.
    r.bold_mode = 2;
    // Both sizes lie just above a step: 106 x 0.0189393 is 2.008, where 105 would give 1.989 and
    // one pass fewer, and 53 gives 1.004. Unequal counts also show which size drives which
    // direction.
    r.font_width = 106;  // 1 + trunc(106 x 0.0189393) = 3
    r.font_height = 53;  // 2
    EXPECT_EQ(draw(r).bits, smearedDown(smearedRight(plain, 3), 2).bits);
    // A quarter-turned text glyph smears downwards in mode 1.
    s.flags = 0;
    s.angle = 90;
    TTRVALUES turned = values(s, 'H');
    const Rows upright = draw(turned);
    turned.bold_mode = 1;
    // The direction follows the turn of the glyph, while the two passes still come from the 600
    // dpi.
    EXPECT_EQ(draw(turned).bits, smearedDown(upright, 2).bits);
}

TEST_F(GlyphRasteriser, AScaledRecordIsStretchedToItsTarget) {
    FontSpec s;
    s.flags = TTR_OUTLINE;
    TTRVALUES r = values(s, 0x4E00, 0, squareOutline(2, 2, 6), 11, 11);  // 16 x 16
    // The unscaled picture is drawn before the scale is set, as the source for the direct
    // ModifyCharBitmap call below.
    const Rows plain = draw(r);
    r.scale = 1;
    r.target_width = 2u * r.width;
    r.target_height = r.height;
    // draw() allocates by this size, so it must grow with the target: 32 pixels are 4 bytes, times
    // 16 rows makes 64.
    r.buffer_size = ((r.target_width + 7) / 8) * r.target_height;
    const Rows stretched = draw(r);
    std::vector<BYTE> expected(r.buffer_size, 0);
    ASSERT_EQ(ModifyCharBitmap(ctx_, dev_, r.width, r.height, plain.bits.data(),
                               int32_t(r.target_width), int32_t(r.target_height), expected.data()),
              0u);
    EXPECT_EQ(stretched.bits, expected);
    EXPECT_EQ(stretched.stride(), 4);
    // A target larger than the record's buffer is refused, not written past its end.
    r.buffer_size = 2 * r.height;
    DWORD code = 0;
    draw(r, &code);
    EXPECT_EQ(code, 1u);
}

TEST_F(GlyphRasteriser, DrawingFailuresAnswerTheirCodes) {
    FontSpec s;
    TTRVALUES r = values(s, 'H');
    platform::faults::arm("HeapAlloc");
    DWORD code = 0;
    draw(r, &code);
    EXPECT_EQ(code, 8u) << "no header block";
    platform::faults::Fault later;
    // The first allocation, the header block, now succeeds and the second one fails, which gives a
    // different code.
    later.skip = 1;
    platform::faults::arm("HeapAlloc", later);
    draw(r, &code);
    EXPECT_EQ(code, 1u) << "no buffer for the rows read back";
    // The faults are cleared so that the allocations succeed and the next code comes from the
    // missing context alone.
    platform::faults::disarmAll();
    HDC dc = info().memory_dc;
    info().memory_dc = nullptr;
    draw(r, &code);
    EXPECT_EQ(code, 6u) << "no drawing context";
    // The context goes back in before TearDown ends the caches that were set up with it.
    info().memory_dc = dc;
}

// The box and origin of a turned glyph hold all of it: as much ink as the upright glyph, and none
// of it cut at the box's edges.
TEST_F(GlyphRasteriser, TurnedGlyphsStayInsideTheirBox) {
    FontSpec s;
    s.width = s.height = 48;
    TTRVALUES upright = values(s, 'R');
    const int ink = draw(upright).ink();
    ASSERT_GT(ink, 100);
    for (WORD angle : {WORD(90), WORD(180), WORD(270), WORD(30)}) {
        s.angle = angle;
        TTRVALUES r = values(s, 'R');
        const Rows turned = draw(r);
        // A turned glyph does not cover exactly the same number of pixels, so a tenth of the ink
        // is allowed either way.
        EXPECT_NEAR(turned.ink(), ink, ink / 10) << angle << " degrees";
        // Ink cut off by the box would leave set pixels in its outermost rows or columns. Corner
        // pixels are counted twice, which does not matter for a sum that must be 0.
        int edge = 0;
        for (int x = 0; x < turned.width; ++x)
            edge += turned.at(x, 0) + turned.at(x, turned.height - 1);
        for (int y = 0; y < turned.height; ++y)
            edge += turned.at(0, y) + turned.at(turned.width - 1, y);
        EXPECT_EQ(edge, 0) << angle << " degrees: the glyph touches its box";
    }
}

// The style a suffixed substitution gives the font shapes the box of the character that found
// it, not only of those after it.
TEST_F(GlyphRasteriser, ASuffixedSubstitutionSlantsTheFirstCharactersBox) {
    SUBFONTTABLE pair{const_cast<char*>("Grotesk"), const_cast<char*>("Arial"), nullptr};
    dev_->font_substitutes = &pair;
    FontSpec s;
    s.face = "Grotesk Italic";
    s.flags = TTR_OUTLINE;
    s.weight = 700;
    TTRVALUES first = values(s, 'A', 0, squareOutline(1, 1, 8), 15, 35);
    // The box of 15 x 35 becomes 20 x 40 with the margin, and 34 wide only if the italic style is
    // known before the box is computed; otherwise it would stay at 20.
    EXPECT_EQ(first.width, 34);
    EXPECT_EQ(first.flags & TTR_ITALIC, TTR_ITALIC);
    EXPECT_EQ(first.weight, 700u);
    // The second character uses the same font object without defining it again, so its slant comes
    // from the style the first one left there.
    TTRVALUES next{};
    ASSERT_EQ(
        SetTTrValues(ctx_, dev_, &next, putChar('B', 0, 0, 0, squareOutline(1, 1, 8), 15, 35)), 0u);
    EXPECT_EQ(next.width, first.width);
    dev_->font_substitutes = nullptr;
}
