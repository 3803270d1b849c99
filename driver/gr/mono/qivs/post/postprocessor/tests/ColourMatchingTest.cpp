// The colour-matching controls of a page: opening them from profile files and merged profiles,
// set-colour records, brushes, pixels through the result cache, black kept, tone-curve images,
// and the paper-type id for printer-side matching.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/cmm_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/cmm_sub_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/IccProfile.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

using Bytes = std::vector<BYTE>;

// Every node: red = 255 - red input, green = 100, blue = blue input; black becomes (255, 100, 0).
void invertRed(int r, int, int b, uint8_t out[3]) {
    out[0] = static_cast<uint8_t>(255 - std::min(16 * r, 255));
    out[1] = 100;
    out[2] = static_cast<uint8_t>(std::min(16 * b, 255));
}

// Holds a device with its colour-matching controls, a heap and a profile file on disk. Tests fill
// in the controls and open them with init_CmmCtrl_Obj; whatever is still open is ended in
// TearDown.
class ColourMatchingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        POSTLOG_SetFilePath("C:\\match.log");
        // Only exceptions are logged, so that a test can look for the one a failed profile leaves.
        POSTLOG_SetFlags(POSTLOG_FLAG_EXCEPTION);
        dev_.heap = HeapCreate(0, 4096, 0);
        ASSERT_NE(dev_.heap, nullptr);
        const Bytes p = iccprofile::rgbProfile(iccprofile::Lut8(invertRed));
        writeFile(L"C:\\invert.icc", p);
    }
    void TearDown() override {
        // The controls are ended while the device's heap still exists. The log flags are global,
        // so they are put back for tests that run later in the same process.
        end_CmmCtrl_Obj(&dev_);
        HeapDestroy(dev_.heap);
        POSTLOG_SetFlags(0xFFFF);
    }
    void writeFile(const wchar_t* path, const Bytes& bytes) {
        platform::testing::writeFile(platform::hostPath(path),
                                     std::string(bytes.begin(), bytes.end()));
    }
    // Opens every control on the inverting profile with the method.
    void openAll(BYTE method) {
        for (CMMCTRL& c : dev_.cmm) {
            c.mode = CMM_MODE_PROFILE;
            c.method = method;
            c.profile_name = "C:\\invert.icc";
        }
        init_CmmCtrl_Obj(&ctx_, &dev_);
        for (CMMCTRL& c : dev_.cmm)
            ASSERT_NE(c.table, nullptr);
    }
    CMMCTRL& image() { return dev_.cmm[CMM_IMAGE]; }
    std::string log() const {
        return platform::testing::readFile(platform::hostPath(L"C:\\match.log"));
    }

    // Declared first, so it is destroyed last, after the device and context.
    platform::testing::TempRoot root_;
    DEVSTATE dev_{};
    DRIVERCTX ctx_{};
};

// A StretchBlt record of 24-bit rows, with the tone curve when one is given.
Bytes stretchBlt(int32_t width, int32_t height, const Bytes& rows, const Bytes& curve) {
    Bytes r(56);
    r[0] = 0x20;
    r[2] = 4;
    r[3] = curve.empty() ? 0 : 0x10;
    // The length covers head, rows and curve, so it matches the real buffer even where a test
    // hands over too few bytes.
    const DWORD length = static_cast<DWORD>(56 + rows.size() + curve.size());
    std::memcpy(&r[4], &length, 4);
    std::memcpy(&r[32], &width, 4);  // the source size, after the box and the source origin
    std::memcpy(&r[36], &height, 4);
    r.insert(r.end(), rows.begin(), rows.end());
    r.insert(r.end(), curve.begin(), curve.end());
    return r;
}

}  // namespace

// Three controls open and one fails. The failing one must drop to CMM_MODE_NONE with no table, so
// that later calls pass colours through unchanged, and it must not take the others with it.
TEST_F(ColourMatchingTest, AMissingProfileSwitchesOnlyItsControlOff) {
    for (CMMCTRL& c : dev_.cmm) {
        c.mode = CMM_MODE_PROFILE;
        c.profile_name = "C:\\invert.icc";
    }
    dev_.cmm[CMM_FILL].profile_name = "C:\\missing.icc";
    init_CmmCtrl_Obj(&ctx_, &dev_);
    EXPECT_EQ(dev_.cmm[CMM_FILL].mode, CMM_MODE_NONE);
    EXPECT_EQ(dev_.cmm[CMM_FILL].table, nullptr);
    for (int k : {CMM_IMAGE, CMM_TEXT, CMM_LINE}) {
        EXPECT_EQ(dev_.cmm[k].mode, CMM_MODE_PROFILE) << k;
        EXPECT_NE(dev_.cmm[k].table, nullptr) << k;
        // Without a tone curve the table in use is the profile itself; a curve image switches to
        // another table for its own duration.
        EXPECT_EQ(dev_.cmm[k].table, dev_.cmm[k].profile) << k;
        EXPECT_NE(dev_.cmm[k].result_cache, nullptr) << k;
        EXPECT_NE(dev_.cmm[k].tetra_cache, nullptr) << k;
        EXPECT_EQ(dev_.cmm[k].profile_file, nullptr) << k;
    }
    EXPECT_NE(log().find("TRUE EXCEPTION"), std::string::npos);
    // A colour through the switched-off control stays.
    BYTE color[3] = {1, 2, 3};
    CmmSetOneColor(color, 0, &dev_.cmm[CMM_FILL]);
    EXPECT_EQ(Bytes(color, color + 3), (Bytes{1, 2, 3}));
    // Called here to check that the pointers are cleared. TearDown calls it again, which works
    // because nothing is left to free.
    end_CmmCtrl_Obj(&dev_);
    for (const CMMCTRL& c : dev_.cmm) {
        EXPECT_EQ(c.profile, nullptr);
        EXPECT_EQ(c.table, nullptr);
        EXPECT_EQ(c.result_cache, nullptr);
        EXPECT_EQ(c.tetra_cache, nullptr);
    }
}

// The profile exists and the mode asks for it, yet a mono page opens neither table nor cache. Only
// adjust_on decides whether a control gets working values.
TEST_F(ColourMatchingTest, AMonoPageOnlySetsUpTheAdjustment) {
    dev_.mono = 1;
    dev_.cmm[CMM_TEXT].adjust_on = 1;
    dev_.cmm[CMM_TEXT].adjust_setting[0] = 10;
    for (CMMCTRL& c : dev_.cmm) {
        c.mode = CMM_MODE_PROFILE;
        c.profile_name = "C:\\invert.icc";
    }
    init_CmmCtrl_Obj(&ctx_, &dev_);
    // Only the text control has working values: a mono page keeps luminance and contrast as
    // set, the others plus 50.
    const CMMCTRL& text = dev_.cmm[CMM_TEXT];
    EXPECT_EQ(text.adjust[0], 10);
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(text.adjust[i], 50) << i;
    // These controls have adjust_on at 0, so their working values keep the zeros of the
    // initialised device.
    for (int k : {CMM_IMAGE, CMM_FILL, CMM_LINE})
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(dev_.cmm[k].adjust[i], 0) << "control " << k << " value " << i;
    for (const CMMCTRL& c : dev_.cmm) {
        EXPECT_EQ(c.result_cache, nullptr);
        EXPECT_EQ(c.table, nullptr);
    }
}

TEST_F(ColourMatchingTest, ControlsOfAMergedProfileTakeTheirEntry) {
    // A merged file with a single entry: the count stands at offset 68 and the position of the
    // entry table, 92, at offset 72.
    Bytes file(92);
    iccprofile::put32(file, 68, 1);
    iccprofile::put32(file, 72, 92);
    const Bytes p = iccprofile::rgbProfile(iccprofile::Lut8(invertRed));
    // One entry takes 16 bytes, so the table ends at 108, where the profile itself begins. The
    // entry names that offset and the profile's size.
    file.resize(108);
    file[92 + 1] = 0x31;               // kind "1"
    file[94] = 0x39, file[95] = 0x39;  // any paper
    iccprofile::putSig(file, 96, "RGB ");
    iccprofile::put32(file, 100, 108);
    iccprofile::put32(file, 104, static_cast<uint32_t>(p.size()));
    file.insert(file.end(), p.begin(), p.end());
    writeFile(L"C:\\merged.DAT", file);
    // A control is served from the merged file when its profile name equals this path; profile_id
    // then selects the entry by kind.
    std::strcpy(dev_.merged_profile, "C:\\merged.DAT");
    for (CMMCTRL& c : dev_.cmm) {
        c.mode = CMM_MODE_PROFILE;
        c.profile_name = "C:\\merged.DAT";
        c.profile_id = 1;
    }
    // The line control finds no entry and is switched off, just as with a missing file.
    dev_.cmm[CMM_LINE].profile_id = 2;  // no entry of kind "2"
    init_CmmCtrl_Obj(&ctx_, &dev_);
    EXPECT_NE(image().table, nullptr);
    EXPECT_EQ(dev_.cmm[CMM_LINE].mode, CMM_MODE_NONE);
    BYTE color[3] = {0, 50, 0};
    CmmSetOneColor(color, 0, &image());
    EXPECT_EQ(Bytes(color, color + 3), (Bytes{255, 100, 0}));
    BYTE id = 0;
    EXPECT_EQ(GetPaperTypeIDFromMergedProfile(&ctx_, &dev_, &id), 1);
    EXPECT_EQ(id, 1);
    // With all names pointing to the plain profile, no control uses the merged file any more and
    // the paper-type call returns 0, although merged_profile is still set.
    for (CMMCTRL& c : dev_.cmm)
        c.profile_name = "C:\\invert.icc";
    EXPECT_EQ(GetPaperTypeIDFromMergedProfile(&ctx_, &dev_, &id), 0) << "no merged profile";
}

// Bit 0 says that there are colours, and each of bits 3, 4 and 5 adds one more. They lie packed
// one after another, so with 0x21 the second colour follows the first directly and a third is left
// alone. Without force, a colour with three equal parts is kept, not just black.
TEST_F(ColourMatchingTest, SetColorRecordsMatchEachColourOnce) {
    openAll(CMM_METHOD_TRIANGLE);
    struct Case {
        const char* what;
        BYTE flags;
        BYTE force;
        Bytes colours, expected;
    };
    const Case cases[] = {
        {"a colour", 0x01, 0, {0, 50, 0}, {255, 100, 0}},
        {"a gray with force 0 stays", 0x01, 0, {9, 9, 9}, {9, 9, 9}},
        {"black with force 0 stays", 0x01, 0, {0, 0, 0}, {0, 0, 0}},
        {"a gray with force is matched", 0x01, 1, {0, 0, 0}, {255, 100, 0}},
        {"no colours", 0x00, 1, {0, 50, 0}, {0, 50, 0}},
        {"bits 0 and 5: the second colour too, nothing beyond",
         0x21,
         0,
         {0, 50, 0, 0, 60, 0, 0, 70, 0},
         {255, 100, 0, 255, 100, 0, 0, 70, 0}},
        {"bits 3, 4, 5: four colours",
         0x39,
         0,
         {0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0},
         {255, 100, 0, 255, 100, 0, 255, 100, 0, 255, 100, 0}},
    };
    for (const Case& c : cases) {
        Bytes colours = c.colours;
        // Cleared for each case, because the mark left by the previous one would stop the
        // matching.
        WORD flags = 0;
        CmmSetColor(&dev_, c.flags, c.force, colours.data(), &image(), &flags);
        EXPECT_EQ(colours, c.expected) << c.what;
    }
    // A record matched once is left alone.
    Bytes colours = {0, 50, 0};
    WORD flags = 0;
    CmmSetColor(&dev_, 0x01, 0, colours.data(), &image(), &flags);
    // Matching marks the record with 2, adjustment with 1 and the two-colour rewrite with 4. As
    // the bits differ, one step does not block another.
    EXPECT_EQ(flags, 0x02);
    colours = {0, 50, 0};
    CmmSetColor(&dev_, 0x01, 0, colours.data(), &image(), &flags);
    EXPECT_EQ(colours, (Bytes{0, 50, 0}));
}

// Bits 0 and 3 belong to the first control, bits 4 and 5 to the second. Clearing table loses no
// memory, since profile still holds the same pointer for end_CmmCtrl_Obj.
TEST_F(ColourMatchingTest, APairSplitsTheColoursBetweenItsControls) {
    openAll(CMM_METHOD_TRIANGLE);
    dev_.cmm[CMM_LINE].mode = CMM_MODE_NONE;  // the second matches nothing...
    dev_.cmm[CMM_LINE].table = nullptr;       // ...so its colours stay
    Bytes colours = {0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0};
    WORD flags = 0;
    CmmSetColorPair(0x39, colours.data(), &dev_.cmm[CMM_FILL], &dev_.cmm[CMM_LINE], 0, 0, &flags);
    EXPECT_EQ(colours, (Bytes{255, 100, 0, 255, 100, 0, 0, 3, 0, 0, 4, 0}));
    EXPECT_EQ(flags, 0x02);
}

// Neither brushes nor pixels have the gray exception of set-colour records. Bytes run blue, green,
// red, so black, matched to red 255 and green 100, is stored as 0, 100, 255. Both methods must
// give the same results.
TEST_F(ColourMatchingTest, BrushesAndPixelsMatchGraysToo) {
    for (BYTE method : {CMM_METHOD_TRIANGLE, CMM_METHOD_TETRA}) {
        // Ends the controls of the previous round before they are opened with the next method; in
        // the first round none is open yet.
        end_CmmCtrl_Obj(&dev_);
        openAll(method);
        BYTE brush[3] = {0, 0, 0};  // blue, green, red
        CmmBrushColor(0x01, brush, &dev_.cmm[CMM_FILL]);
        EXPECT_EQ(Bytes(brush, brush + 3), (Bytes{0, 100, 255})) << int(method);
        BYTE none[3] = {0, 0, 0};
        CmmBrushColor(0x00, none, &dev_.cmm[CMM_FILL]);
        EXPECT_EQ(Bytes(none, none + 3), (Bytes{0, 0, 0}));
        Bytes pixels = {9, 9, 9, 0, 0, 255};
        CmmImageColor(true, pixels.data(), 2, &image());
        EXPECT_EQ(pixels, (Bytes{9, 100, 247, 0, 100, 0})) << int(method);
    }
}

// The same call treats black differently by method: the triangle form leaves it, the tetrahedral
// form matches it like any other pixel. The gray pixel beside it shows that matching took place in
// both.
TEST_F(ColourMatchingTest, KeepBlackLeavesBlackToTheTetrahedralMatchingOnly) {
    struct Case {
        BYTE method;
        Bytes expected;
    };
    const Case cases[] = {
        {CMM_METHOD_TRIANGLE, {0, 0, 0, 9, 100, 247}},   // black never looked up
        {CMM_METHOD_TETRA, {0, 100, 255, 9, 100, 247}},  // matched with the others
    };
    for (const Case& c : cases) {
        end_CmmCtrl_Obj(&dev_);
        openAll(c.method);
        // With adjust_on at 0 the opening left these values at zero, which the adjustment would
        // take as 50 below neutral.
        for (int8_t& a : image().adjust)
            a = 50;  // neutral: the keep-black forms always adjust
        Bytes pixels = {0, 0, 0, 9, 9, 9};
        CmmImageColorKeepBlack(true, pixels.data(), 2, &image());
        EXPECT_EQ(pixels, c.expected) << int(c.method);
    }
}

// The cache keeps one result per slot and compares the full colour before it answers. The first
// argument of false skips the profile, so the outcome depends on the adjustment alone and a
// changed balance can reveal whether a result was stored or computed.
TEST_F(ColourMatchingTest, ColoursSharingASlotReplaceEachOther) {
    openAll(CMM_METHOD_TRIANGLE);
    image().adjust_on = 1;
    for (int8_t& a : image().adjust)
        a = 50;
    // The slot is the packed colour modulo CMM_CACHE_SLOTS, so adding the slot count changes the
    // colour but not the slot.
    const DWORD first = 0x000102, second = first + CMM_CACHE_SLOTS;  // one slot
    // Lays a packed colour out as blue, green, red, with the expected shift added to each byte.
    auto pixel = [](DWORD v, int plus) {
        return Bytes{BYTE((v >> 16) + plus), BYTE((v >> 8) + plus), BYTE(v + plus)};
    };
    // A changed colour balance shows whether a result was computed again or read back.
    auto balance = [this](int8_t v) {
        image().adjust[3] = image().adjust[4] = image().adjust[5] = v;
    };
    Bytes a = pixel(first, 0);
    CmmImageColor(false, a.data(), 1, &image());
    EXPECT_EQ(a, pixel(first, 0)) << "neutral";
    balance(80);
    Bytes cached = pixel(first, 0);
    CmmImageColor(false, cached.data(), 1, &image());
    EXPECT_EQ(cached, pixel(first, 0)) << "the same colour is read back";
    Bytes b = pixel(second, 0);
    CmmImageColor(false, b.data(), 1, &image());
    EXPECT_EQ(b, pixel(second, 30)) << "a different colour in the slot is no hit";
    Bytes again = pixel(first, 0);
    CmmImageColor(false, again.data(), 1, &image());
    EXPECT_EQ(again, pixel(first, 30)) << "the first was replaced and is computed again";
    balance(50);
    Bytes hit = pixel(first, 0);
    CmmImageColor(false, hit.data(), 1, &image());
    EXPECT_EQ(hit, pixel(first, 30)) << "now it is cached";
}

// If rows were taken as packed, the pad byte 0xEE would be read as the blue of the second row and
// all later bytes would shift by one.
TEST_F(ColourMatchingTest, RowsStartOnFourByteBoundaries) {
    openAll(CMM_METHOD_TRIANGLE);
    // Width 1: 3 pixel bytes and one pad byte per row; the pad stays.
    Bytes rows = {0, 0, 255, 0xEE, 0, 0, 255, 0xEE};
    CmmImageRows(true, rows.data(), 1, 2, &image());
    EXPECT_EQ(rows, (Bytes{0, 100, 0, 0xEE, 0, 100, 0, 0xEE}));
}

// Both records hold the same white pixel. The first goes through a table rebuilt with the curve,
// where white comes out as black would. The second must give the plain profile result, so the
// curve's table and its cached colours both have to be gone by then.
TEST_F(ColourMatchingTest, AToneCurveImageLeavesTheProfileTableForTheNext) {
    for (BYTE method : {CMM_METHOD_TRIANGLE, CMM_METHOD_TETRA}) {
        end_CmmCtrl_Obj(&dev_);
        openAll(method);
        Bytes dark(256, 0);  // every luminance to 0: gain 0, every node converts black
        Bytes rec = stretchBlt(1, 1, {255, 255, 255, 0}, dark);
        ASSERT_EQ(CmmStretchBlt_24BPP(&dev_, &image(),
                                      reinterpret_cast<IDLStretchBltOBJ*>(rec.data()), true),
                  1);
        // The pixel begins right after the 56-byte head; the fourth data byte is padding and is
        // not compared.
        EXPECT_EQ(Bytes(rec.begin() + 56, rec.begin() + 59), (Bytes{0, 100, 255}))
            << "white through the darkened table: " << int(method);
        Bytes plain = stretchBlt(1, 1, {255, 255, 255, 0}, {});
        ASSERT_EQ(CmmStretchBlt_24BPP(&dev_, &image(),
                                      reinterpret_cast<IDLStretchBltOBJ*>(plain.data()), true),
                  1);
        EXPECT_EQ(Bytes(plain.begin() + 56, plain.begin() + 59), (Bytes{255, 100, 0}))
            << "the profile's own table, no cached result of the first: " << int(method);
    }
}

// The conversion has to compare the space its rows and curve need with the record's length before
// it writes anything. A refusal returns 0 and leaves the data bytes as they were.
TEST_F(ColourMatchingTest, AnImageRecordTooShortForItsRowsIsRefused) {
    openAll(CMM_METHOD_TRIANGLE);
    struct Case {
        const char* what;
        int32_t width, height;
        size_t dataBytes;
        bool curve;
    };
    // Two pixels take 8 bytes a row, so three rows need 24 and find 16. In the second case the
    // rows fit but the curve has 255 of its 256 bytes. In the third, 4 x 0x7FFFFFFF does not fit
    // in 32 bits, so a narrow product would come out wrong.
    const Case cases[] = {
        {"one row short", 2, 3, 16, false},
        {"the curve cut", 2, 2, 16 + 255, true},
        {"a huge height", 1, 0x7FFFFFFF, 4, false},
        {"a negative width", -4, 1, 4, false},
    };
    for (const Case& c : cases) {
        // The data goes in as rows only, and the curve bit is set by hand afterwards, so a curve
        // of the wrong length can be announced.
        Bytes rec = stretchBlt(c.width, c.height, Bytes(c.dataBytes, 7), {});
        if (c.curve)
            rec[3] = 0x10;
        const int expected = c.width < 0 ? 1 : 0;  // nothing to convert in a negative width
        EXPECT_EQ(CmmStretchBlt_24BPP(&dev_, &image(),
                                      reinterpret_cast<IDLStretchBltOBJ*>(rec.data()), true),
                  expected)
            << c.what;
        EXPECT_EQ(Bytes(rec.begin() + 56, rec.end()), Bytes(c.dataBytes, 7)) << c.what;
    }
}
