// DrvConvertDevMode through the loaded module.
#include <vector>

#include "common/foundation/DrvDevmode.h"
#include "driver/ui/mono/ddi/interface/tests/InterfaceMachine.h"

namespace interface_test {
namespace {

using ConvertDevModeTest = InterfaceMachine;

TEST_F(ConvertDevModeTest, DefaultSizeQueryAnswersBeforeOpeningThePrinter) {
    for (const wchar_t* name : {kPrinterName.c_str(), L"No Such Printer"}) {
        LONG needed = 0;
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(convertDevMode_(const_cast<LPWSTR>(name), nullptr, nullptr, &needed,
                                     CDM_DRIVER_DEFAULT));
        EXPECT_EQ(needed, 4840);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    }
}

TEST_F(ConvertDevModeTest, OtherModesSucceedAndWriteNothing) {
    std::vector<BYTE> out(kDrvDevmodeSize, 0xA5);
    LONG needed = static_cast<LONG>(out.size());
    for (DWORD mode : {CDM_CONVERT351, 0u, 8u}) {
        EXPECT_TRUE(convertDevMode_(const_cast<LPWSTR>(kPrinterName.c_str()), nullptr,
                                    reinterpret_cast<PDEVMODEW>(out.data()), &needed, mode))
            << "mode " << mode;
        EXPECT_EQ(out, std::vector<BYTE>(kDrvDevmodeSize, 0xA5));
        EXPECT_EQ(needed, static_cast<LONG>(kDrvDevmodeSize));
    }
}

TEST_F(ConvertDevModeTest, APrinterThatCannotBeOpenedFailsLeavingTheLastError) {
    std::vector<BYTE> out(kDrvDevmodeSize);
    LONG needed = static_cast<LONG>(out.size());
    EXPECT_FALSE(convertDevMode_(const_cast<LPWSTR>(L"No Such Printer"), nullptr,
                                 reinterpret_cast<PDEVMODEW>(out.data()), &needed,
                                 CDM_DRIVER_DEFAULT));
    EXPECT_EQ(needed, static_cast<LONG>(kDrvDevmodeSize));
}

TEST_F(ConvertDevModeTest, TheSpoolerAnswersTheDriversDevmodeSize) {
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName.c_str()), &printer, nullptr));
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0), 4840);
    ClosePrinter(printer);
}

}  // namespace
}  // namespace interface_test
