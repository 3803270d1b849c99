// A model with one item of each kind goes through the model stream and back unchanged.
#include <gtest/gtest.h>

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/OrbisPoeItem.h"
#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/RangeItem.h"
#include "driver/capsdb/capsdb/SsdStream.h"
#include "driver/capsdb/capsdb/StringItem.h"
#include "driver/capsdb/capsdb/TableItem.h"
#include "driver/capsdb/capsdb/tests/EveryKindModel.h"
#include "driver/capsdb/capsdb/tests/KindFixtures.h"

namespace {

TEST(ModelKinds, EveryKindRoundTripsThroughTheModelStream) {
    CapsModel model;
    kindfixtures::addOneItemOfEachKind(model);

    SsdStream first;
    model.writeSsd(&first);
    // Reading goes through a second stream filled from the bytes, so nothing but the bytes carries
    // over from the writing side.
    SsdStream stream;
    stream.assign(first.bytes());
    std::unique_ptr<CapsModel> back = CapsModel::readSsd(stream, nullptr);
    ASSERT_NE(back, nullptr);
    // The model reader skips a record whose kind it does not know, so a kind missing there shows
    // up as a smaller count.
    ASSERT_EQ(back->itemList().size(), 4u);
    // The casts check that the concrete type was rebuilt. A null from findItem casts to null, so a
    // missing item fails here too.
    EXPECT_NE(dynamic_cast<PickOneItem*>(back->findItem(L"duplex")), nullptr);
    EXPECT_NE(dynamic_cast<StringItem*>(back->findItem(L"pin")), nullptr);
    EXPECT_NE(dynamic_cast<RangeItem*>(back->findItem(L"copies")), nullptr);
    EXPECT_NE(dynamic_cast<TableItem*>(back->findItem(L"pages")), nullptr);
    SsdStream second;
    back->writeSsd(&second);
    EXPECT_EQ(second.bytes(), first.bytes());
}

// Every cut of a record reads without fault and never yields more than was written.
TEST(ModelKinds, EveryTruncatedRecordReadsSafely) {
    // The constraints below hold on to this model's address, so it is declared before the items
    // and destroyed after them.
    kindfixtures::SwitchModel m;
    DataValueList values;
    values.push_back(std::make_unique<DataValue>(1, L"one"));
    values.push_back(std::make_unique<DataValue>(2, L"two"));
    PoeItemList options;
    options.push_back(std::make_unique<PoeItem>(
        L"a", std::vector<int32_t>{1, 2}, std::vector<int32_t>{3}, std::vector<std::wstring>{L"P"},
        AttributePairList{{L"k", L"v"}}, std::move(values),
        kindfixtures::listOf(kindfixtures::whenSwitchOn(&m.model))));
    // This option has every list empty, so the cuts also run through records whose counts are
    // zero.
    options.push_back(std::make_unique<OrbisPoeItem>(
        L"+b", std::vector<int32_t>(), std::vector<int32_t>(), std::vector<std::wstring>(),
        AttributePairList(), DataValueList(), ConstraintList()));
    PickOneItem pickone(L"x_mediatype", L"option", L"a", false, 1, DataInfoList(), ConstraintList(),
                        std::move(options));
    StringLimitList limits;
    limits.push_back(std::make_unique<StringLimit>(
        0, 8, L"numeric", true, kindfixtures::listOf(kindfixtures::whenSwitchOn(&m.model))));
    StringItem string(L"pin", L"feature", L"1234", false, 2, DataInfoList(), ConstraintList(),
                      std::move(limits));
    TableRowLimitList rowLimits;
    rowLimits.push_back(std::make_unique<TableRowLimit>(
        0, 5, true, kindfixtures::listOf(kindfixtures::whenSwitchOn(&m.model))));
    TableItem table(L"pages", L"feature", L"1:a;", false, DataInfoList(), ConstraintList(),
                    {L"page", L"mode"}, std::move(rowLimits));
    RangeItem range(L"copies", L"feature", L"1", false, 3, DataInfoList(), ConstraintList(), 1, 999,
                    1, 1);

    for (CapsItem* item : std::vector<CapsItem*>{&pickone, &string, &table, &range}) {
        const std::vector<BYTE> whole = kindfixtures::written(*item);
        // Both ends are included: n = 0 is the empty record and n = whole.size() the uncut one.
        for (std::size_t n = 0; n <= whole.size(); ++n) {
            // The cut gets a vector of exactly n bytes, so a read past its end leaves the buffer
            // instead of meeting the rest of the record.
            std::vector<BYTE> cut(whole.begin(), whole.begin() + n);
            std::unique_ptr<CapsItem> back;
            ASSERT_NO_THROW(back = kindfixtures::readBack(cut, &m.model)) << n;
            // A cut may give no item at all; the checks below are for cuts that do.
            if (!back)
                continue;
            // The bound is set against the whole record, not the cut. It catches an item that grew
            // because a count was read while its entries were missing.
            EXPECT_LE(kindfixtures::written(*back).size(), whole.size() + 64) << n;
            if (auto* read = dynamic_cast<PickOneItem*>(back.get())) {
                // Two options and two data values were put in, so a larger number could only come
                // from misread bytes.
                ASSERT_LE(read->copyOptions().size(), 2u);
                for (PoeItem* option : read->copyOptions())
                    EXPECT_LE(option->staticInfo()->dataValueTexts.size(), 2u);
            }
            // No result is expected here. The calls show that a partly read item can still be
            // evaluated and described.
            back->refresh();
            back->describe();
        }
    }
}

}  // namespace
