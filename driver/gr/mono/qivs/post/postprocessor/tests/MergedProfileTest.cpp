// Merged profiles: detection by the page's first profile name, the entry search (first match,
// any-paper entries, kind and paper codes, colour space), the paper-type id, and files whose
// directory or entries do not lie within them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/cmm_merge_qcm.h"
#include "driver/gr/mono/qivs/post/postprocessor/cmm_sub_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/IccProfile.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

using iccprofile::Bytes;

// Builds merged profile files in memory, writes them as C:\colour.DAT and checks which directory
// entry the CMM and MQCM functions pick for a profile id and a media type. Every node of an
// entry's profile gives the entry's mark as red, so converting one colour through the opened
// profile tells which entry was taken. The fixture's device state carries what a lookup depends
// on: the heap, the merged file's path and the media type. A test has to write the file before it
// asks for an entry.
struct Entry {
    uint8_t kind[2];
    uint8_t paper[2];
    const char* space = "RGB ";
    uint8_t mark = 0;  // the red output of every node of the entry's profile
};

// Header (92 bytes: entry count at 68, directory offset at 72), the directory, the profiles.
Bytes mergedFile(const std::vector<Entry>& entries) {
    Bytes f(92);
    iccprofile::put32(f, 0, 0x20261227);
    iccprofile::put32(f, 68, static_cast<uint32_t>(entries.size()));
    iccprofile::put32(f, 72, 92);
    // Room for the whole directory is made before the first profile is appended, so in the loop
    // f.size() is the offset of the next profile. With two entries the first profile starts at 92
    // + 32 = 124.
    f.resize(92 + 16 * entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const uint8_t mark = e.mark;
        const Bytes p = iccprofile::rgbProfile(
            iccprofile::Lut8([mark](int, int, int, uint8_t out[3]) { out[0] = mark; }));
        const size_t at = 92 + 16 * i;
        f[at] = e.kind[0], f[at + 1] = e.kind[1];
        f[at + 2] = e.paper[0], f[at + 3] = e.paper[1];
        iccprofile::putSig(f, at + 4, e.space);
        // The offset has to be taken before the insert below, while the end of the file is still
        // the start of this profile.
        iccprofile::put32(f, at + 8, static_cast<uint32_t>(f.size()));
        iccprofile::put32(f, at + 12, static_cast<uint32_t>(p.size()));
        f.insert(f.end(), p.begin(), p.end());
    }
    return f;
}

class MergedProfileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        POSTLOG_SetFilePath("C:\\merged.log");
        POSTLOG_SetFlags(POSTLOG_FLAG_EXCEPTION);
        dev_.heap = HeapCreate(0, 4096, 0);
        ASSERT_NE(dev_.heap, nullptr);
        std::strcpy(dev_.merged_profile, "C:\\colour.DAT");
    }
    void TearDown() override {
        HeapDestroy(dev_.heap);
        POSTLOG_SetFlags(0xFFFF);
    }
    void write(const Bytes& file) {
        platform::testing::writeFile(platform::hostPath(L"C:\\colour.DAT"),
                                     std::string(file.begin(), file.end()));
    }
    // The mark of the entry a control of the profile id takes on the media type; -1 for none.
    int chosen(BYTE profileId, WORD mediaType) {
        dev_.media_type = mediaType;
        CMMCTRL control{};
        control.profile_id = profileId;
        control.method = CMM_METHOD_TRIANGLE;
        if (!CMM_OpenMergedProfile(&ctx_, &dev_, &control))
            return -1;
        EXPECT_EQ(control.table, control.profile);
        const BYTE in[3] = {10, 20, 30};
        BYTE out[3];
        // The input colour does not matter: all nodes give the same red, so interpolating between
        // them gives it too.
        CMM_ConvertColor(control.table, in, out);
        CMM_CloseProfile(control.profile, &dev_, control.method);
        return out[0];
    }
    std::string log() const {
        return platform::testing::readFile(platform::hostPath(L"C:\\merged.log"));
    }

    platform::testing::TempRoot root_;
    DEVSTATE dev_{};
    DRIVERCTX ctx_{};
};

}  // namespace

TEST_F(MergedProfileTest, TheFirstNonEmptyProfileNameDecides) {
    struct Case {
        const char* image;
        const char* text;
        const char* fill;
        int merged;
    };
    // The names are looked at in the order image, text, fill, and the first that is not null
    // settles the answer: photo.icc gives 0 although the text name ends in .DAT. The ending is
    // compared without regard to case and needs at least one character before it.
    const Case cases[] = {
        {"C:\\p\\colour.dat", "C:\\p\\text.icc", nullptr, 1},
        {nullptr, "C:\\p\\COLOUR.DAT", nullptr, 1},
        {"C:\\p\\photo.icc", "C:\\p\\colour.DAT", nullptr, 0},
        {".DAT", nullptr, nullptr, 0},
        {"a.DAT", nullptr, nullptr, 1},
        {"C:\\p\\colour.DATA", nullptr, nullptr, 0},
        {nullptr, nullptr, "C:\\p\\fill.Dat", 1},
        {nullptr, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        dev_.cmm[CMM_IMAGE].profile_name = c.image;
        dev_.cmm[CMM_TEXT].profile_name = c.text;
        dev_.cmm[CMM_FILL].profile_name = c.fill;
        EXPECT_EQ(CMM_IsMergedProfile(&dev_), c.merged)
            << (c.image ? c.image : "-") << " / " << (c.text ? c.text : "-") << " / "
            << (c.fill ? c.fill : "-");
    }
}

TEST_F(MergedProfileTest, KindAndPaperCodes) {
    struct Case {
        int profileId;
        WORD kind;
    };
    // Ids 0 to 8 map to 0x30 + id, and ids 49 to 55 to 0x4C + (id - 49), so 55 gives 0x4C + 6 =
    // 0x52. The ids on either side of these ranges fall back to 0x30.
    const Case kinds[] = {{0, 0x0030},  {1, 0x0031},  {8, 0x0038},  {9, 0x0030},  {48, 0x0030},
                          {49, 0x004C}, {55, 0x0052}, {56, 0x0030}, {255, 0x0030}};
    for (const Case& c : kinds)
        EXPECT_EQ(MQCM_GetProfileKindCode(BYTE(c.profileId)), c.kind) << c.profileId;
    // A paper code is the media type's decimal digits in ASCII, tens in the high byte: 17 gives
    // 0x31 and 0x37. A single digit leaves the high byte 0, not '0'.
    EXPECT_EQ(MQCM_GetPaperCode(5), 0x0035);
    EXPECT_EQ(MQCM_GetPaperCode(17), 0x3137);
    EXPECT_EQ(MQCM_GetPaperCode(38), 0x3338);
}

TEST_F(MergedProfileTest, TheFirstMatchingEntryWins) {
    write(mergedFile({
        {{0x00, 0x31}, {0x31, 0x37}, "CMYK", 1},  // right kind and paper, not RGB: skipped
        {{0x00, 0x32}, {0x39, 0x39}, "RGB ", 2},  // another kind
        {{0x00, 0x31}, {0x39, 0x39}, "RGB ", 3},  // any paper, before the exact entry
        {{0x00, 0x31}, {0x31, 0x37}, "RGB ", 4},
        {{0x00, 0x31}, {0x30, 0x35}, "RGB ", 5},  // "05" is no paper code of type 5
        {{0x00, 0x31}, {0x00, 0x35}, "RGB ", 6},
        {{0x00, 0x4C}, {0x31, 0x37}, "RGB ", 7},
        {{0x00, 0x30}, {0x00, 0x35}, "RGB ", 8},
    }));
    // Id 1 looks for kind 0x31. Entry 1 fails on its colour space and entry 2 on its kind, so the
    // search ends at entry 3, and marks 4 to 6 would show up only if it ran on past the first
    // match.
    EXPECT_EQ(chosen(1, 17), 3) << "99 comes first";
    EXPECT_EQ(chosen(2, 5), 2);
    EXPECT_EQ(chosen(49, 17), 7);
    EXPECT_EQ(chosen(49, 5), -1) << "no L entry for paper 5";
    EXPECT_EQ(chosen(0, 5), 8);
    EXPECT_EQ(chosen(20, 5), 8) << "ids 9 to 48 look for kind 0";
    EXPECT_EQ(chosen(0, 17), -1);
}

TEST_F(MergedProfileTest, MediaType5MatchesBytes0035AndNot3035) {
    // No any-paper entry here, so the paper code alone decides between three entries of one kind.
    write(mergedFile({
        {{0x00, 0x31}, {0x30, 0x35}, "RGB ", 5},
        {{0x00, 0x31}, {0x00, 0x35}, "RGB ", 6},
        {{0x00, 0x31}, {0x31, 0x37}, "RGB ", 7},
    }));
    EXPECT_EQ(chosen(1, 5), 6);
    EXPECT_EQ(chosen(1, 17), 7);
}

TEST_F(MergedProfileTest, PaperTypeIdOfTheMediaType) {
    write(mergedFile({{{0x00, 0x31}, {0x39, 0x39}, "RGB ", 1}}));
    struct Case {
        WORD media;
        int id;
    };
    // The single entry takes any paper, so each lookup succeeds and the id depends on the media
    // type alone; types without an id of their own give 1.
    const Case cases[] = {{17, 2}, {19, 3}, {38, 4}, {47, 4}, {1, 1}, {5, 1}, {99, 1}};
    for (const Case& c : cases) {
        dev_.media_type = c.media;
        // Preset to a value that is no expected id, so that an id left unwritten is noticed.
        BYTE id = 0xEE;
        EXPECT_EQ(CMM_GetMergedProfilePaperTypeID(&ctx_, &dev_, 1, &id), 1);
        EXPECT_EQ(id, c.id) << c.media;
    }
    // No matching entry still succeeds, with id 0 and an exception line.
    BYTE id = 0xEE;
    EXPECT_EQ(CMM_GetMergedProfilePaperTypeID(&ctx_, &dev_, 2, &id), 1);
    EXPECT_EQ(id, 0);
    EXPECT_NE(log().find("FALSE EXCEPTION"), std::string::npos);
    std::strcpy(dev_.merged_profile, "C:\\missing.DAT");
    EXPECT_EQ(CMM_GetMergedProfilePaperTypeID(&ctx_, &dev_, 1, &id), 0);
}

TEST_F(MergedProfileTest, DirectoriesAndEntriesOutsideTheFileAreRefused) {
    const Bytes good = mergedFile({{{0x00, 0x31}, {0x39, 0x39}, "RGB ", 9}});
    // The comma writes the file before chosen() opens it. The intact file has to yield its mark
    // first, or the refusals below would prove nothing about the changed field.
    ASSERT_EQ((write(good), chosen(1, 1)), 9);
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // The one entry starts at 92 and its profile at 108. A count of 0x10000000 times 16 bytes is
    // 2^32, which is 0 in 32 bits, so a wrapped product would seem to fit. The last size stays
    // inside the file and is one byte less than the profile needs.
    const Case cases[] = {
        {"entry count beyond the file", 68, 0x10000000},
        {"directory offset beyond the file", 72, 0xFFFFFF00},
        {"entry offset beyond the file", 92 + 8, 0xFFFFFF00},
        {"entry size beyond the file", 92 + 12, 0x7FFFFFFF},
        {"entry size one byte short", 92 + 12, static_cast<uint32_t>(good.size() - 108 - 1)},
    };
    for (const Case& c : cases) {
        Bytes f = good;
        iccprofile::put32(f, c.at, c.value);
        write(f);
        EXPECT_EQ(chosen(1, 1), -1) << c.what;
    }
    // Every truncation of the file.
    for (size_t n = 0; n < good.size(); n += (n < 140 ? 1 : 211)) {
        write(Bytes(good.begin(), good.begin() + n));
        EXPECT_EQ(chosen(1, 1), -1) << "cut at " << n;
    }
}

TEST_F(MergedProfileTest, OpenReadsHeaderAndDirectoryInHostOrder) {
    write(mergedFile({{{0x00, 0x4C}, {0x31, 0x37}, "RGB ", 1}, {{0x00, 0x31}, {0x00, 0x35}}}));
    MQCMFILE* f = MQCM_Open(&ctx_, &dev_, "C:\\colour.DAT");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->owns_directory, 1u);
    EXPECT_EQ(f->header.number1, 0x20261227u);
    EXPECT_EQ(f->header.entry_count, 2u);
    EXPECT_EQ(f->directory[0].kind, 0x004C);
    EXPECT_EQ(f->directory[0].paper, 0x3137);
    EXPECT_EQ(f->directory[1].paper, 0x0035);
    EXPECT_EQ(f->directory[0].offset, 92u + 32u);
    DWORD size = 0;
    // Id 1 and media type 5 give the codes 0x0031 and 0x0035, which is the second entry. The image
    // comes from the device state's heap and is the caller's to free.
    BYTE* image = MQCM_ReadProfile(&ctx_, &dev_, f, 1, 5, &size);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(size, f->directory[1].size);
    HeapFree(dev_.heap, 0, image);
    MQCM_Close(&ctx_, &dev_, f);
    MQCM_Close(&ctx_, &dev_, nullptr);
    EXPECT_EQ(MQCM_ReadProfile(&ctx_, &dev_, nullptr, 1, 5, &size), nullptr);
    EXPECT_NE(log().find("NULL EXCEPTION"), std::string::npos);
}
