// Device-font text: the single-byte set with its special characters and two-byte pages, and the
// Shift-JIS set, whose other characters go through the system's ANSI code page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/dl_out_font.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes convert(const std::u16string& text, int8_t mode, int32_t length = -1) {
    uint8_t out[64] = {};
    std::vector<uint16_t> units(text.begin(), text.end());
    if (length < 0)
        length = static_cast<int32_t>(units.size() * 2);
    int32_t n = convert_devfont_text(out, units.data(), length, mode);
    return Bytes(out, out + n);
}

std::string hex(const Bytes& b) {
    std::string s;
    char buf[4];
    for (uint8_t c : b) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        s += buf;
    }
    return s;
}

struct Case {
    char16_t u;
    Bytes expected;
};

class DevFontTextTest : public ::testing::Test {
  protected:
    platform::testing::TempRoot root_;
};

TEST_F(DevFontTextTest, SingleByteSet) {
    const Case cases[] = {
        {u'\u0041', {0x41}},       {u'\u00E9', {0xE9}},       {u'\u00A0', {0xA0}},
        {u'\u2026', {0x85}},       {u'\u0152', {0x8C}},       {u'\u2122', {0x99}},
        {u'\u0080', {0x80}},       {u'\u009E', {0x9E}},       {u'\u20AC', {0x91, 0xAC}},
        {u'\u0085', {0x81, 0x85}}, {u'\u0394', {0x84, 0x94}}, {u'\u0E01', {0x8D, 0x01}},
        {u'\u1E00', {0x8F, 0x00}}, {u'\u3042', {0x99, 0x42}}, {u'\uFA4F', {0x9D, 0x4F}},
        {u'\uFA50', {0x80}},       {u'\uFF21', {0x9E, 0x21}}, {u'\u0700', {0x80}},
        {u'\u4E00', {0x80}},
    };
    for (const Case& c : cases) {
        for (int8_t mode : {int8_t(0), int8_t(2)}) {
            EXPECT_EQ(convert(std::u16string(1, c.u), mode), c.expected)
                << "U+" << std::hex << int(c.u) << " mode " << int(mode) << ": got "
                << hex(convert(std::u16string(1, c.u), mode));
        }
    }
}

TEST_F(DevFontTextTest, ShiftJisSetUnderCodePage932) {
    platform::setMachineSetting(L"AnsiCodePage", L"932");
    const Case cases[] = {
        {u'\u0041', {0x41}},       {u'\u0080', {0x80}},  // special code that is no lead byte
        {u'\u2026', {0x81, 0x63}},  // 0x85 is a lead byte: the code page's own code
        {u'\u3042', {0x82, 0xA0}},  // hiragana a
        {u'\u5C71', {0x8E, 0x52}},  // a kanji
        {u'\uFF71', {0xB1}},        // a half-width katakana: one byte
    };
    for (const Case& c : cases) {
        Bytes got = convert(std::u16string(1, c.u), DEVFONT_TEXT_SJIS);
        EXPECT_EQ(got, c.expected) << "U+" << std::hex << int(c.u) << ": got " << hex(got);
    }
}

TEST_F(DevFontTextTest, LengthCountsWholeCharactersInBytes) {
    EXPECT_EQ(convert(u"AB", 0, 3), Bytes({0x41}));  // 3 bytes: one character
    EXPECT_EQ(convert(u"AB", 0, 1), Bytes());
    EXPECT_EQ(convert(u"A\u20ACB", 0), Bytes({0x41, 0x91, 0xAC, 0x42}));
    EXPECT_EQ(convert_devfont_text(nullptr, nullptr, 4, 0), 0);
}

}  // namespace
