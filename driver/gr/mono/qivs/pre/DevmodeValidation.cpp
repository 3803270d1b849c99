/*
 * Decides whether a job's DEVMODE can be used as it is or has to be converted. validateDevmode
 * first tries the cheap test of sizes and checksums on the PDEV's kept record, then falls back to
 * convertInPlace, which builds a validation object from the PDEV's helpers. Failures inside are
 * raised as exceptions and become FALSE at the outer function.
 */
#include "driver/gr/mono/qivs/pre/DevmodeValidation.h"

#include <memory>

#include "common/foundation/DrvDevmode.h"
#include "common/foundation/PrinterHandle.h"
#include "driver/gr/mono/qivs/pre/DevmodeRecord.h"
#include "driver/gr/mono/qivs/pre/GrException.h"
#include "driver/gr/mono/qivs/pre/GraphicsModule.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmode.h"
#include "driver/ui/mono/ddi/interface/datalayer/Validation.h"
#include "driver/ui/mono/ddi/interface/personal/PersonalData.h"
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"

namespace {

// A DEVMODE of the driver whose sizes and both stored checksums verify.
bool sealed(PDEV& pdev, const BYTE* devmode) {
    // Decoding through the kept record spares later steps a second decode of the same bytes.
    const DrvDevmode_S& record = devmodeRecordOf(pdev).record(devmode);
    return record.dmPublic.dmSize + record.dmPublic.dmDriverExtra == kDrvDevmodeSize &&
           DriverDevmode::verifyPublicChecksum(&record) &&
           DriverDevmode::verifyPrivateChecksum(&record);
}

BOOL convertInPlace(PDEV& pdev, BYTE* devmode) {
    // The Encrypt object stays in the PDEV for later use, so it is made once even when several
    // validations run.
    if (!pdev.encrypt) {
        pdev.encrypt = Encrypt::create(pdev.hModule);
        if (!pdev.encrypt)
            throw GrException("Bad Allocation : Encrypt.\n");
    }
    if (!pdev.printerHandle)
        throw GrException("Bad Allocation : PrinterHandleObject.\n");
    if (!pdev.context)
        throw GrException("Bad Allocation : DriverContextObject.\n");
    std::unique_ptr<ValidationIF> validation(
        Validation::create(pdev.hModule, GraphicsModule::instance().lock(), pdev.encrypt,
                           pdev.printerHandle, pdev.printerHandle->getPrinterName(),
                           pdev.printerHandle->getDriverName(), pdev.metaData, pdev.context));
    if (!validation)
        throw GrException("Bad Allocation : pValidationIF.\n");
    // In place: the validation takes its input into a work copy before it writes the output.
    const bool valid = validation->convert(reinterpret_cast<const DEVMODEW*>(devmode), devmode,
                                           static_cast<DWORD>(kDrvDevmodeSize));
    // Stored for a failed conversion too; the start of a page validates again by force while this
    // is false.
    pdev.devmodeValid = valid;
    return valid;
}

}  // namespace

BOOL validateDevmode(PDEV* pdev, HANDLE printer, BYTE* devmode, BOOL force) {
    try {
        if (!pdev || !printer || !devmode)
            throw GrException("Arg is NULL.\n");
        // The quick pass leaves devmodeValid as it was, since nothing was converted.
        if (!force && !PersonalData::isAuthenticationLibraryInstalled() && sealed(*pdev, devmode))
            return TRUE;
        return convertInPlace(*pdev, devmode);
    } catch (const std::exception&) {
        return FALSE;
    }
}
