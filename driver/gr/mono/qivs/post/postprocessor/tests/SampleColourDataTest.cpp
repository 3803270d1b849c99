// The sample package's dither file, colour profiles and merged profile, read back by the
// post-processor's own readers: every table, every profile in both methods, and the entry each
// colour-matching choice and paper takes from the merged profile.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "driver/gr/mono/qivs/post/postprocessor/cmm_merge_qcm.h"
#include "driver/gr/mono/qivs/post/postprocessor/cmm_sub_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/mkdither.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/LittleCmsCompare.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"
#include "tools/sampleprinter/ColourData.h"

namespace {

// Builds the sample colour files in memory and checks that the post-processor's dither, profile
// and merged-profile readers give back what was built. SetUp puts each file in two places: under
// the temporary root for readers that take a path, and in files_ for those that take bytes. The
// tests then check table fields directly, hold profiles against LittleCMS, or compare the merged
// profile's table with one opened from memory. dev_ carries the heap and is handed to every
// reader, so what a test opens has to be closed before TearDown destroys that heap.
class SampleColourDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        POSTLOG_SetFlags(0);
        dev_.heap = HeapCreate(0, 4096, 0);
        ASSERT_NE(dev_.heap, nullptr);
        for (const auto& f : sampleprinter::buildColourData()) {
            // The builder's names are wide strings; copying them character by character is enough
            // only while they stay plain ASCII.
            files_[std::string(f.first.begin(), f.first.end())] = f.second;
            platform::testing::writeFile(platform::hostPath(L"C:\\" + f.first), f.second);
        }
    }
    void TearDown() override {
        // This also runs after tests that loaded no dither file, on a zero-initialised dev_, and
        // has to come while the heap still exists.
        end_dither(&dev_);
        HeapDestroy(dev_.heap);
        POSTLOG_SetFlags(0xFFFF);
    }
    // The bytes stay in files_ for the whole test, so it does not matter whether the table points
    // into them. An unknown name throws from at(). The caller checks for null and closes the table
    // with the same method.
    CMMTABLE* open(const std::string& name, BYTE method) {
        const std::string& p = files_.at(name);
        return CMM_OpenProfile(method, reinterpret_cast<const BYTE*>(p.data()),
                               static_cast<DWORD>(p.size()), nullptr, &dev_);
    }

    platform::testing::TempRoot root_;
    DEVSTATE dev_{};
    DRIVERCTX ctx_{};
    std::map<std::string, std::string> files_;
};

const char* const kProfiles[] = {"qivsimage.icc", "qivstext.icc", "qivsfill.icc", "qivsline.icc"};

}  // namespace

TEST_F(SampleColourDataTest, ThePackageHoldsItsColourFiles) {
    for (const char* name : {"qivsdither.dat", "qivsimage.icc", "qivstext.icc", "qivsfill.icc",
                             "qivsline.icc", "QIVSCOLOR.DAT"})
        EXPECT_EQ(files_.count(name), 1u) << name;
}

TEST_F(SampleColourDataTest, TheDitherFileGivesATablePerTypeAndResolution) {
    ASSERT_EQ(init_dither(&ctx_, &dev_, "C:\\qivsdither.dat"), 1);
    ASSERT_EQ(dev_.dither_count, 6);
    struct Case {
        int type, width, height, rowBytes;
    };
    // A row takes its width rounded up to whole bytes, so 12 pixels need 2. The three kinds repeat
    // per resolution: table 4 is kind 4 % 3 = 1 at 1200.
    const Case kinds[] = {{0, 8, 8, 1}, {1, 8, 8, 1}, {2, 12, 4, 2}};
    for (int i = 0; i < 6; ++i) {
        const DITHERTABLE& t = dev_.dither_tables[i];
        const Case& c = kinds[i % 3];
        const int resolution = i < 3 ? 600 : 1200;
        EXPECT_EQ(t.dither_type, c.type) << i;
        EXPECT_EQ(t.kind, 1) << i;
        EXPECT_EQ(t.selector1, resolution) << i;
        EXPECT_EQ(t.selector2, resolution) << i;
        EXPECT_EQ(t.width, c.width) << i;
        EXPECT_EQ(t.height, c.height) << i;
        EXPECT_EQ(t.row_bytes, c.rowBytes) << i;
        ASSERT_NE(t.patterns, nullptr);
        // Level 0 is white and level 255 all ink: no threshold of the matrices is 255.
        const uint8_t* white = DITH_LevelPattern(t, 0);
        const uint8_t* black = DITH_LevelPattern(t, 255);
        for (int b = 0; b < t.row_bytes * t.height; ++b) {
            EXPECT_EQ(white[b], 0) << i;
            // Only the last byte of a row can be partly used. At width 12 the second byte has 12 %
            // 8 = 4 pixels, so black is 0xFF & ~(0xFF >> 4) = 0xF0; full bytes give 0xFF.
            const int bits = b % t.row_bytes == t.row_bytes - 1 && t.width % 8 ? t.width % 8 : 8;
            EXPECT_EQ(black[b], 0xFF & ~(0xFF >> bits)) << i;
        }
    }
}

TEST_F(SampleColourDataTest, EveryProfileOpensAndAgreesWithLittleCms) {
    for (const char* name : kProfiles) {
        CMMTABLE* t0 = open(name, CMM_METHOD_TRIANGLE);
        CMMTABLE* t1 = open(name, CMM_METHOD_TETRA);
        ASSERT_TRUE(t0 && t1) << name;
        const std::string& p = files_.at(name);
        cmsHPROFILE h = cmsOpenProfileFromMem(p.data(), static_cast<cmsUInt32Number>(p.size()));
        ASSERT_NE(h, nullptr) << name;
        // The pipeline belongs to the profile handle: it is not freed here and is valid only until
        // cmsCloseProfile.
        auto* pipeline = static_cast<cmsPipeline*>(cmsReadTag(h, cmsSigBToA0Tag));
        ASSERT_NE(pipeline, nullptr) << name;
        // The tetrahedral interpolation is LittleCMS's own: within 2 levels. The triangle-pole
        // one splits each cell otherwise and reaches 5 levels on qivsfill.icc (4 on
        // qivstext.icc). The worst colours of either lie on the grid's levels.
        const littlecms::Worst worst =
            littlecms::worstAgainstLittleCms(pipeline, t0, t1, littlecms::gridLevels());
        EXPECT_LE(worst.tetra, 2) << name;
        EXPECT_LE(worst.triangle, 5) << name;
        cmsCloseProfile(h);
        CMM_CloseProfile(t0, &dev_, CMM_METHOD_TRIANGLE);
        CMM_CloseProfile(t1, &dev_, CMM_METHOD_TETRA);
    }
}

TEST_F(SampleColourDataTest, TheMergedProfileServesEachChoiceAndPaper) {
    std::strcpy(dev_.merged_profile, "C:\\QIVSCOLOR.DAT");
    struct Case {
        BYTE profileId;
        WORD media;
        const char* profile;
    };
    const Case cases[] = {
        {1, 19, "qivsimage.icc"},  // vivid on glossy paper
        {1, 1, "qivstext.icc"},    // vivid on any other paper
        {2, 19, "qivsline.icc"},   // tone
        {20, 38, "qivsfill.icc"},  // a choice without a digit of its own
    };
    for (const Case& c : cases) {
        // The paper reaches the lookup through the device and the choice through the control
        // block, so both are set before each open.
        dev_.media_type = c.media;
        CMMCTRL control{};
        control.profile_id = c.profileId;
        control.method = CMM_METHOD_TETRA;
        ASSERT_EQ(CMM_OpenMergedProfile(&ctx_, &dev_, &control), 1) << c.profile;
        CMMTABLE* direct = open(c.profile, CMM_METHOD_TETRA);
        ASSERT_NE(direct, nullptr);
        // The comparison runs over the whole table, so an entry picked from the wrong profile
        // shows up even where the profiles are close to each other.
        EXPECT_EQ(std::memcmp(control.table->lut, direct->lut, 3 * CMM_NODES), 0) << c.profile;
        // The merged open fills two fields of control: table gives the lut compared above, profile
        // is what has to be closed.
        CMM_CloseProfile(control.profile, &dev_, control.method);
        CMM_CloseProfile(direct, &dev_, CMM_METHOD_TETRA);
    }
}
