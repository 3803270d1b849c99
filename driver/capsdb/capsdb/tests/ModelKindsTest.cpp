// A model with one item of each kind goes through the model stream and back unchanged.
#include <gtest/gtest.h>

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/OrbisPoeItem.h"
#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/RangeItem.h"
#include "driver/capsdb/capsdb/SsdStream.h"
#include "driver/capsdb/capsdb/StringItem.h"
#include "driver/capsdb/capsdb/TableItem.h"

namespace {

TEST(ModelKinds, EveryKindRoundTripsThroughTheModelStream) {
    CapsModel model;
    PoeItemList options;
    options.push_back(std::make_unique<PoeItem>(
        L"on", std::vector<int32_t>{1}, std::vector<int32_t>(), std::vector<std::wstring>(),
        AttributePairList(), DataValueList(), ConstraintList()));
    options.push_back(std::make_unique<OrbisPoeItem>(
        L"+off", std::vector<int32_t>(), std::vector<int32_t>(), std::vector<std::wstring>(),
        AttributePairList(), DataValueList(), ConstraintList()));
    model.addItem(new PickOneItem(L"duplex", L"feature", L"on", false, 1, DataInfoList(),
                                  ConstraintList(), std::move(options)));
    StringLimitList limits;
    limits.push_back(std::make_unique<StringLimit>(0, 8, L"numeric", false, ConstraintList()));
    model.addItem(new StringItem(L"pin", L"feature", L"1234", false, 2, DataInfoList(),
                                 ConstraintList(), std::move(limits)));
    model.addItem(new RangeItem(L"copies", L"feature", L"1", false, 3, DataInfoList(),
                                ConstraintList(), 1, 999, 1, 1));
    TableRowLimitList rowLimits;
    rowLimits.push_back(std::make_unique<TableRowLimit>(0, 5, false, ConstraintList()));
    model.addItem(new TableItem(L"pages", L"feature", L"1:a;", false, DataInfoList(),
                                ConstraintList(), {L"page", L"mode"}, std::move(rowLimits)));

    SsdStream first;
    model.writeSsd(&first);
    SsdStream stream;
    stream.assign(first.bytes());
    std::unique_ptr<CapsModel> back = CapsModel::readSsd(stream, nullptr);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->itemList().size(), 4u);
    EXPECT_NE(dynamic_cast<PickOneItem*>(back->findItem(L"duplex")), nullptr);
    EXPECT_NE(dynamic_cast<StringItem*>(back->findItem(L"pin")), nullptr);
    EXPECT_NE(dynamic_cast<RangeItem*>(back->findItem(L"copies")), nullptr);
    EXPECT_NE(dynamic_cast<TableItem*>(back->findItem(L"pages")), nullptr);
    SsdStream second;
    back->writeSsd(&second);
    EXPECT_EQ(second.bytes(), first.bytes());
}

}  // namespace
