/*
 * Checks the table text form, in which a semicolon ends a row, a colon parts two cells and a
 * backslash starts an escape. One test writes rows and reads them back; cutting and unescaping
 * then run over their own lists of cases, one parameterized test per case. The last test covers
 * the reading of a single row.
 */
#include "common/foundation/TableText.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/capsdb/capsdb/tests/CaseText.h"

namespace {

TEST(TableText, EscapesRoundTripThroughWritingAndReading) {
    // The third row starts with a backslash and the letter c. Its backslash is written doubled, or
    // reading would take the pair for an escaped colon.
    const TableRows rows = {{L"p:q", L"a;b"}, {L"back\\slash", L""}, {L"\\c", L"x"}};
    const std::wstring text = joinTableText(rows);
    EXPECT_EQ(text, L"p\\cq:a\\rb;back\\\\slash:;\\\\c:x;");
    EXPECT_EQ(splitTableText(text), rows);
}

struct SplitCase {
    const wchar_t* text;
    TableRows rows;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << '"' << narrow(c.text) << '"';
}

class TableTextSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(TableTextSplit, CutsRowsAndCells) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(splitTableText(c.text), c.rows)
        << "text: " << ::testing::PrintToString(std::wstring(c.text));
}

// Empty text holds no rows, while a lone semicolon makes one row with one empty cell. The last row
// counts even without its semicolon.
INSTANTIATE_TEST_SUITE_P(Texts, TableTextSplit,
                         ::testing::Values(SplitCase{L"", {}}, SplitCase{L";", {{L""}}},
                                           SplitCase{L"a:b;c:d;", {{L"a", L"b"}, {L"c", L"d"}}},
                                           SplitCase{L"x:y", {{L"x", L"y"}}},
                                           SplitCase{L"a;;b;", {{L"a"}, {L""}, {L"b"}}},
                                           SplitCase{L"a:;", {{L"a", L""}}},
                                           SplitCase{L"p\\cq;", {{L"p:q"}}},
                                           SplitCase{L"a\\x:b\\;", {{L"a", L"b"}}}));

struct UnescapeCase {
    const wchar_t* text;
    const wchar_t* cell;
};

void PrintTo(const UnescapeCase& c, std::ostream* os) {
    *os << '"' << narrow(c.text) << '"';
}

class TableTextUnescape : public ::testing::TestWithParam<UnescapeCase> {};

TEST_P(TableTextUnescape, ReadsEscapes) {
    EXPECT_EQ(unescapeListText(GetParam().text), GetParam().cell);
}

// An unknown escape loses both its characters, so a\qb reads as ab, and a backslash that ends the
// text is dropped.
INSTANTIATE_TEST_SUITE_P(Texts, TableTextUnescape,
                         ::testing::Values(UnescapeCase{L"a\\\\b", L"a\\b"},
                                           UnescapeCase{L"a\\cb", L"a:b"},
                                           UnescapeCase{L"a\\rb", L"a;b"},
                                           UnescapeCase{L"a\\qb", L"ab"},
                                           UnescapeCase{L"ab\\", L"ab"}, UnescapeCase{L"\\", L""}));

TEST(TableText, RowTextIsCutAtItsLastSemicolon) {
    EXPECT_EQ(splitListRow(L"a:b;junk"), (TableRow{L"a", L"b"}));
    // One row always has a cell here, whereas splitTableText answers no rows for the same text.
    EXPECT_EQ(splitListRow(L""), (TableRow{L""}));
    EXPECT_EQ(splitListRow(L"a:"), (TableRow{L"a", L""}));
}

}  // namespace
