// Text of an application through the stand-in engine to the recording post-processor: the
// font record, the glyphs a page registers once, the strings of registered glyphs, turned and
// end-user-defined text, outlines for a preview, and the opaque and underline rectangles.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/displaylist/DisplayListDecoder.h"
#include "driver/gr/mono/qivs/pre/DdiFunctions.h"
#include "driver/gr/mono/qivs/pre/PdevLifetime.h"
#include "driver/gr/mono/qivs/pre/tests/GraphicsMachine.h"
#include "platform/testing/Faults.h"

namespace graphics_test {
namespace {

using namespace DisplayList;
using Records = std::vector<DecodedRecord>;

// Prints short strings to the sample printer through GDI and checks the display list records that
// come out. A test opens a document with start, selects a font with use, draws with text and then
// calls pages, which ends the document and sorts the captured records by page. The records are
// compared in the short form of textOf, or picked out by type with all for a look at their
// coordinates and sizes. The last tests need no document: they call the driver's font and text
// functions directly on a bare PDEV.
std::string hex2(unsigned v) {
    char s[8];
    std::snprintf(s, sizeof s, "%02X", v & 0xFF);
    return s;
}

// Printable ASCII stands for itself and any other code becomes a number, so 72 gives "H" and 200
// gives "#200". Glyph indexes pass through here too, so index 72 also reads "H".
std::string codeText(uint16_t code) {
    return code >= 0x20 && code < 0x7F ? std::string(1, static_cast<char>(code))
                                       : "#" + std::to_string(code);
}

// The text records of a page in short: "DefineFontEx <escapement> <flags>",
// "<sub-id> <code> <flags>" for PutCharBitmap and "PutStringEx <codes>".
std::vector<std::string> textOf(const Records& page) {
    std::vector<std::string> out;
    for (const DecodedRecord& r : page) {
        if (const auto* font = r.as<DefineFontExRecord>()) {
            // The flags are printed high byte first, as in "4048"; hex2 keeps the low eight bits
            // of what it gets, so the shift selects the upper byte.
            out.push_back("DefineFontEx " + std::to_string(font->head.escapement) + " " +
                          hex2(font->head.flags >> 8) + hex2(font->head.flags));
        } else if (const auto* glyph = r.as<PutCharBitmapRecord>()) {
            out.push_back(std::string(1, static_cast<char>(glyph->head.subId)) + " " +
                          codeText(glyph->head.code) + " " + hex2(glyph->head.flags));
        } else if (const auto* string = r.as<PutStringExRecord>()) {
            std::string codes;
            for (const IdlGlyphEntry& e : string->glyphs)
                codes += codeText(e.code);
            out.push_back("PutStringEx " + codes);
        }
    }
    return out;
}

// The pointers lead into the records of the page passed in, so the caller must keep that page in a
// variable for as long as it uses them.
template <class R>
std::vector<const R*> all(const Records& page) {
    std::vector<const R*> out;
    for (const DecodedRecord& r : page)
        if (const auto* body = r.as<R>())
            out.push_back(body);
    return out;
}

// Holds the device context and the fonts of one test. The capturing post-processor is set up
// before start creates the context, and the fonts stay in a list until TearDown, since the text
// drawn with them may belong to any page of the test.
class TextOut : public GraphicsMachine {
  protected:
    void SetUp() override {
        GraphicsMachine::SetUp();
        useCapturingPostProcessor();
    }
    void TearDown() override {
        for (HFONT f : fonts_)
            DeleteObject(f);
        if (dc_)
            DeleteDC(dc_);
        GraphicsMachine::TearDown();
    }

    void start(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> settings = {}) {
        std::vector<BYTE> devmode = sampleDevmode(9, DMORIENT_PORTRAIT, 600);
        if (settings.size())
            setSettings(devmode, settings);
        dc_ = CreateDCW(nullptr, kPrinterName.c_str(), nullptr,
                        reinterpret_cast<const DEVMODEW*>(devmode.data()));
        ASSERT_NE(dc_, nullptr) << GetLastError();
        DOCINFOW info{sizeof(DOCINFOW), L"letter", nullptr, nullptr, 0};
        ASSERT_GT(StartDocW(dc_, &info), 0) << GetLastError();
        ASSERT_GT(StartPage(dc_), 0);
    }
    void use(const wchar_t* face, int height, int escapement = 0, bool underline = false) {
        // A negative height asks for the character height without internal leading, so 40 is the
        // em size in pixels. The angle is in tenths of a degree and goes in as both escapement and
        // orientation, so that the glyphs turn with the baseline.
        HFONT f = CreateFontW(-height, 0, escapement, escapement, FW_NORMAL, FALSE, underline,
                              FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, face);
        ASSERT_NE(f, nullptr);
        fonts_.push_back(f);
        SelectObject(dc_, f);
    }
    void text(int x, int y, const wchar_t* s) {
        EXPECT_TRUE(TextOutW(dc_, x, y, s, static_cast<int>(std::wcslen(s))));
    }
    void nextPage() {
        ASSERT_GT(EndPage(dc_), 0);
        ASSERT_GT(StartPage(dc_), 0);
    }
    // Ends the document; the drawing records of each page.
    std::vector<Records> pages() {
        // The last page is closed here, so a test calls this once, after its drawing, with a page
        // still open.
        EXPECT_GT(EndPage(dc_), 0);
        EXPECT_GT(EndDoc(dc_), 0);
        const DecodedStream stream = decodedCapture();
        std::vector<Records> out;
        for (const DecodedItem& item : stream.items)
            for (const DecodedRecord& r : item.records) {
                // A PageStart opens a new list and is itself the first record in it. Records ahead
                // of the first PageStart are dropped, and a page may run on over several items of
                // the stream.
                if (r.id == RecordId::PageStart)
                    out.emplace_back();
                if (!out.empty())
                    out.back().push_back(r);
            }
        return out;
    }

    HDC dc_ = nullptr;
    std::vector<HFONT> fonts_;
};

TEST_F(TextOut, AGlyphIsSentOnceAPageAndStringsDrawRegisteredGlyphs) {
    start();
    use(L"Arial", 40);
    text(300, 300, L"Hello");
    text(300, 400, L"Hello");
    nextPage();
    text(300, 300, L"Hello");
    const std::vector<Records> p = pages();
    ASSERT_EQ(p.size(), 2u);
    // Hello has five letters but four registrations, because the second l finds the first one's.
    const std::vector<std::string> fresh = {
        "DefineFontEx 0 4048", "T H 09", "T e 09", "T l 09", "T o 09", "PutStringEx Hello"};
    std::vector<std::string> first = fresh;
    first.push_back("PutStringEx Hello");
    EXPECT_EQ(textOf(p[0]), first) << "the second l and the second Hello are registered";
    EXPECT_EQ(textOf(p[1]), fresh) << "a new page holds no glyph and no font";
}

TEST_F(TextOut, AnEmptyStringWritesItsFontAndNoString) {
    start();
    use(L"Arial", 40);
    EXPECT_TRUE(TextOutW(dc_, 300, 300, L"", 0));
    // The font record is written even though there is nothing to draw with it.
    EXPECT_EQ(textOf(pages().at(0)), (std::vector<std::string>{"DefineFontEx 0 4048"}));
}

TEST_F(TextOut, AStringPlacesEachGlyphFromTheOneBefore) {
    start();
    use(L"Arial", 40);
    text(300, 300, L"Hello");
    const Records page = pages().at(0);
    const auto glyphs = all<PutCharBitmapRecord>(page);
    const auto strings = all<PutStringExRecord>(page);
    ASSERT_EQ(glyphs.size(), 4u);
    ASSERT_EQ(strings.size(), 1u);
    const PutStringExRecord& s = *strings[0];
    ASSERT_EQ(s.head.count, 5);
    EXPECT_EQ(s.head.flags, CharFlags::kCharCode);
    EXPECT_EQ(s.head.x, glyphs[0]->head.originX) << "the start is H's bitmap origin";
    EXPECT_EQ(s.head.y, glyphs[0]->head.originY);
    // The head already gives the first glyph's origin, so the first entry adds nothing to it.
    EXPECT_EQ(s.glyphs[0].dx, 0);
    EXPECT_EQ(s.glyphs[0].dy, 0);
    // e after H, each offset taken from the previous bitmap origin.
    EXPECT_EQ(s.head.x + s.glyphs[1].dx, glyphs[1]->head.originX);
    EXPECT_EQ(s.head.y + s.glyphs[1].dy, glyphs[1]->head.originY);
    // Adding up the offsets leads to the origin of the last glyph, which must still lie inside the
    // string's rectangle. Text running to the right never steps back here.
    int32_t x = s.head.x;
    for (const IdlGlyphEntry& e : s.glyphs) {
        x += e.dx;
        EXPECT_GE(e.dx, 0);
    }
    EXPECT_LT(x, s.head.rect.right);
    EXPECT_GE(s.head.rect.left, 299);
    EXPECT_LE(s.head.rect.left, 300);
    for (const PutCharBitmapRecord* g : glyphs) {
        EXPECT_EQ(g->head.subId, CharSubId::kRegister);
        EXPECT_EQ(g->head.width, g->head.rect.right - g->head.rect.left);
        EXPECT_EQ(g->head.height, g->head.rect.bottom - g->head.rect.top);
        EXPECT_EQ(g->head.cellY, s.head.rect.top) << "the cell's top is an ascent above";
        EXPECT_GT(g->bitmap.size(), 0u);
        EXPECT_EQ(g->head.bitmapOffset, 64u);
        // The length counts the 64 bytes of the head and the bitmap, rounded up: a bitmap of 101
        // bytes makes 165, which becomes 168.
        EXPECT_EQ(g->head.length, (64u + g->bitmap.size() + 3) / 4 * 4) << "padded to 4 bytes";
        EXPECT_EQ(g->head.originX, g->head.rect.left);
        EXPECT_EQ(g->head.originY, g->head.rect.top);
        if (g->head.coding == kBitmapRaw) {
            // A raw bitmap has one bit per pixel and rows of whole bytes, so a width of 29 takes
            // (29 + 7) / 8 = 4 bytes a row.
            EXPECT_EQ(g->bitmap.size(), size_t((g->head.width + 7) / 8 * g->head.height));
        }
    }
}

// '!' and 'a' (33 and 97) share a slot of the lookups a string keeps of its glyphs: each
// occurrence must still get its own glyph's bitmap origin.
TEST_F(TextOut, RepeatedGlyphsKeepTheirOwnBitmapOrigins) {
    // The two codes lie 64 apart and so agree in their low six bits. Alternating them makes each
    // letter displace the other in a shared slot, and the third and fourth letters then show
    // whether a stale entry is used.
    start();
    use(L"Arial", 40);
    text(300, 300, L"a!a!");
    const Records page = pages().at(0);
    const auto glyphs = all<PutCharBitmapRecord>(page);
    const auto strings = all<PutStringExRecord>(page);
    ASSERT_EQ(glyphs.size(), 2u);
    ASSERT_EQ(strings.size(), 1u);
    const PutStringExRecord& s = *strings[0];
    ASSERT_EQ(s.head.count, 4);
    // Collects the absolute y of each letter by adding its offset to the running position, so that
    // repeated letters can be compared directly.
    std::vector<int32_t> ys;
    int32_t y = s.head.y;
    for (const IdlGlyphEntry& e : s.glyphs)
        ys.push_back(y += e.dy);
    EXPECT_EQ(ys[0], glyphs[0]->head.originY) << "a";
    EXPECT_EQ(ys[1], glyphs[1]->head.originY) << "!";
    EXPECT_NE(ys[0], ys[1]) << "a and ! have bitmaps of other heights";
    EXPECT_EQ(ys[2], ys[0]) << "a again";
    EXPECT_EQ(ys[3], ys[1]) << "! again";
}

// The origins a string's glyphs are placed by are kept from string to string of one font:
// a string of another size, whose glyphs have other bitmaps, must not get the first font's.
TEST_F(TextOut, EachFontsStringsArePlacedByThatFontsBitmapOrigins) {
    start();
    // The second 40 follows a font of equal size, the 90 changes the size, and the last 40 returns
    // to the first size after another font was in use.
    const int sizes[] = {40, 40, 90, 40};
    for (int i = 0; i < 4; ++i) {
        use(L"Arial", sizes[i]);
        text(300, 300 + 200 * i, L"ab");
    }
    const Records page = pages().at(0);
    // Each string follows the glyphs registered for its font (the second 40 is a font of its
    // own and registers again, or reuses the first's registrations: either way the bitmap
    // records before a string are the last of each code).
    std::vector<const PutCharBitmapRecord*> lastOf(128, nullptr);
    int strings = 0;
    for (const DecodedRecord& r : page) {
        if (const auto* glyph = r.as<PutCharBitmapRecord>()) {
            // A later registration of the same code replaces the earlier one, so a string is
            // compared with the bitmaps most recently sent. The codes of a and b, 97 and 98, stay
            // apart under the mask.
            lastOf.at(glyph->head.code & 127) = glyph;
        } else if (const auto* string = r.as<PutStringExRecord>()) {
            ++strings;
            int32_t y = string->head.y;
            for (const IdlGlyphEntry& e : string->glyphs) {
                y += e.dy;
                ASSERT_NE(lastOf.at(e.code & 127), nullptr);
                EXPECT_EQ(y, lastOf[e.code & 127]->head.originY)
                    << "string " << strings << ", glyph " << codeText(e.code);
            }
        }
    }
    EXPECT_EQ(strings, 4);
}

TEST_F(TextOut, TurnedTextDrawsEveryGlyphWithRegisteredOnesLeftBare) {
    start();
    use(L"Arial", 40, 900);
    text(1000, 2000, L"Hello");
    const Records page = pages().at(0);
    // The font record gives the angle in whole degrees, 90 for the 900 asked for. Turned text has
    // no PutStringEx: each letter gets a record of its own, and the second l has other flags
    // because its bitmap was sent with the first.
    EXPECT_EQ(textOf(page), (std::vector<std::string>{"DefineFontEx 90 4048", "S H 09", "S e 09",
                                                      "S l 09", "S l 48", "S o 09"}));
    const auto glyphs = all<PutCharBitmapRecord>(page);
    ASSERT_EQ(glyphs.size(), 5u);
    // The repeated l is a bare head: 64 bytes, no bitmap offset and no data.
    EXPECT_EQ(glyphs[3]->head.length, 64u);
    EXPECT_EQ(glyphs[3]->head.bitmapOffset, 0u);
    EXPECT_TRUE(glyphs[3]->bitmap.empty());
    // Upwards text: the cell's top lies an ascent to the left of the glyph origin.
    EXPECT_LT(glyphs[0]->head.cellX, glyphs[0]->head.rect.left);
    EXPECT_GT(glyphs[0]->head.rect.top, glyphs[4]->head.rect.top) << "the o is above the H";
}

TEST_F(TextOut, EndUserDefinedCharactersAreDrawnWithTheirDataEachTime) {
    start();
    use(L"EUDC", 40);
    text(300, 300, L"AA");
    text(300, 400, L"A");
    // No glyph is registered and no string record follows. The bitmap goes out again with each A,
    // within one string as well as in the next.
    EXPECT_EQ(textOf(pages().at(0)),
              (std::vector<std::string>{"DefineFontEx 0 6048", "W A 09", "W A 09", "W A 09"}));
}

TEST_F(TextOut, GlyphIndexesRegisterAsGlyphIndexes) {
    start();
    use(L"Arial", 40);
    const WORD indexes[] = {43, 72, 43};
    // With ETO_GLYPH_INDEX, GDI reads the 16-bit units of the string as glyph indexes, so the
    // values are copied in unchanged.
    std::wstring wide(indexes, indexes + 3);
    EXPECT_TRUE(ExtTextOutW(dc_, 300, 300, ETO_GLYPH_INDEX, nullptr, wide.c_str(), 3, nullptr));
    text(300, 400, L"+");  // character code 43 is not glyph 43
    // The indexes 43 and 72 print as "+" and "H" because codeText shows them as characters.
    // Character 43 is registered afresh under a font record with other flags: were the two kinds
    // of code mixed up, the second "T +" would be absent and the wrong glyph drawn.
    EXPECT_EQ(
        textOf(pages().at(0)),
        (std::vector<std::string>{"DefineFontEx 0 4050", "T + 05", "T H 05", "PutStringEx +H+",
                                  "DefineFontEx 0 4048", "T + 09", "PutStringEx +"}));
}

TEST_F(TextOut, APreviewCarriesEachGlyphsOutline) {
    start({{L"preview", L"on"}});
    use(L"Arial", 40);
    text(300, 300, L"Ho");
    const Records page = pages().at(0);
    EXPECT_EQ(textOf(page), (std::vector<std::string>{"DefineFontEx 0 4248", "T H 0B", "T o 0B",
                                                      "PutStringEx Ho"}));
    for (const PutCharBitmapRecord* g : all<PutCharBitmapRecord>(page)) {
        ASSERT_TRUE(g->outline.has_value());
        const GlyphOutline& o = *g->outline;
        EXPECT_EQ(o.flags, 3u);
        ASSERT_FALSE(o.path.subpaths.empty());
        // The outline is drawn from its own top-left corner and covers the glyph bitmap.
        for (const Subpath& s : o.path.subpaths) {
            EXPECT_GE(s.start.x, 0);
            EXPECT_GE(s.start.y, 0);
            // Path points are in sixteenths of a pixel while the width is in pixels: a width of 20
            // allows a start x of up to 21 * 16 = 336.
            EXPECT_LE(s.start.x, (o.width + 1) * 16);
        }
        EXPECT_NEAR(o.left, g->head.rect.left, 1);
        EXPECT_NEAR(o.top, g->head.rect.top, 1);
        EXPECT_NEAR(o.width, g->head.width, 2);
        // The outline lies between the head and the bitmap, so an outline length of 200 puts the
        // bitmap at 64 + 24 + 200 = 288.
        EXPECT_EQ(g->head.bitmapOffset, 64 + 24 + o.length);
    }
    EXPECT_EQ(all<PutCharBitmapRecord>(page)[1]->outline->path.subpaths.size(), 2u)
        << "the o has an inner contour";
}

TEST_F(TextOut, AnOpaqueBackgroundGoesBeforeTheTextAndTheUnderlineAfter) {
    start();
    use(L"Arial", 40, 0, true);
    SetBkMode(dc_, OPAQUE);
    SetBkColor(dc_, RGB(255, 0, 0));
    SetTextColor(dc_, RGB(0, 0, 255));
    text(300, 300, L"Hi");
    const Records page = pages().at(0);
    std::vector<std::string> seen;
    // Glyph and page start records are left out, so that the list shows just the order of colours,
    // rectangles, font and string.
    for (const DecodedRecord& r : page) {
        std::string name = recordName(static_cast<uint8_t>(r.id));
        if (const auto* c = r.as<SetColorRecord>()) {
            const auto& fg = c->colours.at(0);
            name += " " + hex2(c->head.flags) + " " + hex2(fg[0]) + hex2(fg[1]) + hex2(fg[2]);
        }
        if (const auto* rect = r.as<RectRecord>())
            name += " " + std::to_string(rect->head.kind);
        if (r.id != RecordId::PutCharBitmap && r.id != RecordId::PageStart)
            seen.push_back(name);
    }
    // The first rectangle is the background, filled in red before the colour changes to blue. No
    // further SetColor comes before the last rectangle, so the underline takes the colour of the
    // text.
    EXPECT_EQ(seen, (std::vector<std::string>{"SetColor 01 FF0000", "SetBackgroundMode", "SetRop",
                                              "Rect 1", "SetColor 41 0000FF", "DefineFontEx",
                                              "PutStringEx", "Rect 1", "PageEnd"}));
}

// The third glyph's registration finds no memory: the page forgets what it registered, and the
// string is drawn glyph by glyph instead of as a string of registered glyphs.
TEST_F(TextOut, ARegistrationWithoutMemoryDrawsTheStringGlyphByGlyph) {
    start();
    use(L"Arial", 40);
    platform::faults::Fault fault;
    // Two allocations pass and the third fails. The fault is armed after start and use, so that
    // their allocations do not count towards the two.
    fault.skip = 2;
    platform::faults::arm("HeapAlloc", fault);
    text(300, 300, L"Hello");
    const unsigned fired = platform::faults::firedCount("HeapAlloc");
    platform::faults::disarmAll();
    EXPECT_EQ(fired, 1u);
    // The first l is still sent, but H, e and that l are forgotten. The second l and the o are
    // then registered anew. When the string is drawn letter by letter, H and e must therefore
    // bring their bitmaps again (09), while both l and the o go out bare (48).
    EXPECT_EQ(
        textOf(pages().at(0)),
        (std::vector<std::string>{"DefineFontEx 0 4048", "T H 09", "T e 09", "T l 09", "T l 09",
                                  "T o 09", "S H 09", "S e 09", "S l 48", "S l 48", "S o 48"}));
}

// A fixed pitch places the glyphs by the string's character increment; each entry's offset
// leads from one glyph's bitmap origin to the next.
TEST_F(TextOut, AFixedPitchStringStepsByTheCharacterIncrement) {
    start();
    use(L"Courier New", 40);
    text(300, 300, L"Mil");
    const Records page = pages().at(0);
    const auto glyphs = all<PutCharBitmapRecord>(page);
    const auto strings = all<PutStringExRecord>(page);
    ASSERT_EQ(glyphs.size(), 3u);
    ASSERT_EQ(strings.size(), 1u);
    // The three letters differ, so there is one registration for each and glyph i belongs to
    // letter i of the string.
    int32_t x = strings[0]->head.x;
    int32_t y = strings[0]->head.y;
    for (size_t i = 0; i < 3; ++i) {
        x += strings[0]->glyphs[i].dx;
        y += strings[0]->glyphs[i].dy;
        EXPECT_EQ(x, glyphs[i]->head.originX) << i;
        EXPECT_EQ(y, glyphs[i]->head.originY) << i;
    }
    // Courier's advance is 1229/2048 of the em: 24 pixels at 40.
    const auto origin = [&](size_t i) { return glyphs[i]->head.cellX; };
    // The cell positions are compared, not the bitmap origins, because the latter also depend on
    // how far each letter's ink lies from its cell edge. 1229 * 40 / 2048 is 24.004, so each step
    // is 24.
    EXPECT_EQ(origin(1) - origin(0), 24);
    EXPECT_EQ(origin(2) - origin(1), 24);
}

// Dark pixels of a gray band image, row padding left out.
size_t darkPixels(const StretchBltRecord& image) {
    size_t dark = 0;
    // Rows are rowBytes apart, but just the first srcWidth bytes of a row are pixels. One byte is
    // one pixel, and 0x7F still counts as dark while 0x80 does not.
    for (size_t row = 0; row < image.head.rows; ++row)
        for (size_t x = 0; x < image.head.srcWidth; ++x)
            dark += image.pixels.at(row * image.rowBytes + x) < 0x80 ? 1 : 0;
    return dark;
}

// In raster mode the engine draws the text into the band, which goes out as an image.
TEST_F(TextOut, InRasterModeTheTextIsPartOfTheBandImage) {
    start({{L"graphicsmode", L"raster"}});
    use(L"Arial", 40);
    text(300, 300, L"Hello");
    const Records page = pages().at(0);
    EXPECT_TRUE(textOf(page).empty());
    const auto bands = all<StretchBltRecord>(page);
    // At least two bands are needed, so that one without text can be checked as well.
    ASSERT_GE(bands.size(), 2u);
    for (const StretchBltRecord* band : bands) {
        // The count of dark pixels reads one byte per pixel, so another depth must stop the test
        // first.
        ASSERT_EQ(band->head.format & BltFormat::kDepthMask, BltFormat::k8Bit);
        const bool holdsText = band->head.destY <= 300 && 300 < band->head.destY + band->head.rows;
        if (holdsText)
            EXPECT_GT(darkPixels(*band), 500u) << "the band at " << band->head.destY;
        else
            EXPECT_EQ(darkPixels(*band), 0u) << "the band at " << band->head.destY;
    }
}

TEST(TextDdi, TheFontQueriesOfferNoDeviceFonts) {
    PDEV* pdev = createPdev();
    const auto dhpdev = reinterpret_cast<DHPDEV>(pdev);
    HGLYPH glyph = 3;
    // The error code is cleared before each refused call whose code is checked, so that a value
    // left by the call before cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(DrvQueryFont(dhpdev, 0, 1, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(DrvQueryFontData(dhpdev, nullptr, 0, glyph, nullptr, nullptr, 0),
              static_cast<LONG>(FD_ERROR));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_FALSE(DrvQueryAdvanceWidths(dhpdev, nullptr, 0, &glyph, nullptr, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A request for no widths at all succeeds, whereas one for a single width is refused above.
    EXPECT_TRUE(DrvQueryAdvanceWidths(dhpdev, nullptr, 0, &glyph, nullptr, 0));

    // An empty kerning list is not a null pointer: it is an array whose first pair is already the
    // zero pair that ends it.
    const auto* pairs =
        static_cast<const FD_KERNINGPAIR*>(DrvQueryFontTree(dhpdev, 0, 1, QFT_KERNPAIRS, nullptr));
    ASSERT_NE(pairs, nullptr);
    EXPECT_EQ(pairs[0].wcFirst, 0u) << "the list ends at once";
    EXPECT_EQ(pairs[0].wcSecond, 0u);
    EXPECT_EQ(DrvQueryFontTree(dhpdev, 0, 1, QFT_GLYPHSET, nullptr), nullptr);
    EXPECT_EQ(DrvQueryFontTree(nullptr, 0, 1, QFT_KERNPAIRS, nullptr), nullptr);
    // Without a PDEV even the request for no widths fails, though it succeeds with one.
    EXPECT_FALSE(DrvQueryAdvanceWidths(nullptr, nullptr, 0, &glyph, nullptr, 0));
    destroyPdev(pdev);
}

TEST(TextDdi, TextWithoutStringOrFontIsRefused) {
    PDEV* pdev = createPdev();
    // Only the link to the PDEV is filled in, as the call must be turned down before it needs a
    // drawable surface.
    SURFOBJ so{};
    so.dhpdev = reinterpret_cast<DHPDEV>(pdev);
    STROBJ string{};
    SetLastError(0);
    // This call has a surface and a string but no font; the next one lacks the surface too. Both
    // must return FALSE and leave the same error code.
    EXPECT_FALSE(
        DrvTextOut(&so, &string, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_FALSE(DrvTextOut(nullptr, &string, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    destroyPdev(pdev);
}

}  // namespace
}  // namespace graphics_test
