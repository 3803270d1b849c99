// The action data as a created object sets its model up: the sample action document's filters
// act through the exports, and the printer's data keeps the action cache.
#include "driver/capsdb/capsdb/tests/CdbModuleFixture.h"

namespace cdbtest {
namespace {

TEST_F(CdbModuleTest, TheObjectsModelCarriesTheActionDataAndThePrinterItsCache) {
    CDB_ObjectHandle object = create();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(cdb->SetItemCurrentValue(object, L"custompapersize_width_inch", L"850", 0), 1);
    EXPECT_EQ(currentValue(object, L"custompapersize_width_mm"), L"2159");
    EXPECT_EQ(cdb->SetItemCurrentValue(object, L"documentsize", L"sra3", 0), 1);
    EXPECT_EQ(currentValue(object, L"standardpages_inputtray"), L"bypasstray");
    DWORD needed = 0;
    data.read(data.context, L"CDB_ACTIONPSD", nullptr, 0, &needed);
    EXPECT_GT(needed, 4u);

    // The next object takes the filters from the cache.
    CDB_ObjectHandle next = create();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(cdb->SetItemCurrentValue(next, L"custompapersize_length_mm", L"2970", 0), 1);
    EXPECT_EQ(currentValue(next, L"custompapersize_length_inch"), L"1169");
}

}  // namespace
}  // namespace cdbtest
