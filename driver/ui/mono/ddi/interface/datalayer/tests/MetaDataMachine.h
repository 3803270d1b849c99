// A stand-in printer of the sample driver as a driver call finds it: the capability database
// module with the sample model, the driver data archive and the job-code translator in the
// driver folder beside the settings file that names them, and the printer opened with full
// access. The capability database module stands for the calling module.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/DriverContext.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "driver/ui/mono/ddi/interface/datalayer/tests/CapsDBFixture.h"

namespace datalayertest {

class MetaDataMachine : public CapsDBFixture {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Rewrites the driver data archive; its file time moves on by a second each time.
    void writeArchive();
    // Another printer of the sample driver and model, with a stored default DEVMODE, opened
    // with full access.
    std::unique_ptr<PrinterHandle> addPrinterWithDevmode(const std::wstring& name,
                                                         const std::vector<BYTE>& devmode);

    static void setValue(HANDLE printerHandle, const std::wstring& name, const std::wstring& text);

    DriverContext context{DriverContext::kPrinterNameFromSpooler};
    std::unique_ptr<PrinterHandle> printer;
    testsupport::SampleDriverData data;
    int archiveWrites = 0;
};

}  // namespace datalayertest
