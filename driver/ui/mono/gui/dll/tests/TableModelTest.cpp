/*
 * Checks the text form of tables and the table model behind the coordinator, without any window or
 * settings model. In the text each row ends with a semicolon and its cells are parted by colons,
 * so these characters and the backslash are escaped inside a cell. The first column is the key.
 * Adding and modifying return the row's index, or -1 when refused, and a refusal leaves the table
 * as it was.
 */
#include "driver/ui/mono/gui/dll/coordinators/TableModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/coordinators/ListText.h"

namespace {

using Cells = std::vector<std::wstring>;

TEST(ListTextTest, EscapesAndSplits) {
    // A colon becomes \c, a semicolon \r and a backslash is doubled, so an escaped cell holds no
    // separator. The literals here double each backslash once more for C++.
    EXPECT_EQ(escapeListText(L"a:b;c\\d"), L"a\\cb\\rc\\\\d");
    // A backslash at the very end has no letter to go with it and is dropped alone.
    const struct {
        const wchar_t* text;
        const wchar_t* plain;
    } unescapes[] = {
        {L"a\\cb\\rc\\\\d", L"a:b;c\\d"},
        {L"x\\qy", L"xy"},  // an unknown escape goes with its letter
        {L"end\\", L"end"},
        {L"", L""},
    };
    for (const auto& c : unescapes)
        EXPECT_EQ(unescapeListText(c.text), c.plain) << c.text;

    // Empty cells are kept: "a:" has two cells, and an empty row still has one. The row is split
    // before it is unescaped, so \c ends up as a colon within its cell.
    const struct {
        const wchar_t* row;
        Cells cells;
    } rows[] = {
        {L"a::b;", {L"a", L"", L"b"}},
        {L"a:", {L"a", L""}},
        {L"", {L""}},
        {L"a\\cb:c;x", {L"a:b", L"c"}},  // up to the last ";"
    };
    for (const auto& c : rows)
        EXPECT_EQ(splitListRow(c.row), c.cells) << c.row;
    EXPECT_EQ(splitTableText(L"1-3:on;a\\cb:off;"),
              (std::vector<Cells>{{L"1-3", L"on"}, {L"a:b", L"off"}}));
    // An empty table text has no rows at all, unlike an empty row, which has one empty cell.
    EXPECT_TRUE(splitTableText(L"").empty());
}

TEST(TableModelTest, TextRoundTripsAndAWrongRowEmptiesTheTable) {
    // The numbers after the columns are the maximum and the minimum of rows; -1 sets no maximum.
    TableModel table({L"range", L"value"}, -1, 0);
    const std::wstring text = L"1-3:on;a\\cb:off;";
    EXPECT_EQ(text.size(), 16u);
    table.setText(text);
    EXPECT_EQ(table.getKeys(), (Cells{L"1-3", L"a:b"}));
    // Keys are passed and returned unescaped, although the text holds this one as a\cb.
    EXPECT_EQ(table.getRow(L"a:b"), (Cells{L"a:b", L"off"}));
    EXPECT_EQ(table.getColumnValues(L"range"), (Cells{L"1-3", L"a:b"}));
    EXPECT_EQ(table.getText(), text);
    EXPECT_EQ(table.findRow(L"a:b"), 1);
    EXPECT_EQ(table.findRow(L"zz"), TableModel::kNoRow);

    // Three cells do not fit two columns. The whole table becomes empty, and the rows set before
    // are gone as well.
    table.setText(L"a:b:c;");
    EXPECT_TRUE(table.isEmpty());
}

TEST(TableModelTest, AddRowRefusals) {
    TableModel table({L"key", L"value"}, 2, 0);
    EXPECT_EQ(table.addRow({L"a;b", L"1"}), 0);
    EXPECT_EQ(table.addRow({L"a;b", L"2"}), -1);  // the key compares escaped
    EXPECT_EQ(table.addRow({L"", L"2"}), -1);
    // A row needs one cell for each column, and here the second is missing.
    EXPECT_EQ(table.addRow({L"c"}), -1);
    EXPECT_EQ(table.addRow({L"c\\", L"3"}), 1);
    EXPECT_EQ(table.addRow({L"d", L"4"}), -1);  // full
    EXPECT_EQ(table.getText(), L"a\\rb:1;c\\\\:3;");

    TableModel none({L"key"}, 0, 0);
    // A maximum of 0 is a real limit that refuses every row.
    EXPECT_EQ(none.addRow({L"a"}), -1);
}

TEST(TableModelTest, RangeColumnsKeepPagesApart) {
    TableModel table({L"pages", L"value"}, -1, 0);
    table.addRangeColumn(L"pages");
    EXPECT_EQ(table.addRow({L"1-5", L"on"}), 0);
    // The ranges 4-6 and 1-5 share the pages 4 and 5, while 6-8 begins just after the end of 1-5.
    EXPECT_EQ(table.addRow({L"4-6", L"on"}), -1);
    EXPECT_EQ(table.addRow({L"6-8", L"off"}), 1);
    EXPECT_EQ(table.getKeys(), (Cells{L"1-5", L"6-8"}));
    // A change that overlaps is put back whole.
    EXPECT_EQ(table.modifyRow(L"6-8", {L"2-3", L"x"}), -1);
    EXPECT_EQ(table.getRow(L"6-8"), (Cells{L"6-8", L"off"}));
    EXPECT_EQ(table.modifyRow(L"6-8", {L"9", L"x"}), 1);
    EXPECT_EQ(table.getKeys(), (Cells{L"1-5", L"9"}));

    // Neighbours with one range share its pages as well.
    TableModel second({L"key", L"pages"}, -1, 0);
    // The range column need not be the key: here the keys a and b differ, and the pages alone
    // cause the refusal.
    second.addRangeColumn(L"pages");
    EXPECT_EQ(second.addRow({L"a", L"1-5"}), 0);
    EXPECT_EQ(second.addRow({L"b", L"1-5"}), -1);
}

TEST(TableModelTest, ModifyRowKeepsThePositionAndRefusesAnotherRowsKey) {
    TableModel table({L"key", L"value"}, -1, 0);
    table.addRow({L"a", L"1"});
    table.addRow({L"b", L"2"});
    // Refused in turn are a key that another row has, a row that does not exist and an empty key.
    // A row may keep its own key, as the next call shows.
    EXPECT_EQ(table.modifyRow(L"a", {L"b", L"9"}), -1);
    EXPECT_EQ(table.modifyRow(L"x", {L"x", L"9"}), -1);
    EXPECT_EQ(table.modifyRow(L"a", {L"", L"9"}), -1);
    EXPECT_EQ(table.modifyRow(L"a", {L"a", L"5"}), 0);
    EXPECT_EQ(table.modifyRow(L"a", {L"c:d", L"6"}), 0);
    EXPECT_EQ(table.getKeys(), (Cells{L"c:d", L"b"}));
    EXPECT_EQ(table.getValue(L"value", L"c:d"), L"6");
    // An unknown column gives an empty text, and so does an unknown key: "a" has none since its
    // row was renamed.
    EXPECT_EQ(table.getValue(L"nothing", L"c:d"), L"");
    EXPECT_EQ(table.getValue(L"value", L"a"), L"");
    // Without replaceKey the row keeps its key.
    EXPECT_EQ(table.modifyRow(L"b", {L"e", L"7"}, false), 1);
    EXPECT_EQ(table.getKeys(), (Cells{L"c:d", L"b"}));
    // The key and the first cell now differ: the row is still found under "b", though its cell
    // reads "e".
    EXPECT_EQ(table.getRow(L"b"), (Cells{L"e", L"7"}));
}

// With a minimum of one, the only row cannot be deleted. With no minimum, a key that has no row
// reports success and changes nothing as long as the table has rows, but an empty table refuses.
TEST(TableModelTest, DeleteRowHonoursTheMinimum) {
    TableModel one({L"key"}, -1, 1);
    one.addRow({L"a"});
    EXPECT_FALSE(one.deleteRow(L"a"));
    TableModel table({L"key"}, -1, 0);
    table.addRow({L"a"});
    table.addRow({L"b"});
    EXPECT_FALSE(table.deleteRow(L""));
    EXPECT_TRUE(table.deleteRow(L"none"));
    EXPECT_EQ(table.getKeys().size(), 2u);
    EXPECT_TRUE(table.deleteRow(L"a"));
    EXPECT_TRUE(table.deleteRow(L"b"));
    EXPECT_TRUE(table.isEmpty());
    EXPECT_FALSE(table.deleteRow(L"b"));
}

// The rows 1 and 2 both have A and give one entry. The A of row 4 is listed again, because the B
// of row 3 stands between them.
TEST(TableModelTest, ColumnValuesMergeOnlyNeighbours) {
    TableModel table({L"key", L"value"}, -1, 0);
    table.setText(L"1:A;2:A;3:B;4:A;");
    EXPECT_EQ(table.getColumnValues(L"value"), (Cells{L"A", L"B", L"A"}));
    EXPECT_TRUE(table.getColumnValues(L"other").empty());
}

}  // namespace
