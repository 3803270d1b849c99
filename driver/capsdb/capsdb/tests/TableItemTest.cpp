/*
 * Exercises an item whose value is a table written as text, with cells separated by ":" and rows
 * ended by ";". A new value is parsed, checked for one cell per column and for its number of rows,
 * and stored in normalized form. Row limits can be switched off by constraints through a
 * SwitchModel, and the forced mode gets past the row check but not the cell check. The tests also
 * cover defaults and reset, the description, the static check against a TableInfo, and the stream.
 */
#include "driver/capsdb/capsdb/TableItem.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/capsdb/capsdb/FeatureLock.h"
#include "driver/capsdb/capsdb/tests/KindFixtures.h"

namespace {

using namespace kindfixtures;

// The flag comes last here so that most callers can omit it, but the TableRowLimit constructor
// takes it before the constraints.
std::unique_ptr<TableRowLimit> rows(int32_t min, int32_t max,
                                    ConstraintList constraints = ConstraintList(),
                                    bool flag = false) {
    return std::make_unique<TableRowLimit>(min, max, flag, std::move(constraints));
}

std::unique_ptr<TableItem> table(TableRowLimitList limits, const std::wstring& value = L"",
                                 ConstraintList constraints = ConstraintList()) {
    // The columns are fixed as tray and paper, so a row in these tests needs exactly two cells to
    // be accepted.
    return std::make_unique<TableItem>(
        L"traypaper", L"feature", value, false, DataInfoList(), std::move(constraints),
        std::vector<std::wstring>{L"tray", L"paper"}, std::move(limits));
}

TableRowLimitList oneLimit(std::unique_ptr<TableRowLimit> limit) {
    TableRowLimitList limits;
    limits.push_back(std::move(limit));
    return limits;
}

// stored is compared only when accepted is true; a refused text must leave the starting value
// "a:b;" in place.
struct ValueCase {
    const wchar_t* text;
    bool accepted;
    const wchar_t* stored;
};

void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << '"';
    for (const wchar_t* t = c.text; *t; ++t)
        *os << static_cast<char>(*t);
    *os << '"';
}

class TableItemValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(TableItemValues, TakesRowsOfOneCellPerColumnInWrittenForm) {
    const ValueCase& c = GetParam();
    auto item = table(oneLimit(rows(0, 2)), L"a:b;");
    EXPECT_EQ(item->setCurrentValue(c.text, kSetByCaller), c.accepted);
    EXPECT_EQ(item->currentValueRef(), c.accepted ? c.stored : L"a:b;");
}

// A missing final ";" is added on storing. The escapes \c and \r are kept as written, while \q
// loses its backslash, so "a\qb" becomes "ab". Empty text means zero rows, which the minimum of 0
// allows; three rows exceed the maximum of 2.
INSTANTIATE_TEST_SUITE_P(Texts, TableItemValues,
                         ::testing::Values(ValueCase{L"x:y", true, L"x:y;"},
                                           ValueCase{L"x:y;", true, L"x:y;"},
                                           ValueCase{L"x:y:z;", false, L""},
                                           ValueCase{L"x;", false, L""}, ValueCase{L"", true, L""},
                                           ValueCase{L"p\\cq:r\\rs;", true, L"p\\cq:r\\rs;"},
                                           ValueCase{L"a\\qb:c;", true, L"ab:c;"},
                                           ValueCase{L"1:2;3:4;", true, L"1:2;3:4;"},
                                           ValueCase{L"1:2;3:4;5:6;", false, L""}));

TEST(TableItem, WithoutRowLimitsOnlyForcedValuesAreTaken) {
    auto item = table(TableRowLimitList(), L"a:b;");
    EXPECT_FALSE(item->setCurrentValue(L"x:y;", kSetByCaller));
    EXPECT_FALSE(item->setDefaultValue(L"x:y;"));
    // Without a limit no row count is valid, not even zero rows.
    EXPECT_FALSE(item->isRowCountValid(TableRows()));
    EXPECT_TRUE(item->setCurrentValue(L"x:y;", kSetForced));
    EXPECT_EQ(item->currentValueRef(), L"x:y;");
    EXPECT_FALSE(item->setCurrentValue(L"x;", kSetForced));  // cells are still checked
    EXPECT_EQ(item->describe()->kindData, nullptr);
}

TEST(TableItem, RowLimitsSwitchedOffByConstraints) {
    SwitchModel m;
    TableRowLimitList limits;
    limits.push_back(rows(0, 1, listOf(whenSwitchOn(&m.model)), true));
    limits.push_back(rows(2, 3));
    auto item = table(std::move(limits));
    const std::wstring oneRow = L"a:b;";
    const std::wstring twoRows = L"a:b;c:d;";

    // Both apply: the last one decides.
    EXPECT_FALSE(item->setCurrentValue(oneRow, kSetByCaller));
    EXPECT_TRUE(item->setCurrentValue(twoRows, kSetByCaller));
    std::shared_ptr<ItemInfo> info = item->describe();
    auto* shown = dynamic_cast<TableInfo*>(info->kindData.get());
    ASSERT_NE(shown, nullptr);
    // The description goes by the first limit in force, not the last one that decides the check.
    // It therefore shows a maximum of 1 although two rows were just accepted.
    EXPECT_EQ(shown->maxRows, 1);
    EXPECT_TRUE(shown->flag);
    EXPECT_EQ(shown->columnText, L"tray:paper;");

    // This switches the first limit off, leaving 2 to 3 rows for both the description and the
    // check.
    m.set(L"on");
    info = item->describe();
    shown = dynamic_cast<TableInfo*>(info->kindData.get());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->minRows, 2);
    EXPECT_EQ(shown->maxRows, 3);
    EXPECT_FALSE(shown->flag);
    EXPECT_TRUE(item->setCurrentValue(twoRows, kSetByCaller));
}

TEST(TableItem, DisabledOrLockedRefusesAllButForced) {
    SwitchModel m;
    auto item = table(oneLimit(rows(0, 5)), L"", listOf(whenSwitchOn(&m.model)));
    m.set(L"on");
    item->refresh();
    EXPECT_FALSE(item->setCurrentValue(L"a:b;", kSetByCaller));
    // A disabled table refuses constraint mode as well, where a StringItem would still take the
    // value.
    EXPECT_FALSE(item->setCurrentValue(L"a:b;", kSetByConstraint));
    EXPECT_TRUE(item->setCurrentValue(L"a:b;", kSetForced));

    auto locked = table(oneLimit(rows(0, 5)));
    ASSERT_TRUE(locked->attachLock(new FeatureLock(true, L"x:y;", {})));
    EXPECT_FALSE(locked->setCurrentValue(L"a:b;", kSetByCaller));
    EXPECT_TRUE(locked->setCurrentValue(L"a:b;", kSetForced));
}

TEST(TableItem, ResetGoesThroughTheRowCheck) {
    SwitchModel m;
    TableRowLimitList limits;
    // The two limits have opposite conditions, so exactly one is in force at a time: up to two
    // rows with the switch off, none with it on.
    limits.push_back(rows(0, 2, listOf(whenSwitchOn(&m.model))));
    limits.push_back(rows(0, 0, listOf(whenSwitchOff(&m.model))));
    auto item = table(std::move(limits), L"a:b;");
    ASSERT_TRUE(item->setCurrentValue(L"c:d;e:f;", kSetByCaller));
    m.set(L"on");  // now no row is allowed: the default no longer passes
    // The default "a:b;" has one row and is checked like a new value. On refusal the current two
    // rows stay, although they too exceed the limit now in force.
    EXPECT_FALSE(item->resetToDefault());
    EXPECT_EQ(item->currentValueRef(), L"c:d;e:f;");
    m.set(L"off");
    EXPECT_TRUE(item->resetToDefault());
    EXPECT_EQ(item->currentValueRef(), L"a:b;");
}

TEST(TableItem, DefaultIsStoredInWrittenForm) {
    auto item = table(oneLimit(rows(1, 3)));
    EXPECT_TRUE(item->setDefaultValue(L"t1:A4"));
    EXPECT_EQ(item->defaultValue(), L"t1:A4;");
    // Setting the default also replaces the current value, which was empty until now.
    EXPECT_EQ(item->currentValueRef(), L"t1:A4;");
    EXPECT_FALSE(item->setDefaultValue(L""));  // zero rows
    EXPECT_FALSE(item->setDefaultValue(L"t1;"));
}

TEST(TableItem, DataItemCarriesTheWholeValue) {
    auto item = table(oneLimit(rows(0, 3)), L"t\u00E9:A4;");
    std::vector<DataItem> items = item->dataItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, -1);
    EXPECT_EQ(items[0].type, L"string");
    // The text has six characters, so size is not the character count.
    EXPECT_EQ(items[0].size, 7);
    EXPECT_EQ(items[0].dataText, L"t\u00E9:A4;");
    EXPECT_EQ(item->dataValueText(3), L"t\u00E9:A4;");
    std::wstring value = L"v";
    std::vector<std::wstring> list{L"x"};
    // Unlike a StringItem, a refusing table leaves the list alone too.
    EXPECT_FALSE(item->filterValues(value, list));
    EXPECT_EQ(value, L"v");
    EXPECT_EQ(list.size(), 1u);
}

TEST(TableItem, FitsTableInfo) {
    // The number of columns comes from the column text, here three, and the first two arguments
    // allow one or two rows.
    TableInfo info(1, 2, L"a:b:c;", false);
    EXPECT_TRUE(TableItem::fitsTableInfo(L"1:2:3;", info));
    EXPECT_TRUE(TableItem::fitsTableInfo(L"1:2:3;4:5:6", info));
    EXPECT_FALSE(TableItem::fitsTableInfo(L"1:2;", info));
    EXPECT_FALSE(TableItem::fitsTableInfo(L"", info));
    EXPECT_FALSE(TableItem::fitsTableInfo(L"1:2:3;4:5:6;7:8:9;", info));
    // An empty column text is one column.
    EXPECT_TRUE(TableItem::fitsTableInfo(L"x;", TableInfo(0, 5, L"", false)));
}

TEST(TableItem, StreamRoundTrip) {
    SwitchModel m;
    TableRowLimitList limits;
    limits.push_back(rows(0, 4, listOf(whenSwitchOn(&m.model)), true));
    limits.push_back(rows(1, 9));
    // The escaped cell makes sure that the backslash form survives writing and reading.
    auto item = table(std::move(limits), L"a\\c:b;");
    std::vector<BYTE> bytes = written(*item);
    std::unique_ptr<CapsItem> back = readBack(bytes, &m.model);
    ASSERT_NE(back, nullptr);
    auto* read = dynamic_cast<TableItem*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->columns(), (std::vector<std::wstring>{L"tray", L"paper"}));
    EXPECT_EQ(written(*back), bytes);
    EXPECT_EQ(back->kindName(), L"table");
    // The item read back is usable and not just equal in bytes: one row is checked against the
    // restored limits and passes the last one, 1 to 9.
    EXPECT_TRUE(back->setCurrentValue(L"x:y;", kSetByCaller));
}

}  // namespace
