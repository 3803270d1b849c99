// The module's entry point and the frame of its printer-driver exports, through the loaded
// module.
#include <vector>

#include "driver/ui/mono/ddi/interface/tests/InterfaceMachine.h"
#include "platform/testing/Clock.h"

namespace interface_test {
namespace {

using ModuleEntryTest = InterfaceMachine;

// Looks the names up in the loaded module's export table, so an export that is missing or has a
// decorated name fails here, with the name in the message.
TEST_F(ModuleEntryTest, EveryPrinterDriverEntryPointIsExported) {
    for (const char* name :
         {"DrvPrinterEvent", "DrvDriverEvent", "DrvUpgradePrinter", "DrvConvertDevMode",
          "DrvDeviceCapabilities", "DrvDocumentPropertySheets", "DrvDevicePropertySheets",
          "DrvDocumentEvent", "DrvQueryJobAttributes", "DllMain"})
        EXPECT_NE(GetProcAddress(module_, name), nullptr) << name;
}

// A valid printer handle is opened first, so the answer can only come from the index and not from
// the missing-handle case tested next. GDI_ERROR is 0xFFFFFFFF, which is -1 read as a signed
// number. 0xFFFF is the largest index a WORD can hold.
TEST_F(ModuleEntryTest, CapabilityIndicesWithoutHandlerAnswerMinusOne) {
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName.c_str()), &printer, nullptr));
    for (WORD index : {0, 36, 127, 129, 0xFFFF})
        EXPECT_EQ(deviceCapabilities_(printer, nullptr, index, nullptr, nullptr), GDI_ERROR)
            << "index " << index;
    ClosePrinter(printer);
}

TEST_F(ModuleEntryTest, CapabilitiesWithoutPrinterHandleAnswerMinusOne) {
    EXPECT_EQ(deviceCapabilities_(nullptr, nullptr, DC_SIZE, nullptr, nullptr), GDI_ERROR);
}

// The printer name does not exist, so an attempt to open it would fail the event. Success
// therefore shows that these events return before the printer is looked at; 99 stands for an event
// number the system does not define.
TEST_F(ModuleEntryTest, UnhandledPrinterEventsSucceedWithoutOpeningThePrinter) {
    auto printerEvent = entry<PFN_DrvPrinterEvent>("DrvPrinterEvent");
    for (INT event : {PRINTER_EVENT_CONFIGURATION_CHANGE, PRINTER_EVENT_CACHE_REFRESH,
                      PRINTER_EVENT_ATTRIBUTES_CHANGED, 99})
        EXPECT_TRUE(printerEvent(const_cast<LPWSTR>(L"No Such Printer"), event, 0, 0))
            << "event " << event;
}

TEST_F(ModuleEntryTest, PrinterEventForAMissingPrinterFailsAfterTenAttempts) {
    // The clock is fixed so that the elapsed ticks can be compared exactly instead of within a
    // tolerance.
    platform::clock::fix(SYSTEMTIME{2026, 3, 2, 14, 9, 0, 0, 0});
    const DWORD start = GetTickCount();
    auto printerEvent = entry<PFN_DrvPrinterEvent>("DrvPrinterEvent");
    EXPECT_FALSE(
        printerEvent(const_cast<LPWSTR>(L"No Such Printer"), PRINTER_EVENT_ADD_CONNECTION, 0, 0));
    EXPECT_EQ(GetTickCount() - start, 500u);
    EXPECT_TRUE(
        printerEvent(const_cast<LPWSTR>(kPrinterName.c_str()), PRINTER_EVENT_ADD_CONNECTION, 0, 0));
    // Still 500 in total: an existing printer is opened without any further waiting.
    EXPECT_EQ(GetTickCount() - start, 500u);
}

// Three refusals, each with a single flaw: a level above two with a good record, a level of one
// without a record, and a record whose name is present but empty. The empty name is a valid
// pointer to a terminator, which a check for null alone would let through.
TEST_F(ModuleEntryTest, UpgradeNeedsAPrinterNameOfLevelOneOrTwo) {
    auto upgrade = entry<PFN_DrvUpgradePrinter>("DrvUpgradePrinter");
    std::wstring name = kPrinterName;
    DRIVER_UPGRADE_INFO_2 info{};
    info.pPrinterName = name.data();
    EXPECT_FALSE(upgrade(3, reinterpret_cast<LPBYTE>(&info)));
    EXPECT_FALSE(upgrade(1, nullptr));
    std::wstring empty;
    DRIVER_UPGRADE_INFO_1 unnamed{empty.data(), nullptr};
    EXPECT_FALSE(upgrade(1, reinterpret_cast<LPBYTE>(&unnamed)));
}

// The arguments are mostly null, and event 77 with level 9 is no defined pair, so these exports
// have to answer without reading what they are given.
TEST_F(ModuleEntryTest, DocumentEventsAndJobAttributesAlwaysSucceed) {
    auto documentEvent = entry<PFN_DrvDocumentEvent>("DrvDocumentEvent");
    auto jobAttributes = entry<PFN_DrvQueryJobAttributes>("DrvQueryJobAttributes");
    auto driverEvent = entry<PFN_DrvDriverEvent>("DrvDriverEvent");
    EXPECT_EQ(documentEvent(nullptr, nullptr, DOCUMENTEVENT_STARTDOCPRE, 0, nullptr, 0, nullptr),
              DOCUMENTEVENT_SUCCESS);
    EXPECT_TRUE(jobAttributes(nullptr, nullptr, 1, nullptr));
    std::wstring driver = kDriverName;
    DRIVER_INFO_1W info{driver.data()};
    EXPECT_EQ(driverEvent(DRIVER_EVENT_INITIALIZE, 1, reinterpret_cast<LPBYTE>(&info), 0), 1);
    EXPECT_EQ(driverEvent(77, 9, nullptr, 0), 1);
}

// A plain TEST, so no fixture has prepared a driver folder. The loader reports
// ERROR_DLL_INIT_FAILED when a module's DllMain returns FALSE, which tells this refusal apart from
// a file that was not found.
TEST(ModuleLoadTest, RefusesToLoadWithoutTheCapabilityDatabaseModule) {
    // The module straight from the build: no settings file names a capability database beside it.
    EXPECT_EQ(LoadLibraryW(L"Z:" QIVS_TONVEXUI_MODULE_W), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
}

}  // namespace
}  // namespace interface_test
