/*
 * Sets up the sample printer that metadata tests work on, and adds further printers on request.
 * SetUp puts the model name, the settings, the translator files and the archive in place before it
 * opens the printer. Each printer gets its own directory name, so their stored files can be kept
 * apart. TearDown closes the printer before the base fixture goes.
 */
#include "driver/ui/mono/ddi/interface/datalayer/tests/MetaDataMachine.h"

#include <vector>

#include "common/foundation/DateTime.h"
#include "common/foundation/DrvDevmode.h"
#include "common/foundation/StorageFileAccess.h"
#include "driver/ui/mono/ddi/interface/services/tests/DriverFolder.h"

namespace datalayertest {

namespace {

// Written both to the settings and to the translator's ini file, so the two agree.
const char kParameter[] = "5146A20C33D1E7094B8E61F0A2C455";

}  // namespace

void MetaDataMachine::SetUp() {
    CapsDBFixture::SetUp();
    lock.initialize();
    setModelName(sampleprinter::kSampleModel);
    writeSetting(L"Archive_FileName", L"QIVSDRV.cfz");
    writeSetting(L"JobCode_DllName", L"qjcode64.dll");
    // sizeof counts the terminating zero, hence the minus 1. The characters are ASCII, so each
    // widens to one wide character.
    const std::wstring parameter(kParameter, kParameter + sizeof kParameter - 1);
    writeSetting(L"JobCode_TranslationParameter", parameter.c_str());
    services_test::installMakerLibrary(L"qjcode64.dll");
    services_test::writeText(besideModule(L"qjcode64.ini"),
                             std::string("[translator]\r\nParameter=") + kParameter + "\r\n");
    writeArchive();
    printer = openPrinter(1, &context);
    // A failed ASSERT leaves SetUp here, which keeps the next line from using a null printer.
    ASSERT_NE(printer, nullptr);
    setValue(printer->getPrinterHandle(), L"common_scope::PrinterDirectoryName", L"p7k2q1");
}

void MetaDataMachine::TearDown() {
    printer.reset();
    CapsDBFixture::TearDown();
}

void MetaDataMachine::writeArchive() {
    const std::wstring path = besideModule(L"QIVSDRV.cfz");
    ASSERT_TRUE(data.write(path));
    // The time is fixed and does not follow the clock: the first write gets 9:26:00 and the second
    // 9:26:01. The modulo keeps the seconds within 0 to 59.
    DateTime time{2026, 3, 14, 9, 26, static_cast<uint16_t>(archiveWrites++ % 60)};
    ASSERT_TRUE(StorageFileAccess::setFileTime(path, time));
}

std::unique_ptr<PrinterHandle> MetaDataMachine::addPrinterWithDevmode(
    const std::wstring& name, const std::vector<BYTE>& devmode) {
    // PRINTER_INFO_2W takes pointers to writable data, so the port and the DEVMODE are local
    // copies. They must live until AddPrinterW returns.
    std::wstring port = L"LPT1:";
    std::vector<BYTE> copy(devmode);
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(name.c_str());
    info.pPortName = port.data();
    info.pDriverName = const_cast<LPWSTR>(sampleprinter::kSampleDriver.c_str());
    info.pDevMode = reinterpret_cast<DEVMODEW*>(copy.data());
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE handle = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    EXPECT_NE(handle, nullptr) << GetLastError();
    // ASSERT can't be used in a function that returns a value, so the failure is reported above
    // and the function leaves by hand.
    if (!handle)
        return nullptr;
    // The model and directory names are stored before the printer is opened again below, so the
    // handle returned to the test finds them.
    setValue(handle, L"common_scope::PrinterModelName", sampleprinter::kSampleModel);
    setValue(handle, L"common_scope::PrinterDirectoryName", L"s3m9d4");
    ClosePrinter(handle);
    return openPrinter(1, &context, name);
}

void MetaDataMachine::setValue(HANDLE printerHandle, const std::wstring& name,
                               const std::wstring& text) {
    std::vector<BYTE> bytes = platform::testing::utf16z(text);
    std::wstring value = name;
    // SetPrinterDataW returns an error code and not a BOOL, so success is zero. It takes the name
    // as a writable pointer, hence the copy, and the size in bytes, not characters.
    EXPECT_EQ(SetPrinterDataW(printerHandle, value.data(), REG_SZ, bytes.data(),
                              static_cast<DWORD>(bytes.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
}

}  // namespace datalayertest
