// Captions: the format codes (with the 12-hour clock), the text limits, the placements of one
// and of two captions per position, shared fonts and the records of a caption.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/tests/WatermarkFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Drives the caption code through one CAPWORK. SetUp describes a page of 4800 x 6600 at 600 dpi,
// caption() switches entries on, and expand() or draw() runs them; the tests then check what the
// calls wrote into the entries or the records they produced. The work block holds bare pointers
// into date_, time_, texts_ and styles_, so a test that changes one of those strings must set the
// pointer again. base_ is the page without captions, for a test that draws several times.
class Captions : public WatermarkFixture {
  protected:
    void SetUp() override {
        WatermarkFixture::SetUp();
        cap_.device_width = cap_.document_width = 4800;
        cap_.device_height = cap_.document_height = 6600;
        cap_.resolution = 600;
        cap_.page_number = 3;
        cap_.level = 1;
        cap_.date = date_.c_str();
        cap_.time = time_.c_str();
        cap_.job_name = "report";
        cap_.user_name = "alice";
        cap_.computer_name = "desk7";
        cap_.address = "10.0.0.7";
        // Saved before caption() has touched an entry, so assigning it back to cap_ clears texts,
        // shifts and the results of an earlier draw together.
        base_ = cap_;
        for (CAPSTYLE& s : styles_) {
            copy(s.CAPFONTNAME, "Arial");
            s.CAPFONTPOINT = 12;
            s.CAPFONTSTYLE = 1;
            s.CAPFONTTHICKNESS = 255;
        }
    }
    // Caption n (0 to 3) on at a position with a text.
    void caption(int n, BYTE position, const std::string& text) {
        // The entry keeps a pointer to the characters, so the text is stored in the fixture first;
        // a temporary string would be gone by the time draw() runs.
        texts_[n] = text;
        CAPENTRY& e = cap_.entries[n];
        e.enabled = 1;
        e.position = position;
        e.style = &styles_[n];
        e.text = texts_[n].c_str();
    }
    // Expands through entry 0 and returns a copy of the result. ASSERT can't be used in a function
    // that returns a value, so after a failed expansion the caller still gets whatever the entry
    // holds.
    std::wstring expand(const std::string& text) {
        caption(0, 1, text);
        EXPECT_EQ(QCAP_MakeFormatString(ctx_, dev_, &cap_, &cap_.entries[0]), 1) << text;
        return cap_.entries[0].expanded;
    }
    int draw() { return QCAP_AddHeaderAndFooterForFreeType(ctx_, dev_, &cap_); }

    std::string date_ = "2015/03/13";
    std::string time_ = "13:05:00";
    std::string texts_[CAP_COUNT];
    CAPSTYLE styles_[CAP_COUNT] = {};
    CAPWORK cap_ = {};
    CAPWORK base_ = {};
};

TEST_F(Captions, FormatCodesExpand) {
    struct Case {
        const char* text;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"%P/%Y", L"3/2015"},
        {"100%%", L"100%"},
        {"%Q", L"Q"},
        {"end%", L"end"},
        {"%I:%M %p", L"1:05 PM"},
        {"%A %a %B %b", L"Friday Fri March Mar"},
        {"%y-%m-%d %H", L"15-03-13 13"},
        {"%J/%N/%C/%v", L"report/alice/desk7/10.0.0.7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expand(c.text), c.expected) << c.text;
}

TEST_F(Captions, TheClockHasTwelveHours) {
    struct Case {
        const char* time;
        const wchar_t* expected;
    };
    // Hours 13 and 23 lose twelve, 12 stays 12 PM and 0 becomes 12 AM. With an empty time, what
    // remains is the colon and the blank between the codes.
    const Case cases[] = {
        {"13:05:00", L"1:05 PM"},  {"12:05:00", L"12:05 PM"},
        {"00:05:00", L"12:05 AM"}, {"11:59:59", L"11:59 AM"},
        {"23:00:00", L"11:00 PM"}, {"", L": "},  // no time: the time fields print nothing
    };
    for (const Case& c : cases) {
        time_ = c.time;
        // Assigning to time_ may move its characters, so the pointer is taken again.
        cap_.time = time_.c_str();
        EXPECT_EQ(expand("%I:%M %p"), c.expected) << c.time;
    }
}

TEST_F(Captions, ExpandedTextsAreCutAt255) {
    const std::string longName(200, 'j');
    cap_.job_name = longName.c_str();
    // Two names of 200 characters would make 400, of which 255 remain; a text of exactly 255 loses
    // nothing.
    EXPECT_EQ(expand("%J%J").size(), 255u);
    EXPECT_EQ(expand(std::string(255, 'x')).size(), 255u);
}

TEST_F(Captions, AnEnabledCaptionNeedsOneTo255Bytes) {
    struct Case {
        size_t length;
        int result;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {255, 1}, {256, 0}};
    for (const Case& c : cases) {
        caption(0, 1, std::string(c.length, 'x'));
        EXPECT_EQ(QCAP_FixCapinfo(ctx_, dev_, &cap_), c.result) << "length " << c.length;
    }
}

TEST_F(Captions, AnEmptyEnabledCaptionDrawsNoCaption) {
    caption(0, 1, "A");
    // Entry 0 would be valid alone, but the empty entry fails the whole call, and the A gets no
    // 0x57 record either.
    caption(1, 2, "");
    EXPECT_EQ(draw(), 0);
    EXPECT_TRUE(withId(records(), 0x57).empty());
}

TEST_F(Captions, RecordsOfOneCaption) {
    cap_.black_text = 1;
    styles_[0].CAPFONTCOLORRED = 200;
    caption(0, 1, "Hi");
    ASSERT_EQ(draw(), 1);
    // The two 0x57 records are the letters H and i, after the font's 0x56 record. The second 0x30
    // record carries the style's red of 200 even though black_text is set.
    EXPECT_EQ(ids(), (std::vector<int>{0x40, 0x30, 0x31, 0x10, 0x30, 0x56, 0x57, 0x57}));
    const std::vector<Bytes> all = records();
    EXPECT_EQ(hex(all[1]), hex(Bytes{0x30, 8, 0x41, 0, 0, 0, 0, 0}));
    EXPECT_EQ(hex(all[4]), hex(Bytes{0x30, 8, 0x41, 0, 200, 0, 0, 0}));
    const Bytes& font = all[5];
    EXPECT_EQ(at16(font, 8), 0);
    EXPECT_EQ(at16(font, 10), 100);  // 12 points at 600 dpi
    EXPECT_EQ(dev_->define_fontex[0], 0x56);
    // Upper left: 3 mm in from the left and top edges.
    const int32_t e = static_cast<int32_t>(600 * 0.1181102);
    EXPECT_EQ(cap_.entries[0].y, e);
    EXPECT_EQ(at32(all[6], 12), e);
    EXPECT_EQ(at16(all[6], 60), 'H');
    EXPECT_EQ(at16(all[7], 60), 'i');
    const WMKCELL& h = cap_.entries[0].cells[0];
    const WMKCELL& i = cap_.entries[0].cells[1];
    // The i starts where the three parts of the H's cell end. If its own a is negative, say -2,
    // the record begins 2 further left.
    EXPECT_EQ(at32(all[7], 8), cap_.entries[0].x + h.a + h.b + h.c - (i.a < 0 ? -i.a : 0));
}

TEST_F(Captions, TwoCaptionsAtUpperLeftAreSeparatedBySpaces) {
    caption(0, CAPPOSITION_UPPERLEFT, "A");
    caption(1, CAPPOSITION_UPPERLEFT, "B");
    ASSERT_EQ(draw(), 1);
    const CAPENTRY& a = cap_.entries[0];
    const CAPENTRY& b = cap_.entries[1];
    EXPECT_EQ(b.separated, 1);
    EXPECT_EQ(b.x, a.x + a.text_width + 2 * a.space_width);
    EXPECT_EQ(b.y, a.y);
}

TEST_F(Captions, TwoCaptionsAtUpperCenterAreCentredAsOneLine) {
    caption(0, CAPPOSITION_UPPERCENTER, "Alpha");
    caption(1, CAPPOSITION_UPPERCENTER, "Beta");
    ASSERT_EQ(draw(), 1);
    const CAPENTRY& a = cap_.entries[0];
    const CAPENTRY& b = cap_.entries[1];
    const int32_t S = a.text_width + b.text_width;  // B's width holds the space
    EXPECT_EQ(cap_.position_widths[1], S);
    // The pair is centred by its joint width: with S = 301 it would start at 2400 - 150 = 2250.
    EXPECT_EQ(a.x, 4800 / 2 - S / 2);
    EXPECT_EQ(b.x, a.x + a.text_width + a.space_width);
}

TEST_F(Captions, PlacementsKeepCaptionsOnThePage) {
    struct Case {
        BYTE position;
        int32_t shiftX, shiftY;
        const char* name;
    };
    const Case cases[] = {
        {CAPPOSITION_UPPERRIGHT, 500, 0, "upper right pushed right"},
        {CAPPOSITION_UPPERLEFT, -500, -500, "upper left pushed off the corner"},
        {CAPPOSITION_LOWERCENTER, 0, 900, "lower centre pushed down"},
        {CAPPOSITION_LOWERRIGHT, 0, 0, "lower right"},
    };
    for (const Case& c : cases) {
        // Clears the shifts and results of the previous case, which caption() doesn't reset.
        cap_ = base_;
        caption(0, c.position, "Footer");
        cap_.entries[0].shift_x = c.shiftX;
        cap_.entries[0].shift_y = c.shiftY;
        ASSERT_EQ(draw(), 1) << c.name;
        const CAPENTRY& e = cap_.entries[0];
        const int32_t eM = static_cast<int32_t>(600 * 0.1181102);
        switch (c.position) {
            case CAPPOSITION_UPPERRIGHT:
                // The shift of 500 would carry the text over the edge, so its right end is held at
                // 4800.
                EXPECT_EQ(e.x + e.text_width, 4800) << c.name;
                break;
            case CAPPOSITION_UPPERLEFT:
                EXPECT_EQ(e.x, 0) << c.name;
                EXPECT_EQ(e.y, 0) << c.name;
                break;
            case CAPPOSITION_LOWERCENTER:
                EXPECT_EQ(e.y, 6600 - e.extent_height) << c.name;
                break;
            default:
                // Without a shift the margin applies: 600 * 0.1181102 is cut to 70, so the text
                // ends at 4730 across and 6530 down.
                EXPECT_EQ(e.x, 4800 - eM - e.text_width) << c.name;
                EXPECT_EQ(e.y, 6600 - eM - e.extent_height) << c.name;
        }
    }
}

TEST_F(Captions, CaptionsOfOneFaceShareOneFont) {
    caption(0, CAPPOSITION_UPPERLEFT, "One");
    caption(1, CAPPOSITION_LOWERLEFT, "Two");
    caption(2, CAPPOSITION_LOWERRIGHT, "Three");
    styles_[2].CAPFONTPOINT = 20;
    ASSERT_EQ(draw(), 1);
    EXPECT_EQ(cap_.entries[0].owns_font, 1);
    // Entry 1 has the same style as entry 0 and borrows its font; entry 2 differs in its 20 points
    // and gets its own. Each caption still writes a 0x56 record, hence three.
    EXPECT_EQ(cap_.entries[1].owns_font, 0);
    EXPECT_EQ(cap_.entries[2].owns_font, 1);
    EXPECT_EQ(withId(records(), 0x56).size(), 3u);
}

TEST_F(Captions, OnATurnedPageTheFontCarriesTheRotation) {
    cap_.rotation = 90;
    cap_.device_width = 6600;
    cap_.device_height = 4800;
    cap_.level = 2;
    caption(0, CAPPOSITION_UPPERLEFT, "P");
    ASSERT_EQ(draw(), 1);
    const Bytes font = withId(records(), 0x56).front();
    EXPECT_EQ(at16(font, 8), 270);
    EXPECT_EQ(at16(font, 32), 90);
    const Bytes ch = withId(records(), 0x57).front();
    EXPECT_EQ(ch[2], 11);  // page-level captions carry their outline
    const CAPENTRY& e = cap_.entries[0];
    EXPECT_EQ(at32(ch, 12), e.x - (e.cells[0].a < 0 ? -e.cells[0].a : 0));
    // The axes change places: the caption's x goes to offset 12, and offset 8 counts its y back
    // from the far end. With y = 70 and a height of 100 it would be 6600 - 170 = 6430.
    EXPECT_EQ(at32(ch, 8), 6600 - (e.y + e.extent_height));
}

}  // namespace
