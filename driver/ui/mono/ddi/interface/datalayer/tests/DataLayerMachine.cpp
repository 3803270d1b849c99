/*
 * Builds what a data layer test starts from, in the order the pieces depend on each other: driver
 * files and archive, then the printer, then a handle to it, then the printer data written through
 * that handle. The block helpers turn text into compressed blocks and back, so tests can compare
 * readable text.
 */
#include "driver/ui/mono/ddi/interface/datalayer/tests/DataLayerMachine.h"

#include "common/foundation/CompressedBlock.h"
#include "common/foundation/StorageFileAccess.h"
#include "driver/ui/mono/ddi/interface/services/tests/DriverFolder.h"
#include "platform/testing/PrinterSetup.h"
#include "platform/testing/Utf16Bytes.h"

namespace datalayer_test {

namespace {

const char kParameter[] = "5146A20C33D1E7094B8E61F0A2C455";

}  // namespace

void DataLayerMachine::SetUp() {
    module_ = services_test::installHost(L"tonvexui.dll");
    services_test::installMakerLibrary(L"qjcode64.dll");
    services_test::writeText(services_test::kDriverFolder + L"qjcode64.ini",
                             std::string("[translator]\r\nParameter=") + kParameter + "\r\n");
    services_test::writeText(services_test::kDriverFolder + L"tonvexcl.ini",
                             std::string("[common_scope]\r\nArchive_FileName=QIVSDRV.cfz\r\n"
                                         "JobCode_DllName=qjcode64.dll\r\n"
                                         "JobCode_TranslationParameter=") +
                                 kParameter + "\r\n");
    writeArchive(data_);
    platform::PrinterSetup setup;
    setup.printerName = kPrinterName;
    setup.driverName = kDriverName;
    // The printer has to exist before createByName can open it by name.
    ASSERT_TRUE(platform::addPrinter(setup));
    lock_.initialize();
    printer_.reset(PrinterHandle::createByName(kPrinterName.c_str(), 1, &context_));
    ASSERT_NE(printer_, nullptr);
    std::vector<BYTE> folder = platform::testing::utf16z(kDirectoryName);
    ASSERT_EQ(SetPrinterDataW(printer_->getPrinterHandle(),
                              const_cast<LPWSTR>(L"common_scope::PrinterDirectoryName"), REG_SZ,
                              folder.data(), static_cast<DWORD>(folder.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
}

void DataLayerMachine::TearDown() {
    // The handle is released first, while the module is still loaded.
    printer_.reset();
    FreeLibrary(module_);
}

void DataLayerMachine::writeArchive(const testsupport::SampleDriverData& data) {
    ASSERT_TRUE(data.write(kArchivePath));
    // The counter modulo 60 keeps the seconds in range: the first write gets 0, the second 1, and
    // the sixty-first 0 again.
    DateTime time{2026, 3, 14, 9, 26, static_cast<uint16_t>(archiveWrites_++ % 60)};
    ASSERT_TRUE(StorageFileAccess::setFileTime(kArchivePath, time));
}

std::string DataLayerMachine::textOf(const std::vector<BYTE>& block) {
    std::vector<BYTE> text;
    if (!uncompressBlock(block.data(), block.size(), &text))
        return "<does not inflate>";
    return std::string(text.begin(), text.end());
}

std::vector<BYTE> DataLayerMachine::blockOf(const std::string& text) {
    std::vector<BYTE> out;
    // EXPECT_TRUE is used because the fatal ASSERT macros only work in functions that return void.
    EXPECT_TRUE(compressBlock(text.data(), static_cast<DWORD>(text.size()), &out));
    return out;
}

}  // namespace datalayer_test
