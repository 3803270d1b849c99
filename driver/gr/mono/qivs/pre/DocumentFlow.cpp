// The document and page flow: the post-processor named in the module's settings is loaded at
// the document start and its spool-hook calls are made in the one order it relies on; the
// stream items of each page are written around the page's drawing data.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/foundation/ModuleIni.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/ProcCast.h"
#include "common/foundation/RegistryAccess.h"
#include "driver/gr/mono/qivs/displaylist/DisplayListFormat.h"
#include "driver/gr/mono/qivs/pre/DdiFunctions.h"
#include "driver/gr/mono/qivs/pre/DevmodeValidation.h"
#include "driver/gr/mono/qivs/pre/DocumentName.h"
#include "driver/gr/mono/qivs/pre/GraphicsModule.h"
#include "driver/gr/mono/qivs/pre/JobController.h"
#include "driver/gr/mono/qivs/pre/Pdev.h"
#include "driver/gr/mono/qivs/pre/PdevDrawing.h"
#include "driver/gr/mono/qivs/pre/TextRecording.h"
#include "driver/gr/mono/qivs/pre/records/RecordWriting.h"
#include "driver/ui/mono/ddi/interface/personal/PersonalData.h"
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"

namespace {

typedef HANDLE(WINAPI* PFN_DrvSplStartDoc)(HANDLE printer, DWORD jobId);
typedef void(WINAPI* PFN_DrvSplClose)(HANDLE spool);

constexpr DWORD kPreviewMarker1 = 0x50726576;  // 'Prev'
constexpr DWORD kPreviewMarker2 = 0x69657732;  // 'iew2'

DHPDEV pdevOf(SURFOBJ* so) {
    return so ? so->dhpdev : nullptr;
}

bool has(const PDEV& pdev, DWORD flag) {
    return (pdev.flags & flag) != 0;
}

template <typename F>
F bound(HMODULE module, const char* name) {
    return module ? procCast<F>(GetProcAddress(module, name)) : nullptr;
}

void freeJobName(PDEV& pdev) {
    if (pdev.jobName)
        HeapFree(pdev.heap, 0, pdev.jobName);
    pdev.jobName = nullptr;
    pdev.jobNameLength = 0;
}

// The document name as bytes with its zero; a name longer than the length field holds is cut.
void storeJobName(PDEV& pdev, const WCHAR* name) {
    const std::string bytes = documentNameBytes(name, 0x7FFD);
    freeJobName(pdev);
    auto* copy = static_cast<char*>(HeapAlloc(pdev.heap, 0, bytes.size() + 1));
    if (!copy)
        return;
    std::memcpy(copy, bytes.c_str(), bytes.size() + 1);
    pdev.jobName = copy;
    pdev.jobNameLength = static_cast<SHORT>(bytes.size() + 1);
}

// With EMF spooling the spooler's document name of the job wins over the given one.
std::wstring spooledDocumentName(const PDEV& pdev) {
    DWORD needed = 0;
    GetJobW(pdev.printer, pdev.jobId, 2, nullptr, 0, &needed);
    if (needed < sizeof(JOB_INFO_2W))
        return std::wstring();
    std::vector<BYTE> info(needed);
    if (!GetJobW(pdev.printer, pdev.jobId, 2, info.data(), needed, &needed))
        return std::wstring();
    const auto* job = reinterpret_cast<const JOB_INFO_2W*>(info.data());
    return job->pDocument ? std::wstring(job->pDocument) : std::wstring();
}

// The job's personal data, for the pop-up result and the job codes at the first page. Made
// once per PDEV; a failure leaves it missing and the job prints without it.
void makePersonalData(PDEV& pdev) {
    if (pdev.personalData || !pdev.printerHandle)
        return;
    try {
        if (!pdev.encrypt)
            pdev.encrypt = Encrypt::create(pdev.hModule);
        if (!pdev.encrypt)
            return;  // "Bad Allocation : Encrypt.\n"
        CriticalSectionLock* lock = GraphicsModule::instance().lock();
        const wchar_t* printer = pdev.printerHandle->getPrinterName();
        const wchar_t* driver = pdev.printerHandle->getDriverName();
        pdev.personalData = PersonalData::create(
            pdev.hModule, lock, pdev.encrypt, pdev.context, driver ? driver : L"",
            getPrinterDirectoryName(pdev.printerHandle, lock), printer ? printer : L"");
    } catch (...) {
        pdev.personalData = nullptr;
    }
}

bool loadPostProcessor(PDEV& pdev) {
    PostProcessorBinding& pp = pdev.drawing->postProcessor();
    RecordBuffer& buffer = pdev.drawing->writer().buffer();
    pp = PostProcessorBinding{};
    buffer.unbind();
    using namespace ModuleIniKeys;
    if (ModuleIni::getString(pdev.hModule, GraphicsCore_DllName, gr_scope).empty())
        return false;
    const std::wstring path = ModuleIni::getPath(pdev.hModule, GraphicsCore_DllName, gr_scope);
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module)
        return false;
    pp.module = module;
    const auto startDocEx = bound<PFN_DrvSplStartDoc>(module, "DrvSplStartDocEx");
    const auto startDoc = bound<PFN_DrvSplStartDoc>(module, "DrvSplStartDoc");
    if (startDocEx)
        pp.spool = startDocEx(pdev.printer, pdev.jobId);
    else if (startDoc)
        pp.spool = startDoc(pdev.printer, pdev.jobId);
    pp.write = bound<PFN_DrvSplWritePrinter>(module, "DrvSplWritePrinter");
    buffer.bind(module, pp.spool, pp.write);
    return true;
}

// Without the document's end the post-processor document is abandoned: only its handle is
// freed. False when the post-processor reports that the document did not print.
bool unloadPostProcessor(PDEV& pdev, bool endDocument) {
    PostProcessorBinding& pp = pdev.drawing->postProcessor();
    if (!pp.module)
        return true;
    const auto endDoc = bound<PFN_DrvSplPage>(pp.module, "DrvSplEndDoc");
    const bool ended = !endDocument || !endDoc || endDoc(pp.spool);
    if (const auto close = bound<PFN_DrvSplClose>(pp.module, "DrvSplClose"))
        close(pp.spool);
    if (FreeLibrary(pp.module)) {
        pp = PostProcessorBinding{};
        pdev.drawing->writer().buffer().unbind();
    }
    return ended;
}

bool hasPreviewMarker(const PDEV& pdev) {
    DEVMODEW dm;
    std::memcpy(&dm, pdev.bdevmode, sizeof(dm));
    return dm.dmReserved1 == kPreviewMarker1 && dm.dmReserved2 == kPreviewMarker2;
}

// The pop-up's answer for the job: false suppresses every page of it.
bool popupAllowsJob(PDEV& pdev) {
    if (!pdev.personalData)
        return true;
    return pdev.personalData->takePopupResult(std::to_wstring(pdev.jobId));
}

// The render hooks write the job or page text through the controller's writers; a text they
// could not write fails the page like any other failed write.
bool runJobController(PDEV& pdev, int phase) {
    if (!pdev.jobController)
        return false;
    return pdev.jobController->run(&pdev, phase, &JobController::textWriter(phase)) &&
           !has(pdev, PdevFlags::kWriteFailure);
}

// The job's start items, on its first page and again after a reset inside the document.
bool startJob(PDEV& pdev, DisplayListWriter& w) {
    pdev.flags &= ~PdevFlags::kContinuedAfterReset;
    w.buffer().reset();
    if (hasPreviewMarker(pdev)) {
        pdev.settings.passThrough = TRUE;
        pdev.settings.preview = FALSE;
    }
    if (!pdev.jobController)
        pdev.jobController =
            new (std::nothrow) JobController(pdev.hModule, GraphicsModule::instance().lock());
    if (!runJobController(pdev, JobController::kJobPhase))
        return false;
    if (pdev.settings.preview && !w.items().writeDevmode(pdev.bdevmode))
        return false;
    return true;
}

bool addPageStart(PDEV& pdev, DisplayListWriter& w) {
    const auto dpi = static_cast<uint16_t>(w.resolution());
    DisplayList::IdlPageStart record{idOf(DisplayList::RecordId::PageStart),
                                     0,
                                     {0, 0},
                                     static_cast<uint32_t>(pdev.paper.printableWidthPx),
                                     static_cast<uint32_t>(pdev.paper.printableHeightPx),
                                     dpi,
                                     dpi};
    return putRecord(w.buffer(), record) != nullptr;
}

bool startPage(PDEV& pdev) {
    pdev.pageStartedForBanding = TRUE;
    const LONG before = pdev.pageCount++;
    if (before == 0 && !popupAllowsJob(pdev))
        pdev.flags |= PdevFlags::kJobSuppressed;
    if (has(pdev, PdevFlags::kJobSuppressed)) {
        pdev.flags |= PdevFlags::kPageOpen;
        return true;
    }
    PostProcessorBinding& pp = pdev.drawing->postProcessor();
    if (pp.module && !pp.startPage)
        pp.startPage = bound<PFN_DrvSplPage>(pp.module, "DrvSplStartPage");
    if (pp.startPage)
        pp.startPage(pp.spool);
    if (has(pdev, PdevFlags::kWriteFailure))
        return false;
    if (has(pdev, PdevFlags::kPageOpen))
        return true;
    pdev.flags |= PdevFlags::kPageOpen;
    if (!pdev.devmodeValid)
        validateDevmode(&pdev, pdev.printer, pdev.bdevmode, TRUE);
    if (pdev.pageCount == 1 && !pdev.capsValuesRead)
        readCapabilityValues(pdev);
    DisplayListWriter& w = displayListOf(pdev);
    if ((pdev.pageCount == 1 || has(pdev, PdevFlags::kContinuedAfterReset)) && !startJob(pdev, w))
        return false;
    if (!pdev.settings.passThrough &&
        (!runJobController(pdev, JobController::kPagePhase) || !w.items().writePageStart()))
        return false;
    w.startPage();
    return firstPassThroughPage(pdev) || addPageStart(pdev, w);
}

bool sendPage(PDEV& pdev) {
    if (has(pdev, PdevFlags::kJobSuppressed))
        return true;
    PostProcessorBinding& pp = pdev.drawing->postProcessor();
    if (pp.module && !pp.endPage)
        pp.endPage = bound<PFN_DrvSplPage>(pp.module, "DrvSplEndPage");
    if (pp.endPage)
        pp.endPage(pp.spool);
    // After a cut item every further byte would be read as part of it.
    if (has(pdev, PdevFlags::kWriteFailure))
        return false;
    DisplayListWriter& w = pdev.drawing->writer();
    if (!firstPassThroughPage(pdev)) {
        DisplayList::IdlPageEnd record{idOf(DisplayList::RecordId::PageEnd), {0, 0, 0}};
        if (!putRecord(w.buffer(), record))
            return false;
    }
    if (!w.buffer().flush())
        return false;
    if (!pdev.settings.passThrough && !w.items().writePageEnd())
        return false;
    clearGlyphRegistrations(pdev);
    if (!has(pdev, PdevFlags::kPageOpen))
        ++pdev.pageCount;
    pdev.flags &= ~PdevFlags::kPageOpen;
    return true;
}

}  // namespace

BOOL WINAPI DrvStartDoc(SURFOBJ* so, LPWSTR documentName, DWORD jobId) {
    PDEV* pdev = checkedPdev(pdevOf(so));
    if (!pdev || !pdev->drawing)
        return FALSE;
    if (jobId != 0)
        pdev->jobId = jobId;
    makePersonalData(*pdev);
    if (!validateDevmode(pdev, pdev->printer, pdev->bdevmode, TRUE))
        return FALSE;
    const bool continued = has(*pdev, PdevFlags::kContinuedAfterReset);
    if (!continued && !loadPostProcessor(*pdev))
        return FALSE;
    pdev->flags |= PdevFlags::kDocumentStarted;
    if (!continued) {
        // A cancel or a failed write belongs to its job: the next document on this device
        // context prints.
        pdev->pageCount = 0;
        pdev->flags &=
            ~(PdevFlags::kPageOpen | PdevFlags::kJobSuppressed | PdevFlags::kWriteFailure);
        freeJobName(*pdev);
    }
    std::wstring name = documentName ? documentName : L"";
    if (pdev->settings.emfSpooling) {
        const std::wstring spooled = spooledDocumentName(*pdev);
        if (!spooled.empty())
            name = spooled;
    }
    if (documentName || !name.empty())
        storeJobName(*pdev, name.c_str());
    return TRUE;
}

BOOL WINAPI DrvStartPage(SURFOBJ* so) {
    if (!so) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PDEV* pdev = checkedPdev(so->dhpdev);
    if (!pdev || !pdev->drawing)
        return FALSE;
    return startPage(*pdev) ? TRUE : FALSE;
}

BOOL WINAPI DrvSendPage(SURFOBJ* so) {
    PDEV* pdev = checkedPdev(pdevOf(so));
    if (!pdev || !pdev->drawing)
        return FALSE;
    return sendPage(*pdev) ? TRUE : FALSE;
}

BOOL WINAPI DrvEndDoc(SURFOBJ* so, FLONG) {
    PDEV* pdev = checkedPdev(pdevOf(so));
    if (!pdev || !pdev->drawing)
        return FALSE;
    const DWORD ended = PdevFlags::kDocumentStarted | PdevFlags::kContinuedAfterReset;
    // A job suppressed by its pop-up never ends: the post-processor gets none of it.
    const bool suppressed = has(*pdev, PdevFlags::kJobSuppressed);
    const bool closed = unloadPostProcessor(*pdev, !suppressed);
    freeJobName(*pdev);
    pdev->flags &= ~ended;
    // The application learns of a document that did not reach the printer whole.
    return suppressed || (closed && !has(*pdev, PdevFlags::kWriteFailure)) ? TRUE : FALSE;
}
