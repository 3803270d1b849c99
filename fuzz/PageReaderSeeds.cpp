#include "fuzz/PageReaderSeeds.h"

#include <cstdint>

#include "driver/gr/mono/qivs/displaylist/DisplayListCodec.h"
#include "driver/gr/mono/qivs/displaylist/DisplayListFormat.h"

namespace fuzz {

namespace {

using namespace DisplayList;
using Bytes = std::vector<uint8_t>;

uint8_t id(RecordId r) {
    return static_cast<uint8_t>(r);
}

void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void pageStart(Bytes& out) {
    append(out, IdlPageStart{id(RecordId::PageStart), 0, {0, 0}, 4960, 7016, 600, 600});
}

void state(Bytes& out) {
    append(out, IdlSetColorHead{id(RecordId::SetColor), 8, ColorFlags::kRgb, 0});
    out.insert(out.end(), {0x20, 0x40, 0x60, 0});
    append(out, IdlSetRop{id(RecordId::SetRop), 0x66, {0, 0}});
    append(out, IdlSetBackgroundMode{id(RecordId::SetBackgroundMode), kBackgroundTransparent, {}});
    append(out, IdlSetLineStyle{id(RecordId::SetLineStyle), 1, 3, 0xF0F0F0F0});
    append(out, IdlLineStyleShift{id(RecordId::LineStyleShift), 4, {}});
    append(out, IdlSetLineCap{id(RecordId::SetLineCap), kCapFlat, {}});
    append(out, IdlSetLineJoin{id(RecordId::SetLineJoin), kJoinMiter, {}, kDefaultMiterLimit});
}

void shapes(Bytes& out) {
    append(out, IdlRect{id(RecordId::Rect), 0, 1, 0, kRectPaintLength, {100, 100, 400, 300}});
    append(out, RectL{100, 100, 400, 300});
    append(out, IdlRect{id(RecordId::Rect), 0, 5, 0, kRectClipLength, {0, 0, 4960, 7016}});
    // A stroked line of three points and a closed curve.
    append(out,
           IdlPathHead{
               id(RecordId::PolyLine), 0, 0, 0, 28 + 12 + 2 * 12, {10, 10, 90, 60}, 2 * 2 + 3});
    append(out, IdlSubpathHead{2, 160, 160});
    append(out, IdlLineElement{kLineElement, 800, 160});
    append(out, IdlLineElement{kLineElement, 1440, 960});
    append(out, IdlPathHead{id(RecordId::PolyBezier),
                            0,
                            2 | PathFlags::kClosed,
                            0,
                            28 + 12 + 28 + 12,
                            {0, 0, 50, 50},
                            3 + 7 + 3});
    append(out, IdlSubpathHead{2, 0, 0});
    append(out, IdlCurveElement{kCurveElement, 160, 0, 800, 160, 800, 800});
    append(out, IdlLineElement{kLineElement, 0, 0});
    Bytes spans;
    const IdlSpan16 rows[] = {{5, 1, 9}, {6, 2, 8}, {6, 12, 14}, {3, 0, 4}, {4, 1, 3}};
    for (const IdlSpan16& s : rows)
        append(spans, s);
    append(out, IdlScanlineHead{
                    id(RecordId::Scanline), 0, 0, 0, uint32_t(24 + spans.size()), {0, 0, 20, 10}});
    out.insert(out.end(), spans.begin(), spans.end());
}

void images(Bytes& out) {
    // A 1-bit image of 8 x 2 with its black and white palette.
    const uint8_t palette[6] = {0, 0, 0, 0xFF, 0xFF, 0xFF};
    append(out, IdlStretchBltHead{id(RecordId::StretchBlt),
                                  0,
                                  BltFormat::k1Bit,
                                  0,
                                  56 + 6 + 8,
                                  {10, 10, 18, 12},
                                  0,
                                  0,
                                  8,
                                  2,
                                  10,
                                  10,
                                  8,
                                  2});
    out.insert(out.end(), palette, palette + 6);
    out.insert(out.end(), {0xAA, 0, 0, 0, 0x55, 0, 0, 0});
    // An 8-bit gray image of 4 x 3 whose rows are coded as changes to the row above.
    Bytes code;
    put32(code, 5);
    code.insert(code.end(), {0x03, 1, 2, 3, 4});
    put32(code, 2);
    code.insert(code.end(), {0xA0, 9});
    put32(code, 0);
    const uint32_t padded = uint32_t((code.size() + 3) & ~size_t(3));
    append(out, IdlStretchBltHead{id(RecordId::StretchBlt),
                                  BltFlagsA::kCompressed,
                                  BltFormat::k8Bit | BltFormat::kNoPalette,
                                  0,
                                  56 + 4 + padded,
                                  {0, 0, 4, 3},
                                  0,
                                  0,
                                  4,
                                  3,
                                  0,
                                  0,
                                  4,
                                  3});
    put32(out, uint32_t(code.size()));
    code.resize(padded, 0);
    out.insert(out.end(), code.begin(), code.end());
    // A patterned 1-bit brush of 32 x 32.
    append(out, IdlDefineBrushHead{id(RecordId::DefineBrush), BrushFlags::kPatterned,
                                   kBrushPatternSize, 1, 128});
    for (int i = 0; i < 128; ++i)
        out.push_back(static_cast<uint8_t>(i & 1 ? 0xAA : 0x55));
    out.insert(out.end(), {0, 0});
}

void text(Bytes& out) {
    const std::u16string name = u"Arial";
    append(out, IdlDefineFontExHead{id(RecordId::DefineFontEx),
                                    0,
                                    0,
                                    0,
                                    FontExFlags::kCharCodes | FontExFlags::kAlways4000,
                                    400,
                                    30,
                                    40,
                                    40,
                                    uint16_t(32 + 2 * (name.size() + 1)),
                                    0,
                                    -2,
                                    0,
                                    {}});
    for (char16_t c : name)
        out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8)});
    out.insert(out.end(), {0, 0});
    // 'T' registers the glyph of A with its 2-byte rows, 'S' draws it again from the cache.
    const Bytes bitmap(16, 0x3C);
    append(out, IdlPutCharBitmapHead{id(RecordId::PutCharBitmap),
                                     CharSubId::kRegister,
                                     CharFlags::kBitmap | CharFlags::kCharCode,
                                     0,
                                     uint32_t(64 + bitmap.size()),
                                     {0, 0, 16, 8},
                                     0,
                                     0,
                                     64,
                                     0,
                                     0,
                                     16,
                                     8,
                                     int32_t(bitmap.size()),
                                     0,
                                     'A',
                                     kBitmapRaw,
                                     0});
    out.insert(out.end(), bitmap.begin(), bitmap.end());
    append(out, IdlPutCharBitmapHead{id(RecordId::PutCharBitmap),
                                     CharSubId::kDraw,
                                     CharFlags::kRegistered | CharFlags::kCharCode,
                                     0,
                                     64,
                                     {200, 300, 216, 308},
                                     200,
                                     300,
                                     0,
                                     200,
                                     300,
                                     16,
                                     8,
                                     0,
                                     0,
                                     'A',
                                     kBitmapRaw,
                                     0});
    append(out, IdlPutStringExHead{id(RecordId::PutStringEx),
                                   0,
                                   CharFlags::kCharCode,
                                   0,
                                   36 + 12,
                                   {300, 280, 400, 310},
                                   300,
                                   300,
                                   2,
                                   0});
    append(out, IdlGlyphEntry{0, 0, 'A'});
    append(out, IdlGlyphEntry{20, 0, 'A'});
    append(out, IdlComment{id(RecordId::Comment), 0, 8, 0});
    out.insert(out.end(), {'n', 'o', 't', 'e'});
}

Bytes samplePage() {
    Bytes page;
    pageStart(page);
    state(page);
    shapes(page);
    images(page);
    text(page);
    append(page, IdlPageEnd{id(RecordId::PageEnd), {}});
    return page;
}

std::string seed(uint8_t rotation, uint8_t writeSize, const Bytes& page) {
    std::string s = {char(rotation), char(writeSize)};
    s.append(page.begin(), page.end());
    return s;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> pageReaderSeeds() {
    const Bytes page = samplePage();
    Bytes two = page;
    two.insert(two.end(), page.begin(), page.end());
    return {
        {"page_whole", seed(0, 255, page)},          {"page_turned90_cut7", seed(1, 6, page)},
        {"page_turned180_cut64", seed(2, 63, page)}, {"page_turned270_cut1", seed(3, 0, page)},
        {"two_pages_cut100", seed(0, 99, two)},
    };
}

}  // namespace fuzz
