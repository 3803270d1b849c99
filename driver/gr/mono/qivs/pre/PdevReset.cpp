// DrvResetPDEV: the application changed the DEVMODE of its device context. Inside a document
// the job goes on in the new PDEV: counters, job id, job name and the reading of the
// capability values move over, and the print conditions are carried over when the model
// asks for it.
#include <cstring>

#include "driver/gr/mono/qivs/pre/DdiFunctions.h"
#include "driver/gr/mono/qivs/pre/DevmodeValidation.h"
#include "driver/gr/mono/qivs/pre/GrException.h"
#include "driver/gr/mono/qivs/pre/PdevDrawing.h"
#include "driver/gr/mono/qivs/pre/PrintConditions.h"
#include "driver/gr/mono/qivs/pre/TextRecording.h"

namespace {

void copyJobName(const PDEV& from, PDEV& to) {
    to.jobName = nullptr;
    to.jobNameLength = 0;
    if (!from.jobName || from.jobNameLength <= 0)
        return;
    auto* name = static_cast<char*>(HeapAlloc(to.heap, 0, from.jobNameLength));
    if (!name)
        return;
    std::memcpy(name, from.jobName, from.jobNameLength);
    to.jobName = name;
    to.jobNameLength = from.jobNameLength;
}

void continueDocument(const PDEV& from, PDEV& to) {
    to.pageCount = from.pageCount;
    to.flags |= PdevFlags::kContinuedAfterReset | PdevFlags::kDocumentStarted;
    to.jobId = from.jobId;
    copyJobName(from, to);
    to.settings.preview = from.settings.preview;
}

void takeCapabilityValues(const PDEV& from, PDEV& to) {
    if (from.capsValuesRead) {
        to.keepPrintConditions = from.keepPrintConditions;
        to.colorDevice = from.colorDevice;
        to.capsValuesRead = TRUE;
        return;
    }
    bool valid = to.devmodeValid;
    if (!valid)
        valid = validateDevmode(&to, to.printer, to.bdevmode, TRUE);
    if (valid)
        readCapabilityValues(to);
}

BOOL resetInsideDocument(PDEV& from, PDEV& to) {
    from.flags |= PdevFlags::kContinuedAfterReset;
    continueDocument(from, to);
    handOverPostProcessor(from, to);
    takeCapabilityValues(from, to);
    try {
        carryOverPrintConditions(from.bdevmode, to.bdevmode, to.keepPrintConditions != FALSE);
    } catch (const GrException&) {
        return TRUE;  // the new PDEV keeps its own DEVMODE
    }
    if (!validateDevmode(&to, to.printer, to.bdevmode, to.keepPrintConditions))
        throw GrException("印刷条件引継ぎ処理に失敗しました\n");
    return TRUE;
}

}  // namespace

BOOL WINAPI DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev) {
    try {
        PDEV* from = checkedPdev(oldPdev);
        PDEV* to = from ? checkedPdev(newPdev) : nullptr;
        if (!from || !to)
            throw GrException("Invalid parameter.\n");
        to->flags |= from->flags & PdevFlags::kJobSuppressed;
        clearGlyphRegistrations(*from);
        clearGlyphRegistrations(*to);
        if (!(from->flags & PdevFlags::kDocumentStarted))
            return TRUE;
        return resetInsideDocument(*from, *to);
    } catch (const std::exception&) {
        return FALSE;
    }
}
