/*
 * Checks that a StorageItem takes whatever text it is given in each of the three set modes, and
 * that its two names stay apart: kindName() gives the category passed to the constructor, while
 * the stream carries the keyword "storage". The second test writes a whole model, reads its first
 * fields by hand, then rewinds so that CapsModel::readSsd can rebuild it from the start.
 */
#include "driver/capsdb/capsdb/StorageItem.h"

#include <gtest/gtest.h>

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/SsdStream.h"

TEST(StorageItem, StoresAnyValue) {
    StorageItem item(L"customerid", L"attribute", L"abc");
    EXPECT_TRUE(item.isHidden());
    EXPECT_EQ(item.priority(), 0);
    EXPECT_FALSE(item.hasDataInfo());
    EXPECT_TRUE(item.constraints().empty());
    EXPECT_EQ(item.currentValue(), L"abc");
    EXPECT_EQ(item.defaultValue(), L"abc");
    for (int mode : {kSetByCaller, kSetForced, kSetByConstraint}) {
        EXPECT_TRUE(item.setCurrentValue(L"nothing offers this " + std::to_wstring(mode), mode));
        EXPECT_EQ(item.currentValue(), L"nothing offers this " + std::to_wstring(mode));
    }
    EXPECT_EQ(item.dataValueText(0), item.currentValue());
    EXPECT_EQ(item.dataValueText(77), item.currentValue());
}

TEST(StorageItem, KindIsCategoryButStreamKeywordIsStorage) {
    CapsModel model;
    model.addItem(new StorageItem(L"f", L"feature", L"1"));
    CapsItem* item = model.findItem(L"f");
    EXPECT_EQ(item->kindName(), L"feature");
    EXPECT_EQ(item->describe()->kind, L"feature");
    EXPECT_EQ(item->describe()->kindData, nullptr);

    SsdStream s;
    model.writeSsd(&s);
    SsdStream in;
    in.assign(s.bytes());
    // A single byte precedes the keyword in the stream, so it has to be consumed before readString
    // can find the length field of "storage".
    BYTE flag = 1;
    std::wstring keyword;
    ASSERT_TRUE(in.readByte(flag));
    ASSERT_TRUE(in.readString(keyword));
    EXPECT_EQ(keyword, L"storage");

    in.rewind();
    std::unique_ptr<CapsModel> back = CapsModel::readSsd(in, nullptr);
    ASSERT_NE(back->findItem(L"f"), nullptr);
    EXPECT_NE(dynamic_cast<StorageItem*>(back->findItem(L"f")), nullptr);
    EXPECT_EQ(back->findItem(L"f")->kindName(), L"feature");
}
