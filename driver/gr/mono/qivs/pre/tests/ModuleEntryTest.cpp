// The module as the engine first meets it: loaded from the driver folder, asked for its mode
// and its DDI table.
#include <vector>

#include "driver/gr/mono/qivs/pre/tests/GraphicsMachine.h"

namespace graphics_test {
namespace {

// Calls the module's exported entry points directly through function pointers, without a device
// context. SetUp loads the module, then looks up its exports and keeps the two that the tests
// call. A fatal failure there stops the test body from running, so the tests use the pointers
// unchecked.
class ModuleEntry : public GraphicsMachine {
  protected:
    void SetUp() override {
        GraphicsMachine::SetUp();
        ASSERT_NE(loadModule(), nullptr) << GetLastError();
        enable_ = entry<PFN_DrvEnableDriver>("DrvEnableDriver");
        query_ = entry<PFN_DrvQueryDriverInfo>("DrvQueryDriverInfo");
        ASSERT_NE(enable_, nullptr);
        ASSERT_NE(query_, nullptr);
        ASSERT_NE(entry<PFN_DrvDisableDriver>("DrvDisableDriver"), nullptr);
    }
    PFN_DrvEnableDriver enable_ = nullptr;
    PFN_DrvQueryDriverInfo query_ = nullptr;
};

TEST_F(ModuleEntry, EngineVersionAndEnableDataSizeAreChecked) {
    struct Case {
        ULONG version;
        ULONG size;
        BOOL result;
        DWORD error;
    };
    // Each failing row breaks one condition: 0x2FFFF is one below the accepted 0x30000, and 15 is
    // one byte short of the structure's 16 with 64-bit pointers.
    const Case cases[] = {
        {0x2FFFF, sizeof(DRVENABLEDATA), FALSE, ERROR_BAD_DRIVER_LEVEL},
        {0x30000, 15, FALSE, ERROR_INVALID_PARAMETER},
        {0x30000, sizeof(DRVENABLEDATA), TRUE, 0},
        {DDI_DRIVER_VERSION_NT5_01_SP1, sizeof(DRVENABLEDATA), TRUE, 0},
    };
    for (const Case& c : cases) {
        DRVENABLEDATA data{};
        // Successful rows expect 0, so an error code left by an earlier row must be cleared.
        SetLastError(0);
        EXPECT_EQ(enable_(c.version, c.size, &data), c.result) << std::hex << c.version;
        EXPECT_EQ(GetLastError(), c.error) << std::hex << c.version << " " << c.size;
    }
}

TEST_F(ModuleEntry, TheTableHoldsItsEntriesInOrder) {
    DRVENABLEDATA data{};
    ASSERT_TRUE(enable_(DDI_DRIVER_VERSION_NT5_01_SP1, sizeof(data), &data));
    EXPECT_EQ(data.iDriverVersion, 0x30101u);
    // Fatal on a mismatch, because the fixed positions read below go up to 34.
    ASSERT_EQ(data.c, 35u);
    const std::vector<ULONG> indexes = {0,  2,  1,  7,  3,  4,  35, 34, 33, 32, 57, 58,
                                        18, 20, 69, 19, 23, 14, 15, 16, 12, 13, 24, 37,
                                        26, 28, 27, 53, 64, 65, 70, 71, 68, 74, 76};
    std::vector<ULONG> got;
    for (ULONG i = 0; i < data.c; ++i) {
        got.push_back(data.pdrvfn[i].iFunc);
        EXPECT_NE(data.pdrvfn[i].pfn, nullptr) << i;
    }
    EXPECT_EQ(got, indexes);
    // The six entries the engine handles itself share one function that answers TRUE.
    const PFN stub = data.pdrvfn[23].pfn;
    // These are table positions, not DDI indexes: position 23 holds index 37, and 30 to 34 hold
    // 70, 71, 68, 74 and 76.
    for (ULONG i : {30u, 31u, 32u, 33u, 34u})
        EXPECT_EQ(data.pdrvfn[i].pfn, stub) << i;
    EXPECT_EQ(stub(), TRUE);
}

TEST_F(ModuleEntry, TheModuleRunsInUserMode) {
    DWORD value = 0, needed = 0;
    SetLastError(0);
    // Three bytes are one short of a DWORD, so the call must fail yet still report the 4 bytes
    // needed.
    EXPECT_FALSE(query_(DRVQUERY_USERMODE, &value, 3, &needed));
    EXPECT_EQ(needed, 4u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_TRUE(query_(DRVQUERY_USERMODE, &value, sizeof(value), &needed));
    EXPECT_EQ(value, 1u);
    EXPECT_FALSE(query_(2, &value, sizeof(value), &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
}  // namespace graphics_test
