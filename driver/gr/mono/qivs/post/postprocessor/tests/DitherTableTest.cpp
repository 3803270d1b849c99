// The dither file reader: level patterns from thresholds, both byte orders of the first layout,
// tables without blocks, the second layout, and files that break off or lie about their sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/mkdither.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/DitherFile.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

using ditherfile::Table;

// Rows lie row_bytes apart and the leftmost pixel is the high bit of its byte: with row_bytes 2,
// row 1, column 8 is byte 1 * 2 + 8 / 8 = 3 of the level's pattern, mask 0x80.
bool bitOf(const DITHERTABLE& t, int level, int row, int column) {
    return (DITH_LevelPattern(t, level)[row * t.row_bytes + column / 8] & (0x80 >> (column % 8))) !=
           0;
}

// A 9 x 2 matrix: thresholds 255, 0, 254, then 10, 20, ... (row_bytes 2).
Table nineWide() {
    Table t;
    t.width = 9;
    t.height = 2;
    // Nine values make a row, so row 0 ends with 60 and row 1 runs from 70 to 150. The tests lean
    // on the first three of row 0 and on the 150 at row 1, column 8.
    t.thresholds = {255, 0, 254, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150};
    t.params = {1, 2, 3, 4, 5};
    t.ditherType = 2;
    return t;
}

class DitherTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        POSTLOG_SetFilePath("C:\\dither.log");
        POSTLOG_SetFlags(POSTLOG_FLAG_EXCEPTION | POSTLOG_FLAG_ERROR);
        dev_.heap = HeapCreate(0, 4096, 0);
        ASSERT_NE(dev_.heap, nullptr);
    }
    void TearDown() override {
        // The tables go before the heap that holds them; end_dither also copes with a test that
        // has already ended or failed its load.
        end_dither(&dev_);
        HeapDestroy(dev_.heap);
        POSTLOG_SetFlags(0xFFFF);
    }
    // Puts the bytes on disk and reads them back through the real entry point. Earlier tables are
    // ended first, so one test can load several files in a row without leaving the old tables in
    // the heap.
    int load(const std::string& bytes) {
        platform::testing::writeFile(platform::hostPath(L"C:\\dither.dat"), bytes);
        end_dither(&dev_);
        return init_dither(&ctx_, &dev_, "C:\\dither.dat");
    }
    std::string log() const {
        return platform::testing::readFile(platform::hostPath(L"C:\\dither.log"));
    }
    // A failed load leaves a count of -1, which tells it apart from the 0 left by a null path or
    // by end_dither.
    void expectNoTables() {
        EXPECT_EQ(dev_.dither_tables, nullptr);
        EXPECT_EQ(dev_.dither_count, -1);
    }

    platform::testing::TempRoot root_;
    DEVSTATE dev_{};
    DRIVERCTX ctx_{};
};

TEST_F(DitherTableTest, LevelPatternsSetEachPixelAboveItsThreshold) {
    ASSERT_EQ(load(ditherfile::layoutA({nineWide()}, false)), 1);
    ASSERT_EQ(dev_.dither_count, 1);
    const DITHERTABLE& t = dev_.dither_tables[0];
    EXPECT_EQ(t.row_bytes, 2);  // 9 pixels
    // The levels sit on both sides of the thresholds: 0 and 1 around threshold 0, 254 and 255
    // around threshold 254. A pixel is set when the level is greater than its threshold, so 254 is
    // still clear at level 254; threshold 255 is the exception and is set even at level 0.
    for (int level : {0, 1, 100, 254, 255}) {
        EXPECT_TRUE(bitOf(t, level, 0, 0)) << "threshold 255 is set at every level, " << level;
        EXPECT_EQ(bitOf(t, level, 0, 1), level >= 1) << "threshold 0, level " << level;
        EXPECT_EQ(bitOf(t, level, 0, 2), level == 255) << "threshold 254, level " << level;
        EXPECT_EQ(bitOf(t, level, 1, 8), level > 150) << "the ninth pixel of row 1, " << level;
    }
    // Bits past the matrix width stay clear.
    EXPECT_EQ(DITH_LevelPattern(t, 255)[1] & 0x7F, 0);
    EXPECT_EQ(t.params_size, 5u);
    EXPECT_EQ(std::vector<uint8_t>(t.params, t.params + 5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

TEST_F(DitherTableTest, BothByteOrdersOfTheFirstLayoutGiveTheSameTables) {
    Table second = nineWide();
    second.selector1 = 1200;
    second.selector2 = 0x1234;
    second.kind = 3;
    ASSERT_EQ(load(ditherfile::layoutA({nineWide(), second}, false)), 1);
    // This copies the structures but not what they point to, so the patterns are copied out
    // separately before the next load replaces the tables.
    std::vector<DITHERTABLE> little(dev_.dither_tables, dev_.dither_tables + 2);
    std::vector<std::vector<uint8_t>> littlePatterns;
    for (const auto& t : little)
        littlePatterns.emplace_back(t.patterns, t.patterns + 256 * t.row_bytes * t.height);
    // With the pointer cleared, the end_dither inside load has no tables to free, and the pointers
    // in the copied structures stay valid.
    dev_.dither_tables = nullptr;  // kept for the comparison; the heap goes at the end
    dev_.dither_count = 0;
    ASSERT_EQ(load(ditherfile::layoutA({nineWide(), second}, true)), 1);
    ASSERT_EQ(dev_.dither_count, 2);
    for (int i = 0; i < 2; ++i) {
        const DITHERTABLE& a = little[i];
        const DITHERTABLE& b = dev_.dither_tables[i];
        EXPECT_EQ(a.selector1, b.selector1) << i;
        EXPECT_EQ(a.selector2, b.selector2) << i;
        EXPECT_EQ(a.kind, b.kind) << i;
        EXPECT_EQ(a.dither_type, b.dither_type) << i;
        EXPECT_EQ(a.width, b.width) << i;
        EXPECT_EQ(a.height, b.height) << i;
        EXPECT_EQ(std::vector<uint8_t>(a.extra, a.extra + 3),
                  std::vector<uint8_t>(b.extra, b.extra + 3));
        // A table holds 256 level patterns of row_bytes * height bytes, here 256 * 2 * 2 = 1024
        // bytes.
        EXPECT_EQ(littlePatterns[i],
                  std::vector<uint8_t>(b.patterns, b.patterns + 256 * b.row_bytes * b.height));
    }
    // Comparing the two loads would miss a value misread the same way twice, so one field is also
    // checked against the number that was written.
    EXPECT_EQ(dev_.dither_tables[1].selector2, 0x1234);
}

// The builder leaves the block offset and size at zero for a table with width 0 or empty params,
// and the reader must turn that into null pointers while the load itself still succeeds.
TEST_F(DitherTableTest, TablesWithoutBlocksHaveNoPatternsOrParams) {
    Table bare;  // neither block
    Table onlyParams;
    onlyParams.params = {9};
    ASSERT_EQ(load(ditherfile::layoutA({bare, onlyParams}, false)), 1);
    EXPECT_EQ(dev_.dither_tables[0].patterns, nullptr);
    EXPECT_EQ(dev_.dither_tables[0].params, nullptr);
    EXPECT_EQ(dev_.dither_tables[1].patterns, nullptr);
    ASSERT_NE(dev_.dither_tables[1].params, nullptr);
    EXPECT_EQ(dev_.dither_tables[1].params[0], 9);
}

TEST_F(DitherTableTest, AnotherHeaderLengthIsReadAsTheSecondLayout) {
    // Not the first layout: its bytes 4-7 are not 168.
    ASSERT_NE(ditherfile::layoutA({}, false, 132).substr(4, 4), std::string("\xA8\0\0\0", 4));
    Table t;
    t.width = 16;
    t.height = 2;
    t.thresholds.assign(32, 127);
    // Index 17 is row 1, column 1 of the 16-wide matrix (16 + 1). It is the one pixel already set
    // at level 1; its neighbours with threshold 127 are clear at level 127 and set from 128.
    t.thresholds[17] = 0;
    t.params = {4, 4};
    t.ditherType = 3;
    ASSERT_EQ(load(ditherfile::layoutB({t, t})), 1);
    ASSERT_EQ(dev_.dither_count, 2);
    // The second table is examined because reaching it takes the table offset list and not just
    // the end of the header.
    const DITHERTABLE& read = dev_.dither_tables[1];
    EXPECT_EQ(read.row_bytes, 2);
    EXPECT_EQ(read.dither_type, 3);
    EXPECT_EQ(read.params_size, 2u);
    EXPECT_TRUE(bitOf(read, 1, 1, 1));
    EXPECT_FALSE(bitOf(read, 127, 1, 0));
    EXPECT_TRUE(bitOf(read, 128, 1, 0));
}

TEST_F(DitherTableTest, SecondLayoutBlockLongerThanTheFileFails) {
    Table t;
    t.width = 8;
    t.height = 1;
    t.thresholds.assign(8, 1);
    t.params = {1};
    // The threshold block comes last in this layout. Its 8-byte head and 8 thresholds make 16
    // bytes, but with the slack of 1 it states 17, one more than the file has left.
    EXPECT_EQ(load(ditherfile::layoutB({t}, 1)), -1);
    expectNoTables();
    EXPECT_NE(log().find("TRUE EXCEPTION"), std::string::npos) << log();
    EXPECT_NE(log().find("ERROR. Error code = 30"), std::string::npos) << log();
}

TEST_F(DitherTableTest, MatricesThatDoNotFitTheirBlocksAreRefused) {
    Table shortA = nineWide();
    shortA.thresholds.pop_back();  // 17 thresholds for 18 pixels
    EXPECT_EQ(load(ditherfile::layoutA({shortA}, false)), -1);
    expectNoTables();
    Table oddB;  // pattern rows of width / 8 bytes cannot hold 12 pixels
    oddB.width = 12;
    oddB.height = 1;
    // The block does hold the 12 thresholds that 12 x 1 needs, so the refusal comes from the width
    // alone: 12 / 8 gives one byte, room for 8 pixels.
    oddB.thresholds.assign(12, 1);
    oddB.params = {1};
    EXPECT_EQ(load(ditherfile::layoutB({oddB})), -1);
    expectNoTables();
}

TEST_F(DitherTableTest, EveryCutOfAFileFails) {
    Table t = nineWide();
    Table b;
    b.width = 8;
    b.height = 2;
    b.thresholds.assign(16, 3);
    b.params = {1, 2};
    const std::string files[] = {ditherfile::layoutA({t, t}, true), ditherfile::layoutB({b, b})};
    for (const std::string& whole : files) {
        // The whole file has to load first; otherwise the failures below could come from something
        // other than the cut.
        ASSERT_EQ(load(whole), 1);
        // The cuts run from an empty file to one that lacks just its last byte. Both files end in
        // block data, not padding, so even that last byte counts.
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            EXPECT_EQ(load(whole.substr(0, cut)), -1) << "cut at " << cut << " of " << whole.size();
            EXPECT_EQ(dev_.dither_tables, nullptr) << cut;
        }
    }
}

TEST_F(DitherTableTest, MissingFileAndNoPath) {
    // No path means no dither file is wanted: the result is 0 and the count 0, while a named file
    // that is missing is an error with -1.
    EXPECT_EQ(init_dither(&ctx_, &dev_, nullptr), 0);
    EXPECT_EQ(dev_.dither_count, 0);
    EXPECT_EQ(init_dither(&ctx_, &dev_, "C:\\none.dat"), -1);
    expectNoTables();
    EXPECT_NE(log().find("ERROR. Error code = 6"), std::string::npos) << log();
}

TEST_F(DitherTableTest, EndFreesTheTablesAndForgetsTheLastChoice) {
    ASSERT_EQ(load(ditherfile::layoutA({nineWide()}, false)), 1);
    // Stands for a table chosen earlier. The index must return to -1, or it would point into
    // tables that are gone.
    dev_.dither_index = 0;
    end_dither(&dev_);
    EXPECT_EQ(dev_.dither_tables, nullptr);
    EXPECT_EQ(dev_.dither_count, 0);
    EXPECT_EQ(dev_.dither_index, -1);
    end_dither(&dev_);  // nothing left: nothing done
}

}  // namespace
