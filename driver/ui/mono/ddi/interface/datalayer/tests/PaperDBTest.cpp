/*
 * Looks up paper sizes, margins, commands and log values through PaperDB, and tests the parts
 * beneath it directly: the size tables of PaperSize, the cache file names of DriverStorage and the
 * paper name checks of PaperUtil. Standard papers are answered from documents in the archive or
 * from their caches. Custom papers take their sizes from client values, which a test can change
 * under a living instance. As in the other database tests, the order of editing documents, writing
 * the archive and making an instance decides which source answers.
 */
#include "driver/ui/mono/ddi/interface/datalayer/PaperDB.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/ui/mono/ddi/interface/datalayer/DriverStorage.h"
#include "driver/ui/mono/ddi/interface/datalayer/PaperSize.h"
#include "driver/ui/mono/ddi/interface/datalayer/PaperUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/tests/DatabaseMachine.h"

namespace {

using databases_test::DatabaseMachine;
using databases_test::withChecksum;

using Size = std::pair<int32_t, int32_t>;
// Sizes are integers in tenths of a millimetre, hundredths of an inch, points or pixels. A4 is
// thus 2100 x 2970 in the first unit, and A3 is 1169 x 1654 in the second. Pixels also need a
// resolution.
constexpr int kMm = 0, kInch = 1, kPoint = 2, kPixel = 3;

class PaperDBTest : public DatabaseMachine {
  protected:
    std::unique_ptr<PaperDB> make() {
        return std::unique_ptr<PaperDB>(PaperDB::create(module_, &lock_, printer_.get(), &client_));
    }
    // {-1, -1} when the operation answers false.
    static Size size(PaperDB& db, const wchar_t* paper, int unit, int16_t h = 0, int16_t v = 0,
                     const wchar_t* table = nullptr) {
        // The start values are replaced on success. A false answer returns the same pair
        // explicitly, so a half-written result can't pass for a size.
        int32_t out[2] = {-1, -1};
        if (!db.getPaperSize(out, table, paper, unit, h, v))
            return {-1, -1};
        return {out[0], out[1]};
    }
    static std::wstring text(const wchar_t* value) { return value ? value : L"<null>"; }
};

TEST_F(PaperDBTest, StandardPapersInEveryUnitOfTheDefaultTable) {
    auto db = make();
    EXPECT_EQ(text(db->getFeature()), L"documentsize");
    EXPECT_EQ(text(db->getSelector()), L"papersizetable");
    // A vertical resolution of -1 means the same as the horizontal one. Unit 7 is unknown and
    // reads as millimetres: legal gives 2159 x 3556, which is 8.5 x 14 inches. There is no 300 dpi
    // slot, so that case fails and nothing is scaled from another resolution.
    struct Case {
        const wchar_t* paper;
        int unit;
        int16_t h, v;
        Size expected;
    } cases[] = {
        {L"a4", kMm, 0, 0, {2100, 2970}},       {L"a3", kInch, 0, 0, {1169, 1654}},
        {L"letter", kPoint, 0, 0, {612, 792}},  {L"a4", kPixel, 600, 600, {4961, 7016}},
        {L"a4", kPixel, 600, -1, {4961, 7016}}, {L"11x17", kPixel, 1200, 1200, {13200, 20400}},
        {L"legal", 7, 0, 0, {2159, 3556}},      {L"Letter", kMm, 0, 0, {-1, -1}},
        {L"a4", kPixel, 300, 300, {-1, -1}},    {nullptr, kMm, 0, 0, {-1, -1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(size(*db, c.paper, c.unit, c.h, c.v), c.expected)
            << (c.paper ? std::string(c.paper, c.paper + wcslen(c.paper)) : "null") << " unit "
            << c.unit << " " << c.h << "x" << c.v;
    EXPECT_EQ(size(*db, L"a4", kMm, 0, 0, L"standard"), (Size{2100, 2970}));
    // A named table that does not exist fails. The default table steps in for a null or empty
    // name, not for a wrong one.
    EXPECT_EQ(size(*db, L"a4", kMm, 0, 0, L"nosuchtable"), (Size{-1, -1}));

    int32_t pair[2] = {};
    ASSERT_TRUE(db->getPrintableSize(pair, L"", L"a4", kMm, 0, 0));
    // The margin of 42 comes off both sides: 2100 - 2 * 42 = 2016, and 2970 - 84 = 2886 for the
    // length.
    EXPECT_EQ(pair[0], 2016);
    EXPECT_EQ(pair[1], 2886);
    ASSERT_TRUE(db->getMargins(pair, L"", L"a4", kPixel, 600, 600));
    // The same margin in pixels: 4.2 mm at 600 dpi is 4.2 / 25.4 * 600, about 99.
    EXPECT_EQ(pair[0], 99);
    EXPECT_EQ(pair[1], 99);
}

TEST_F(PaperDBTest, CommandsAndLogTextsAndNumberedCustomPapers) {
    auto db = make();
    EXPECT_EQ(text(db->getJobCommand(L"a4")), L"@PJL SET PAPER=A4");
    uint32_t value = 0;
    ASSERT_TRUE(db->getPdlCommand(L"a4", &value));
    EXPECT_EQ(value, 9u);
    ASSERT_TRUE(db->getLogId(L"executive", &value));
    EXPECT_EQ(value, 124u);
    EXPECT_EQ(text(db->getLogString(L"executive")), L"EXECUTIVE");
    // A numbered custom paper takes its commands from "custompapersize", not its log values.
    EXPECT_EQ(text(db->getJobCommand(L"custompapersize3")), L"@PJL SET PAPER=CUSTOM");
    ASSERT_TRUE(db->getPdlCommand(L"custompapersize3", &value));
    EXPECT_EQ(value, 1280u);
    EXPECT_FALSE(db->getLogId(L"custompapersize3", &value));
    EXPECT_EQ(db->getLogString(L"custompapersize3"), nullptr);
    EXPECT_EQ(db->getJobCommand(L"A4"), nullptr);
    // The paper is known, so it is the null output pointer that is refused.
    EXPECT_FALSE(db->getPdlCommand(L"a4", nullptr));
}

TEST_F(PaperDBTest, ANameInBothGroupsAnswersFromTheStandardRecord) {
    data_.set("metadata/paper/paper.json",
              R"({"default": "standard",
                  "standard_papers": {"a4": {"jobcmd": "S", "logid": 1}},
                  "custom_papers": {"a4": {"jobcmd": "C", "logid": 2}}})");
    writeArchive();
    auto db = make();
    EXPECT_EQ(text(db->getJobCommand(L"a4")), L"S");
    // Starts at 7 so that the 0 below must have been written. The call succeeds although the
    // record has no PDL command.
    uint32_t pdl = 7;
    ASSERT_TRUE(db->getPdlCommand(L"a4", &pdl));
    EXPECT_EQ(pdl, 0u);  // a missing number reads 0
}

TEST_F(PaperDBTest, NumberedCustomSizesComeFromTheSettingTable) {
    auto db = make();
    // Rows end with a semicolon and cells are split by colons. Paper n reads row n: cells three
    // and four are width and length in hundredths of an inch, five and six the same in tenths of a
    // millimetre. The second row's inch and millimetre sizes differ on purpose, so a result shows
    // which cells were read. The instance already exists, so the setting is read at lookup.
    client_.values[L"custompapersize_setting"] =
        L"a:b:850:1100:2159:2794;"
        L"x:y:850:1100:2100:2970;";
    // Pixels come from the inch cells: 850 * 600 / 100 = 5100 and 1100 * 600 / 100 = 6600.
    EXPECT_EQ(size(*db, L"custompapersize1", kPixel, 600, 600), (Size{5100, 6600}));
    EXPECT_EQ(size(*db, L"custompapersize1", kPixel, 600, -1), (Size{5100, 6600}));
    EXPECT_EQ(size(*db, L"custompapersize2", kMm), (Size{2100, 2970}));
    EXPECT_EQ(size(*db, L"custompapersize2", kInch), (Size{850, 1100}));
    // The setting has two rows, so paper 3 has no size.
    EXPECT_EQ(size(*db, L"custompapersize3", kMm), (Size{-1, -1}));
    int32_t pair[2] = {};
    ASSERT_TRUE(db->getPrintableSize(pair, nullptr, L"custompapersize1", kPixel, 600, 600));
    // The margin of 100 pixels comes off both sides. The stored a4 record has 99 at this
    // resolution, so the two kinds of paper do not share one pixel margin.
    EXPECT_EQ(pair[0], 5100 - 200);
    EXPECT_EQ(pair[1], 6600 - 200);
    ASSERT_TRUE(db->getMargins(pair, nullptr, L"custompapersize2", kMm, 0, 0));
    EXPECT_EQ(pair[0], 42);

    // A first row of five cells gives paper 1 no size; paper 2 still reads the second row.
    client_.values[L"custompapersize_setting"] = L"a:b:850:1100:2159;x:y:850:1100:2100:2970;";
    // The short row is skipped over but still counted; otherwise paper 1 would get the second
    // row's size.
    EXPECT_EQ(size(*db, L"custompapersize1", kMm), (Size{-1, -1}));
    EXPECT_EQ(size(*db, L"custompapersize2", kMm), (Size{2100, 2970}));
    // Cells that are no decimal integers fail the operation.
    client_.values[L"custompapersize_setting"] = L"a:b:8.5:11:2159:2794;";
    // "8.5" is not cut down to 8: a cell that is not a whole number gives no size.
    EXPECT_EQ(size(*db, L"custompapersize1", kInch), (Size{-1, -1}));
}

TEST_F(PaperDBTest, TheCustomPaperReadsItsSizeItems) {
    auto db = make();
    client_.values[L"custompapersize_width_mm"] = L"1500";
    client_.values[L"custompapersize_length_mm"] = L"2500";
    client_.values[L"custompapersize_width_inch"] = L"600";
    client_.values[L"custompapersize_length_inch"] = L"900";
    EXPECT_EQ(size(*db, L"custompapersize", kMm), (Size{1500, 2500}));
    // In points the numbers of the inch items come back unchanged.
    EXPECT_EQ(size(*db, L"custompapersize", kPoint), (Size{600, 900}));
    // Each side uses its own resolution: 600 * 600 / 100 = 3600 across and 900 * 300 / 100 = 2700
    // down.
    EXPECT_EQ(size(*db, L"custompapersize", kPixel, 600, 300), (Size{3600, 2700}));
    client_.values.erase(L"custompapersize_length_mm");
    // The width item is still there, but one missing side fails the whole size.
    EXPECT_EQ(size(*db, L"custompapersize", kMm), (Size{-1, -1}));
    client_.values[L"custompapersize_length_mm"] = L"25cm";
    // Digits followed by other characters are refused, not read as 25.
    EXPECT_EQ(size(*db, L"custompapersize", kMm), (Size{-1, -1}));
}

TEST_F(PaperDBTest, CachesAreReusedWhileTheArchiveStaysAndRebuiltWhenDamaged) {
    ASSERT_NE(make()->getFeature(), nullptr);
    // The size lookup needs the table as well as the paper document, so both cache files exist
    // after it.
    EXPECT_EQ(size(*make(), L"a4", kMm), (Size{2100, 2970}));
    const std::string paper = readCache(PaperDB::kCacheFile);
    const std::string table = readCache(L"paper\\standard.dat");
    ASSERT_FALSE(paper.empty());
    ASSERT_FALSE(table.empty());

    // Unchanged archive without the documents: the caches answer.
    data_.remove("metadata/paper/paper.json").remove("metadata/paper/standard.json");
    writeArchiveKeepingTime();
    EXPECT_EQ(size(*make(), L"a4", kMm), (Size{2100, 2970}));

    // Damaged caches are not trusted: with the documents gone, nothing is answered.
    for (size_t cut : {size_t(0), size_t(3), paper.size() / 2, paper.size() - 1}) {
        writeCache(PaperDB::kCacheFile, paper.substr(0, cut));
        EXPECT_EQ(make()->getFeature(), nullptr) << cut;
    }
    // The good paper cache goes back first, so that in the next loop the damaged table is the one
    // cause of failure.
    writeCache(PaperDB::kCacheFile, paper);
    for (size_t cut : {size_t(0), size_t(2), size_t(9), table.size() / 2, table.size() - 1}) {
        writeCache(L"paper\\standard.dat", table.substr(0, cut));
        EXPECT_EQ(size(*make(), L"a4", kMm), (Size{-1, -1})) << cut;
    }
    // A resolution count far beyond the file under a good checksum.
    writeCache(L"paper\\standard.dat", withChecksum(table, 1, '\x7F'));
    // The checksum matches, so it can't catch this. The count has to be held against the file's
    // length before it is used.
    EXPECT_EQ(size(*make(), L"a4", kMm), (Size{-1, -1}));

    // A newer archive with the documents back rebuilds both.
    data_ = testsupport::SampleDriverData();
    writeArchive();
    EXPECT_EQ(size(*make(), L"a4", kMm), (Size{2100, 2970}));
    // The rebuilt file is the same byte for byte, although the archive has a new time. Equal
    // documents must go on giving equal cache bytes.
    EXPECT_EQ(readCache(L"paper\\standard.dat"), table);
}

TEST_F(PaperDBTest, WithoutPaperDocumentEveryOperationFailsAndRetries) {
    data_.remove("metadata/paper/paper.json");
    writeArchive();
    auto db = make();
    EXPECT_EQ(db->getFeature(), nullptr);
    EXPECT_EQ(size(*db, L"a4", kMm), (Size{-1, -1}));
    data_ = testsupport::SampleDriverData();
    writeArchive();
    // The same instance answers once the document is back, so a failed load must not be kept as a
    // result.
    EXPECT_EQ(text(db->getFeature()), L"documentsize");
}

class PaperSizeTest : public DatabaseMachine {
  protected:
    // The JSON is stored under the table name "t", which is also the default name. Each call
    // rewrites the archive, so a cache of the table before does not answer for the new one.
    std::unique_ptr<PaperSize> table(const std::string& json, const wchar_t* name = L"t") {
        data_.set("metadata/paper/t.json", json);
        writeArchive();
        return std::unique_ptr<PaperSize>(PaperSize::create(name, &lock_, printer_.get(), module_));
    }
};

TEST_F(PaperSizeTest, ResolutionsComeFromTheFirstPaperInKeyOrder) {
    auto sizes = table(R"({"standard_papers": {
        "b": {"pixel:600x600": {"width": 6}, "pixel:1200": {"width": 12}, "mm": {"width": 1}},
        "a": {"pixel:300": {"width": 3}, "mm": {"width": 2}}}})");
    ASSERT_NE(sizes->findStandard(L"a", kMm, 0, 0), nullptr);
    // "b" stands first in the JSON, but "a" sorts first and has one resolution. The table
    // therefore gets a single 300 dpi slot, and the 600 and 1200 entries of "b" are dropped, as
    // the last lookup on this table shows.
    ASSERT_EQ(sizes->resolutions().size(), 1u);  // from "a", the first in key order
    EXPECT_EQ(sizes->resolutions()[0].horizontal, 300);
    EXPECT_EQ(sizes->findStandard(L"a", kPixel, 300, -1)->width, 3);
    // "b" lacks the 300 dpi slot: its record is there, all zeros.
    const PaperSize::StandardData* missing = sizes->findStandard(L"b", kPixel, 300, 300);
    // A missing size in an existing slot is a record of zeros, while a missing slot is null. Code
    // that gets a record must not take it as proof of a size.
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->width, 0);
    EXPECT_EQ(sizes->findStandard(L"b", kPixel, 600, 600), nullptr);

    auto ordered = table(R"({"standard_papers": {
        "a": {"pixel:600x600": {"width": 6}, "pixel:1200": {"width": 12}}}})");
    ASSERT_NE(ordered->findStandard(L"a", kPixel, 1200, 1200), nullptr);
    // Indexes 0 to 2 belong to millimetres, inches and points, and the resolutions follow in key
    // order. Keys sort as text, so "pixel:1200" comes before "pixel:600x600": 1200 gets 3 and 600
    // gets 4.
    EXPECT_EQ(*ordered->unitIndex(kPixel, 1200, 1200), 3u);
    EXPECT_EQ(*ordered->unitIndex(kPixel, 600, -1), 4u);
    EXPECT_EQ(ordered->findStandard(L"a", kPixel, 600, 600)->width, 6);
    EXPECT_FALSE(ordered->unitIndex(kPixel, 600, 1200).has_value());
    // Unit 4 has no index here, whereas PaperDB reads an unknown unit as millimetres.
    EXPECT_FALSE(ordered->unitIndex(4, 0, 0).has_value());
}

TEST_F(PaperSizeTest, BadTablesLoadNothing) {
    // "6OO" is written with the letter O, not with zeros. One bad resolution rejects the whole
    // table: a loaded "a" without "mm" would give a record of zeros, so null means that nothing
    // was loaded.
    for (const char* json : {R"({"standard_papers": {}})", R"({"custom_papers": {}})",
                             R"({"standard_papers": {"a": {"pixel:6OO": {}}}})",
                             R"({"standard_papers": {"a": {"pixel:600xhigh": {}}}})"}) {
        EXPECT_EQ(table(json)->findStandard(L"a", kMm, 0, 0), nullptr) << json;
    }
    EXPECT_THROW(PaperSize::create(nullptr, &lock_, printer_.get(), module_),
                 std::invalid_argument);
}

// A separator becomes an underscore and its hexadecimal code: 5C for the backslash, 2F for the
// slash. Dots are replaced when the name is made of dots alone. In "..\..\x" they can stay,
// because without separators the name no longer leads to a parent folder.
TEST(DriverStorageTest, CacheNamesStayOneComponent) {
    struct Case {
        const wchar_t* name;
        const wchar_t* expected;
    } cases[] = {
        {L"standard", L"standard"},
        {L"..", L"_2E_2E"},
        {L".", L"_2E"},
        {L"..\\..\\x", L".._5C.._5Cx"},
        {L"a/b", L"a_2Fb"},
        {L"v1.2", L"v1.2"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DriverStorage::safeComponent(c.name), c.expected);
}

TEST_F(PaperSizeTest, ATableNamedOutsideTheCacheFolderStaysInside) {
    // The document's name is the table name ".." followed by ".json", hence the three dots.
    data_.set("metadata/paper/...json", R"({"standard_papers": {"a": {"mm": {"width": 5}}}})");
    writeArchive();
    auto sizes =
        std::unique_ptr<PaperSize>(PaperSize::create(L"..", &lock_, printer_.get(), module_));
    ASSERT_NE(sizes->findStandard(L"a", kMm, 0, 0), nullptr);
    // The document is found under the raw table name, and the cache file gets the encoded one.
    EXPECT_FALSE(readCache(L"paper\\_2E_2E.dat").empty());
    EXPECT_TRUE(readCache(L"..dat").empty());
}

TEST(PaperUtilTest, CustomPaperNames) {
    EXPECT_TRUE(PaperUtil::isCustomPaperSize(L"custompapersize"));
    // The name may stand anywhere in the text, not just at its start.
    EXPECT_TRUE(PaperUtil::isCustomPaperSize(L"xcustompapersize12"));
    EXPECT_FALSE(PaperUtil::isCustomPaperSize(L"a4"));
    EXPECT_FALSE(PaperUtil::isCustomPaperSize(nullptr));
    // The numbered check needs digits after the name, so the plain custom paper is custom but not
    // numbered.
    EXPECT_FALSE(PaperUtil::isNumberedCustomPaperSize(L"custompapersize"));
    EXPECT_TRUE(PaperUtil::isNumberedCustomPaperSize(L"custompapersize3"));
    EXPECT_FALSE(PaperUtil::isNumberedCustomPaperSize(nullptr));
}

}  // namespace
