// Colour profiles into conversion tables: the B2A0 subset, the profiles that are refused, both
// interpolations at nodes and between them, the tone-curve composition, and agreement with
// LittleCMS's own evaluation of the same profile.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/cmm_sub_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/IccProfile.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/LittleCmsCompare.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

using iccprofile::Bytes;
using iccprofile::Lut8;

// A smooth, distinct value for every node and channel.
void gradient(int r, int g, int b, uint8_t out[3]) {
    // Red climbs 15 a node, so node 16 gives 240; the values are deliberately not the identity 16
    // i, so a conversion that merely passes its input through fails.
    out[0] = static_cast<uint8_t>(r * 15);
    out[1] = static_cast<uint8_t>(g * 15 + b);
    // Blue runs against its index, from 255 at node 0 down to 15 at node 16, so a reversed or
    // swapped axis shows in the result.
    out[2] = static_cast<uint8_t>(255 - b * 15);
}

// Node values of a colour conversion that LittleCMS makes: sRGB into a wide-gamut RGB space
// with a gamma of 1.8, sampled at the 17 x 17 x 17 grid inputs 16 i (255 for node 16).
Lut8 littleCmsLut() {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 5000);
    const cmsCIExyYTRIPLE primaries = {
        {0.7347, 0.2653, 1.0}, {0.1152, 0.8264, 1.0}, {0.1566, 0.0177, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
    // One curve object serves all three channels, so it is freed once at the end.
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE wide = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsHTRANSFORM t =
        cmsCreateTransform(srgb, TYPE_RGB_8, wide, TYPE_RGB_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    // The sampler holds only the transform handle, so every node has to be sampled before
    // cmsDeleteTransform below.
    Lut8 lut([t](int r, int g, int b, uint8_t out[3]) {
        // The cap matters at node 16 alone: 16 * 16 = 256 would wrap to 0 in a byte, while node 15
        // gives 240 unchanged.
        auto level = [](int i) { return static_cast<uint8_t>(i * 16 < 255 ? i * 16 : 255); };
        const uint8_t in[3] = {level(r), level(g), level(b)};
        cmsDoTransform(t, in, out, 1);
    });
    cmsDeleteTransform(t);
    cmsCloseProfile(wide);
    cmsCloseProfile(srgb);
    cmsFreeToneCurve(gamma);
    return lut;
}

// Gives each test a device state with its own heap, and remembers the tables that open() and
// table() hand out, so that tests never close them themselves.
class ColourProfileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        POSTLOG_SetFilePath("C:\\cmm.log");
        // Only exceptions are logged, which lets a test take an empty log as proof that none was
        // raised.
        POSTLOG_SetFlags(POSTLOG_FLAG_EXCEPTION);
        dev_.heap = HeapCreate(0, 4096, 0);
        ASSERT_NE(dev_.heap, nullptr);
    }
    void TearDown() override {
        // The tables go before the heap of the device state they were made with, and each is
        // closed with the method it was opened with, which is why the method is kept beside the
        // pointer.
        for (auto& t : tables_)
            CMM_CloseProfile(t.first, &dev_, t.second);
        HeapDestroy(dev_.heap);
        // The log flags are set through a global call, so they are put back for whatever test runs
        // next.
        POSTLOG_SetFlags(0xFFFF);
    }
    CMMTABLE* open(const Bytes& profile, BYTE method) {
        CMMTABLE* t = CMM_OpenProfile(method, profile.data(), static_cast<DWORD>(profile.size()),
                                      nullptr, &dev_);
        // A refused profile yields null and is not recorded, so tests can expect null without
        // leaving anything to close.
        if (t)
            tables_.push_back({t, method});
        return t;
    }
    CMMTABLE* table(BYTE method) {
        CMMTABLE* t = CMM_AllocTable(&dev_, method);
        tables_.push_back({t, method});
        return t;
    }
    std::string log() const {
        return platform::testing::readFile(platform::hostPath(L"C:\\cmm.log"));
    }

    platform::testing::TempRoot root_;
    DEVSTATE dev_{};
    std::vector<std::pair<CMMTABLE*, BYTE>> tables_;
};

// Blue varies fastest, then green, then red: node (0, 0, 1) is 1, (0, 1, 0) is 17, (1, 0, 0) is
// 289 and the last, (16, 16, 16), is 4912. A change of this order breaks every test that pokes
// single nodes.
DWORD node(int r, int g, int b) {
    return static_cast<DWORD>((r * 17 + g) * 17 + b);
}

// Method 0 reads and writes red, green, blue and keeps input and output in separate buffers.
std::vector<int> convert0(const CMMTABLE* t, int r, int g, int b) {
    const BYTE in[3] = {BYTE(r), BYTE(g), BYTE(b)};
    BYTE out[3];
    EXPECT_EQ(CMM_ConvertColor(t, in, out), 1);
    return {out[0], out[1], out[2]};
}

// Method 1 takes blue-green-red; answers red, green, blue.
std::vector<int> convert1(const CMMTABLE* t, int r, int g, int b, CMMCACHE* cache = nullptr) {
    // The conversion works in place, so this buffer is both input and output; its reversed order
    // is undone when the answer is built.
    BYTE bgr[3] = {BYTE(b), BYTE(g), BYTE(r)};
    EXPECT_EQ(CMM_ConvertColor_TET(t, bgr, 1, cache), 1);
    return {bgr[2], bgr[1], bgr[0]};
}

}  // namespace

TEST_F(ColourProfileTest, TheB2A0ColourTableFillsBothMethodsNodeByNode) {
    const Bytes p = iccprofile::rgbProfile(Lut8(gradient));
    CMMTABLE* t0 = open(p, CMM_METHOD_TRIANGLE);
    CMMTABLE* t1 = open(p, CMM_METHOD_TETRA);
    ASSERT_NE(t0, nullptr);
    ASSERT_NE(t1, nullptr);
    // Each method fills only its own layout: method 0 keeps one plane a channel, method 1 a single
    // interleaved table, and the pointer of the other layout stays null.
    EXPECT_EQ(t0->grid_points, 17);
    EXPECT_EQ(t0->lut, nullptr);
    EXPECT_EQ(t1->plane[0], nullptr);
    // Both ends of each axis and an inner node that differs from axis to axis, so exchanged axes
    // cannot cancel out.
    for (int r : {0, 3, 16})
        for (int g : {0, 9, 16})
            for (int b : {0, 5, 16}) {
                uint8_t want[3];
                gradient(r, g, b, want);
                for (int c = 0; c < 3; ++c) {
                    EXPECT_EQ(t0->plane[c][node(r, g, b)], want[c]) << r << g << b << c;
                    // The interleaved table holds three bytes a node, so channel c of a node lies
                    // at 3 * node + c, where method 0 has plane[c][node].
                    EXPECT_EQ(t1->lut[3 * node(r, g, b) + c], want[c]) << r << g << b << c;
                }
            }
}

TEST_F(ColourProfileTest, InputsOnNodesGiveTheNodesAnd255IsNode16) {
    const Bytes p = iccprofile::rgbProfile(Lut8(gradient));
    CMMTABLE* t0 = open(p, CMM_METHOD_TRIANGLE);
    CMMTABLE* t1 = open(p, CMM_METHOD_TETRA);
    ASSERT_TRUE(t0 && t1);
    struct Case {
        int r, g, b;
        int nr, ng, nb;  // the node
    };
    // Input 240 is node 15 exactly, and 255 must land on node 16 itself, not fifteen sixteenths of
    // the way from node 15. The last case mixes both ends with a middle node: (255, 0, 128) is
    // (16, 0, 8).
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},          {16, 32, 48, 1, 2, 3},   {240, 240, 240, 15, 15, 15},
        {255, 255, 255, 16, 16, 16}, {255, 0, 128, 16, 0, 8},
    };
    for (const Case& c : cases) {
        uint8_t n[3];
        gradient(c.nr, c.ng, c.nb, n);
        const std::vector<int> want = {n[0], n[1], n[2]};
        EXPECT_EQ(convert0(t0, c.r, c.g, c.b), want) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(convert1(t1, c.r, c.g, c.b), want) << c.r << "," << c.g << "," << c.b;
    }
}

TEST_F(ColourProfileTest, Method0LimitsNeighbourDifferencesTo127AndMinus128) {
    // The test writes single nodes and counts on all the others of a new table being 0.
    CMMTABLE* t = table(CMM_METHOD_TRIANGLE);
    ASSERT_NE(t, nullptr);
    // Along green from node (0, 0, 0) to (0, 1, 0), halfway (green input 8).
    t->plane[0][node(0, 1, 0)] = 255;
    // The expected values agree with (d * f + 8) / 16 cut towards zero, f being the fraction 8:
    // for 127 that is 1024 / 16 = 64, added to the lower node's 0.
    EXPECT_EQ(convert0(t, 0, 8, 0)[0], 64) << "a rise of 255 counts as 127";
    t->plane[0][node(0, 1, 0)] = 0;
    t->plane[0][node(0, 0, 0)] = 255;
    // Here d is -128: (-1024 + 8) / 16 is -63.5, cut to -63, and 255 - 63 = 192. The cut towards
    // zero is why it is not 191.
    EXPECT_EQ(convert0(t, 0, 8, 0)[0], 192) << "a fall of 255 counts as -128";
    t->plane[0][node(0, 0, 0)] = 100;
    t->plane[0][node(0, 1, 0)] = 150;
    // A difference of 50 needs no limit: (400 + 8) / 16 is cut to 25, so 100 + 25 = 125.
    EXPECT_EQ(convert0(t, 0, 8, 0)[0], 125) << "a rise within the limits";
}

TEST_F(ColourProfileTest, Method0WithEqualRedAndBlueFractionsGoesThroughUpperRed) {
    CMMTABLE* t = table(CMM_METHOD_TRIANGLE);
    ASSERT_NE(t, nullptr);
    // Only the node with upper red and lower blue is set, so a walk that passes it picks up a
    // rounding remainder and a walk through the other corner stays at 0.
    t->plane[0][node(1, 0, 0)] = 80;
    // Through (Ur, Lb): 0 + D[80][8] + D[-80][8] = 40 - 39 = 1; through (Lr, Ub) it would be 0.
    EXPECT_EQ(convert0(t, 8, 0, 8)[0], 1);
    // One step less red is enough to change sides: 7 is below 8, so the walk avoids the node
    // holding 80.
    EXPECT_EQ(convert0(t, 7, 0, 8)[0], 0) << "red below blue goes through (Lr, Ub)";
}

TEST_F(ColourProfileTest, Method1OrdersAxesByFractionWithTheTiesOfTheTable) {
    CMMTABLE* t = table(CMM_METHOD_TETRA);
    ASSERT_NE(t, nullptr);
    // Red output: 16 at (1, 0, 0), 32 at (0, 1, 0), 64 at (0, 0, 1), 0 elsewhere. Each order
    // walks a different path, so the result names it.
    t->lut[3 * node(1, 0, 0)] = 16;
    t->lut[3 * node(0, 1, 0)] = 32;
    t->lut[3 * node(0, 0, 1)] = 64;
    // Inputs below 16 stay in the first cell, so they are the fractions themselves.
    auto red = [&](int fr, int fg, int fb) { return convert1(t, fr, fg, fb)[0]; };
    // V0, V2 (two axes up) and V3 are 0, V1 is the first axis's node: (F1 - F2) V1 / 16.
    auto path = [](int f1, int v1, int f2) { return ((f1 - f2) * v1 + 8) / 16; };
    struct Case {
        int fr, fg, fb;
        int expected;
        const char* order;
    };
    // For (8, 4, 6) the walk goes up red first: ((8 - 6) * 16 + 8) / 16 = 2. For (4, 6, 8) it goes
    // up blue first: ((8 - 6) * 64 + 8) / 16 = 8. Where the two largest fractions are equal, the
    // first node has weight 0 and the answer is 0.
    const Case cases[] = {
        {8, 8, 4, path(8, 16, 8), "fg = fr, fb <= fg: red, green, blue"},
        {8, 4, 4, path(8, 16, 4), "fb = fg < fr: red, green, blue"},
        {8, 4, 6, path(8, 16, 6), "fg < fb <= fr: red, blue, green"},
        {8, 4, 8, path(8, 16, 8), "fb = fr: red, blue, green"},
        {6, 4, 8, path(8, 64, 6), "fb > fr: blue, red, green"},
        {6, 8, 6, path(8, 32, 6), "fb = fr < fg: green, red, blue"},
        {4, 8, 6, path(8, 32, 6), "fr < fb < fg: green, blue, red"},
        {4, 8, 8, path(8, 32, 8), "fb = fg > fr: green, blue, red"},
        {4, 6, 8, path(8, 64, 6), "fb > fg > fr: blue, green, red"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(red(c.fr, c.fg, c.fb), c.expected) << c.order;
}

TEST_F(ColourProfileTest, Method1UsesAndFillsItsCache) {
    const Bytes p = iccprofile::rgbProfile(Lut8(gradient));
    CMMTABLE* t = open(p, CMM_METHOD_TETRA);
    ASSERT_NE(t, nullptr);
    // Value-initialised, so every slot starts with used at 0 and the first conversion must miss.
    std::vector<CMMCACHE> cache(CMM_CACHE_SLOTS);
    const std::vector<int> first = convert1(t, 10, 20, 30, cache.data());
    // The key packs the input with blue on top: red 10, green 20, blue 30 give 0x1E140A. The value
    // below packs the output the same way.
    const DWORD key = 30u << 16 | 20u << 8 | 10u;
    CMMCACHE& slot = cache[key % CMM_CACHE_SLOTS];
    ASSERT_EQ(slot.used, 1);
    EXPECT_EQ(slot.key, key);
    EXPECT_EQ(slot.value, DWORD(first[2]) << 16 | DWORD(first[1]) << 8 | DWORD(first[0]));
    // The planted value unpacks to blue 1, green 2, red 3, so a hit reads {3, 2, 1} in red, green,
    // blue order, which the gradient would not give for this input.
    slot.value = 0x010203;  // a hit answers the slot, not the table
    EXPECT_EQ(convert1(t, 10, 20, 30, cache.data()), (std::vector<int>{3, 2, 1}));
}

TEST_F(ColourProfileTest, ProfilesOutsideTheSubsetAreRefused) {
    struct Case {
        const char* what;
        std::function<void(Lut8&)> change;
        const char* connection = "RGB ";
    };
    const Case cases[] = {
        {"input table 0, 1, 2, 3, 5", [](Lut8& l) { l.inputCurves[4] = 5; }},
        {"output table 0, 1, 2, 3, 5", [](Lut8& l) { l.outputCurves[4] = 5; }},
        {"4 input channels", [](Lut8& l) { l.inputs = 4; }},
        {"1 output channel", [](Lut8& l) { l.outputs = 1; }},
        {"34 grid points", [](Lut8& l) { l = Lut8(nullptr, 34); }},
        {"9 grid points, no fit for the 17-node table", [](Lut8& l) { l = Lut8(nullptr, 9); }},
        {"33 grid points, no fit for the 17-node table", [](Lut8& l) { l = Lut8(nullptr, 33); }},
        {"an XYZ connection space with B2A0", [](Lut8&) {}, "XYZ "},
    };
    // Each round starts from a lut that is accepted elsewhere in these tests and spoils one
    // property, so the refusal can be put down to that property. Both methods have to refuse it.
    for (const Case& c : cases) {
        Lut8 lut(gradient);
        c.change(lut);
        const Bytes p = iccprofile::profile(c.connection, {{"B2A0", lut.bytes()}});
        EXPECT_EQ(open(p, CMM_METHOD_TRIANGLE), nullptr) << c.what;
        EXPECT_EQ(open(p, CMM_METHOD_TETRA), nullptr) << c.what;
    }
    // Checked after all cases, so a single logged exception in any of them fails here.
    EXPECT_EQ(log(), "") << "a refused profile is no exception";
}

TEST_F(ColourProfileTest, EveryTruncationOfAProfileIsRefusedWithoutReadingPastIt) {
    const Bytes whole = iccprofile::rgbProfile(Lut8(gradient));
    // The uncut profile must open first; otherwise the refusals below would prove nothing about
    // the cut.
    ASSERT_NE(open(whole, CMM_METHOD_TETRA), nullptr);
    // Every length is tried up to 199, which covers the 128-byte ICC header, the tag count and the
    // first tag entries; in the colour data beyond, steps of 97 keep the run short.
    for (size_t n = 0; n < whole.size(); n += (n < 200 ? 1 : 97)) {
        // An exact-size copy, so that a read past it shows under the address sanitizer.
        const Bytes cut(whole.begin(), whole.begin() + n);
        // An empty vector may still return a non-null data pointer, so the zero length is passed
        // with an explicit null.
        EXPECT_EQ(CMM_OpenProfile(CMM_METHOD_TETRA, cut.empty() ? nullptr : cut.data(),
                                  static_cast<DWORD>(n), nullptr, &dev_),
                  nullptr)
            << "cut at " << n;
    }
}

TEST_F(ColourProfileTest, TagEntriesPointingOutsideTheProfileAreRefused) {
    struct Case {
        const char* what;
        // Byte position of a 32-bit field: 128 is the tag count, and in the entry at 144 the
        // offset follows the signature at 148 and the size at 152. An offset of 0xFFFFFFF0 would
        // wrap if offset and size were added in 32 bits. The last size is 816 + 14739 + 767 =
        // 16322, where the layout needs 16323.
        size_t at;
        uint32_t value;
    };
    // The B2A0 entry is the second: at 132 + 12.
    const Case cases[] = {
        {"tag count beyond the profile", 128, 0x10000000},
        {"tag offset beyond the profile", 148, 0xFFFFFFF0},
        {"tag size beyond the profile", 152, 0x7FFFFFFF},
        {"tag size one byte short of the lut8 layout", 152, 816 + 4913 * 3 + 767},
    };
    for (const Case& c : cases) {
        Bytes p = iccprofile::rgbProfile(Lut8(gradient));
        iccprofile::put32(p, c.at, c.value);
        EXPECT_EQ(open(p, CMM_METHOD_TRIANGLE), nullptr) << c.what;
    }
}

TEST_F(ColourProfileTest, AnXyzProfileWithMatrixTagsGivesAZeroTable) {
    std::vector<iccprofile::Tag> tags;
    // The bodies are filler bytes, so the table opens on the presence of the tags, not on real
    // matrix or curve values.
    for (const char* sig : {"rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"})
        tags.push_back({sig, Bytes(20, 1)});
    CMMTABLE* t = open(iccprofile::profile("XYZ ", tags), CMM_METHOD_TRIANGLE);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(convert0(t, 200, 100, 50), (std::vector<int>{0, 0, 0}));
    // bTRC was added last, so this removes it and leaves the other five.
    tags.pop_back();
    EXPECT_EQ(open(iccprofile::profile("XYZ ", tags), CMM_METHOD_TRIANGLE), nullptr)
        << "without bTRC";
}

TEST_F(ColourProfileTest, AMemoryImageAndAFileTogetherAreRefused) {
    const Bytes p = iccprofile::rgbProfile(Lut8(gradient));
    platform::testing::writeFile(platform::hostPath(L"C:\\p.icc"), std::string(p.begin(), p.end()));
    HANDLE file = CreateFileA("C:\\p.icc", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Giving both sources counts as a caller's error: it is logged as an exception, unlike a
    // refused profile. The call must leave the file handle open, because the next one reads
    // through it.
    EXPECT_EQ(CMM_OpenProfile(CMM_METHOD_TRIANGLE, p.data(), DWORD(p.size()), file, &dev_),
              nullptr);
    EXPECT_NE(log().find("Exception was raised. Reason = FALSE EXCEPTION"), std::string::npos)
        << log();
    // The file alone opens the same table as the image; the reader closes it.
    CMMTABLE* fromFile = CMM_OpenProfile(CMM_METHOD_TRIANGLE, nullptr, 0, file, &dev_);
    ASSERT_NE(fromFile, nullptr);
    tables_.push_back({fromFile, CMM_METHOD_TRIANGLE});
    CMMTABLE* fromImage = open(p, CMM_METHOD_TRIANGLE);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(std::memcmp(fromFile->plane[c], fromImage->plane[c], CMM_NODES), 0);
    // Neither source is refused as well, so exactly one of image and file has to be given.
    EXPECT_EQ(CMM_OpenProfile(CMM_METHOD_TRIANGLE, nullptr, 0, nullptr, &dev_), nullptr)
        << "neither";
}

TEST_F(ColourProfileTest, AnIdentityToneCurveLeavesBothTablesUnchanged) {
    const Bytes p = iccprofile::rgbProfile(littleCmsLut());
    CMMTABLE* t0 = open(p, CMM_METHOD_TRIANGLE);
    CMMTABLE* t1 = open(p, CMM_METHOD_TETRA);
    ASSERT_TRUE(t0 && t1);
    BYTE curve[256];
    for (int i = 0; i < 256; ++i)
        curve[i] = static_cast<BYTE>(i);
    // Both updates rewrite their table in place, so the contents are copied beforehand for the
    // comparison.
    std::vector<BYTE> planes[3], lut(t1->lut, t1->lut + 3 * CMM_NODES);
    for (int c = 0; c < 3; ++c)
        planes[c].assign(t0->plane[c], t0->plane[c] + CMM_NODES);
    ASSERT_EQ(UpdateCMM_Table(&dev_, t0, curve), 1);
    std::vector<CMMCACHE> cache(CMM_CACHE_SLOTS);
    CMMCTRL control{};
    // Method 1's update takes its control block as well, and the cache has to be attached to it
    // before the call.
    control.tetra_cache = cache.data();
    ASSERT_EQ(UpdateCMM_Table_TET(&dev_, t1, curve, &control), 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(std::vector<BYTE>(t0->plane[c], t0->plane[c] + CMM_NODES), planes[c]) << c;
    EXPECT_EQ(std::vector<BYTE>(t1->lut, t1->lut + 3 * CMM_NODES), lut);
}

TEST_F(ColourProfileTest, ADarkeningCurveDarkensTheTableAtItsLuminance) {
    CMMTABLE* t = table(CMM_METHOD_TRIANGLE);
    ASSERT_NE(t, nullptr);
    // An identity table: every node holds its own input levels.
    for (int i = 0; i < 17; ++i)
        for (int j = 0; j < 17; ++j)
            for (int k = 0; k < 17; ++k) {
                // Capped as in the profile's grid: node 16 stands for input 255, since 256 would
                // wrap to 0.
                t->plane[0][node(i, j, k)] = BYTE(std::min(16 * i, 255));
                t->plane[1][node(i, j, k)] = BYTE(std::min(16 * j, 255));
                t->plane[2][node(i, j, k)] = BYTE(std::min(16 * k, 255));
            }
    BYTE curve[256];
    // Halves every level, so gray 64 should come out near 32.
    for (int i = 0; i < 256; ++i)
        curve[i] = static_cast<BYTE>(i / 2);
    ASSERT_EQ(UpdateCMM_Table(&dev_, t, curve), 1);
    // A gray node (64, 64, 64): luminance 63 or 64 by rounding, gain about one half, e 1/12:
    // every channel becomes about 32.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(t->plane[c][node(4, 4, 4)], 32, 1) << c;
    EXPECT_EQ(t->plane[0][node(0, 0, 0)], 0) << "black has gain 0";
}

TEST_F(ColourProfileTest, ConversionsAgreeWithLittleCmsOnTheSameProfile) {
    const Bytes p = iccprofile::rgbProfile(littleCmsLut());
    CMMTABLE* t0 = open(p, CMM_METHOD_TRIANGLE);
    CMMTABLE* t1 = open(p, CMM_METHOD_TETRA);
    ASSERT_TRUE(t0 && t1);
    cmsHPROFILE h = cmsOpenProfileFromMem(p.data(), static_cast<cmsUInt32Number>(p.size()));
    ASSERT_NE(h, nullptr);
    // The pipeline belongs to the open profile and is not freed here, so the profile must stay
    // open until the comparison is done.
    auto* pipeline = static_cast<cmsPipeline*>(cmsReadTag(h, cmsSigBToA0Tag));
    ASSERT_NE(pipeline, nullptr);
    // LittleCMS spreads the 17 nodes evenly over 0..255 where the table puts node i at 16 i:
    // the grids differ by up to a sixteenth of a cell, worth a level where the table is steep,
    // and each side rounds once. Over every node and the colours between, within 2 levels for
    // both interpolations (2 is also the worst over all colours).
    const littlecms::Worst worst =
        littlecms::worstAgainstLittleCms(pipeline, t0, t1, littlecms::gridLevels());
    EXPECT_LE(worst.triangle, 2) << "triangle-pole";
    EXPECT_LE(worst.tetra, 2) << "tetrahedral";
    cmsCloseProfile(h);
}
