// Printer device contexts: loading the printer's graphics module, the PDEV and its surface,
// the document and page flow with banding, escapes, device capabilities, and the document
// events of the printer interface module.
#include <cstring>
#include <unordered_set>

#include "platform/core/export.h"
#include "platform/gdi/Dc.h"
#include "platform/spooler/PrinterRecords.h"

namespace platform::gdi {

namespace {

// Turns a printer name into a working device context and carries drawing calls to the printer
// driver. createPrinterDc opens the printer, loads the driver and enables its PDEV; startDoc adds
// the spool job and the surface, and endDocument takes both down again. Between StartPage and
// EndPage, draw either runs an operation at once or, on a banding surface, stores it in pageOps
// for playBands to replay. The flags inDoc and inPage guard that order of calls. This set holds
// the devices whose handles deviceOf accepts, and it is touched under the engine lock.
std::unordered_set<Device*>& liveDevices() {
    static std::unordered_set<Device*> s;
    return s;
}

// The version offered to DrvEnableDriver; a driver that refuses it makes createPrinterDc fail.
constexpr ULONG kEngineVersion = DDI_DRIVER_VERSION_NT5_01_SP1;

// Returns the level 2 record as raw bytes. The caller must keep the buffer while it uses the
// record, since createPrinterDc reads pDevMode through it. The driver name is copied out, and
// stays unchanged when the record or its name is absent.
std::vector<BYTE> readPrinter2(HANDLE printer, std::wstring& driverName) {
    std::vector<BYTE> buf = platform::spooler::printerLevel2(printer);
    if (buf.empty())
        return {};
    auto* p2 = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    if (p2->pDriverName)
        driverName = p2->pDriverName;
    return buf;
}

// Succeeds when there is a driver path. An empty configPath is acceptable and means
// loadEventModule has nothing to load. Both strings are copies, so they outlive the local buffer.
bool readDriver(HANDLE printer, std::wstring& driverPath, std::wstring& configPath) {
    const std::vector<BYTE> buf = platform::spooler::driverLevel2(printer);
    if (buf.empty())
        return false;
    const auto* d2 = reinterpret_cast<const DRIVER_INFO_2W*>(buf.data());
    driverPath = d2->pDriverPath ? d2->pDriverPath : L"";
    configPath = d2->pConfigFile ? d2->pConfigFile : L"";
    return !driverPath.empty();
}

// Lets callers raise events without checking for the hook first: with no hook the answer is
// DOCUMENTEVENT_UNSUPPORTED. In startDoc a DOCUMENTEVENT_FAILURE answer stops the job; the other
// callers ignore the result.
int documentEvent(Device& dev, HDC hdc, int event, ULONG inSize, PVOID in, ULONG outSize,
                  PVOID out) {
    if (!dev.documentEvent)
        return DOCUMENTEVENT_UNSUPPORTED;
    return dev.documentEvent(dev.printer, hdc, event, inSize, in, outSize, out);
}

// Takes down whatever part of the device was built, so createPrinterDc can call it after a failure
// at any stage. The PDEV goes before the driver, and the driver before its library, because their
// functions live in that library. The surface is not handled here: endDocument must have disabled
// it. The Device object itself stays with its owner.
void releaseDevice(Device* dev) {
    if (!dev)
        return;
    if (dev->pdev)
        if (auto disable = dev->drv<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV))
            disable(dev->pdev);
    dev->pdev = nullptr;
    if (dev->module) {
        // This function is found by its exported name, not through the table of driver functions
        // that drv reads.
        if (auto dd = procAs<PFN_DrvDisableDriver>(GetProcAddress(dev->module, "DrvDisableDriver")))
            dd();
        FreeLibrary(dev->module);
    }
    if (dev->eventModule)
        FreeLibrary(dev->eventModule);
    for (HSURF h : dev->hatchSurfaces)
        if (h)
            EngDeleteSurface(h);
    if (dev->printer)
        ClosePrinter(dev->printer);
    // The handle leaves the set last, so deviceOf still resolves it while the driver shuts down.
    std::lock_guard<EngineLock> lock(engineLock());
    liveDevices().erase(dev);
}

// DrvEnablePDEV and DrvCompletePDEV for a DEVMODE; false with the driver's last error.
bool enablePdev(Device& dev, const DEVMODEW* dm, DHPDEV& out, GDIINFO& gi, DEVINFO& di) {
    auto enable = dev.drv<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
    auto complete = dev.drv<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV);
    // Both entry points are checked before the driver is called, so no PDEV is created that could
    // not be completed.
    if (!enable || !complete) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return false;
    }
    HSURF patterns[HS_DDI_MAX] = {};
    for (ULONG i = 0; i < HS_DDI_MAX; ++i) {
        // The surfaces are made on the first call and reused when ResetDCW enables another PDEV
        // for the same device.
        if (!dev.hatchSurfaces[i]) {
            auto s = hatchSurface(int(i));
            // The device keeps its own copy of each hatch surface.
            HSURF h = createBitmapSurface(SIZEL{8, 8}, 4, BMF_1BPP, BMF_TOPDOWN, nullptr);
            // An 8 by 8 bitmap at 1 bit a pixel has rows padded to 4 bytes, so 8 rows make the 32
            // bytes copied.
            std::memcpy(lookupSurface(h)->so.pvScan0, s->so.pvScan0, 32);
            dev.hatchSurfaces[i] = h;
        }
        patterns[i] = dev.hatchSurfaces[i];
    }
    // Cleared first, so a field the driver leaves alone reads as zero and not as an earlier PDEV's
    // value.
    gi = GDIINFO{};
    di = DEVINFO{};
    // The driver takes a writable string, so it gets a copy of the printer name.
    std::wstring name = dev.printerName;
    // Cleared so that an error left by earlier work is not taken for the driver's. If the driver
    // fails without setting one, ERROR_INVALID_PARAMETER stands in.
    SetLastError(ERROR_SUCCESS);
    out = enable(const_cast<DEVMODEW*>(dm), nullptr, HS_DDI_MAX, patterns, sizeof(GDIINFO), &gi,
                 sizeof(DEVINFO), &di, dev.handle(), name.data(), dev.printer);
    if (!out) {
        if (GetLastError() == ERROR_SUCCESS)
            SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Gives the driver the engine's handle for the new PDEV. This has to come before enableSurface
    // asks for a surface on it.
    complete(out, dev.handle());
    return true;
}

// The module is optional: an empty path, a failed load or a missing export leaves documentEvent
// unset and the DC works without events. Module and function are stored together, so a set
// function implies a loaded library.
void loadEventModule(Device& dev, const std::wstring& configPath) {
    if (configPath.empty())
        return;
    HMODULE m = LoadLibraryW(configPath.c_str());
    if (!m)
        return;
    auto fn = procAs<PFN_DrvDocumentEvent>(GetProcAddress(m, "DrvDocumentEvent"));
    if (!fn) {
        FreeLibrary(m);
        return;
    }
    dev.eventModule = m;
    dev.documentEvent = fn;
}

SURFOBJ* surfaceObj(Device& dev) {
    EngSurface* s = dev.surf();
    return s ? &s->so : nullptr;
}

// Needs an enabled PDEV. It fails when the driver returns nothing or a handle the engine cannot
// resolve. In the second case dev.surface stays set, so that a later disableSurface still tells
// the driver to drop it.
bool enableSurface(Dc& dc) {
    Device& dev = *dc.device;
    auto enable = dev.drv<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface);
    if (!enable)
        return false;
    dev.surface = enable(dev.pdev);
    EngSurface* s = dev.surf();
    if (!s)
        return false;
    // Ties the surface to this device, so drawing code can get from a SURFOBJ to the driver's
    // functions and PDEV.
    s->device = &dev;
    s->so.dhpdev = dev.pdev;
    s->so.hdev = dev.handle();
    return true;
}

// Does nothing without a surface, so error paths can call it freely. It must run while the PDEV it
// was enabled on still exists.
void disableSurface(Dc& dc) {
    Device& dev = *dc.device;
    if (!dev.surface)
        return;
    if (auto disable = dev.drv<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface))
        disable(dev.pdev);
    dev.surface = nullptr;
}

// Plays the page's drawing calls into each band the driver asks for, until (-1, -1).
bool playBands(Dc& dc) {
    Device& dev = *dc.device;
    SURFOBJ* so = surfaceObj(dev);
    auto start = dev.drv<PFN_DrvStartBanding>(INDEX_DrvStartBanding);
    auto next = dev.drv<PFN_DrvNextBand>(INDEX_DrvNextBand);
    if (!so || !start || !next)
        return false;
    POINTL origin{0, 0};
    if (!start(so, &origin))
        return false;
    bool ok = true;
    // The limit ends a driver that keeps asking for bands; after 100000 of them the page counts as
    // failed.
    for (int guard = 0; guard < 100000; ++guard) {
        // Tested before playing, so a driver that answers (-1, -1) at the start gets no drawing
        // and the page still succeeds. With origins (0, 0), (0, 1000) and then (-1, -1), the
        // operations are played twice.
        if (origin.x == -1 && origin.y == -1)
            return ok;
        Target t{so, &dev, origin};
        // The call stands before the && so that one failed operation does not stop the rest of the
        // band; the failure is still reported at the end.
        for (const DrawOp& op : dc.pageOps)
            ok = op(t) && ok;
        if (!next(so, &origin))
            return false;
    }
    return false;
}

}  // namespace

// Compares the handle with the known addresses before anything reads through it, so a stale or
// made-up handle gives null. The lock covers the lookup, not the caller's later use of the device.
Device* deviceOf(HDEV hdev) {
    std::lock_guard<EngineLock> lock(engineLock());
    auto* d = reinterpret_cast<Device*>(hdev);
    return liveDevices().count(d) ? d : nullptr;
}

// Decides where drawing goes. A printer DC draws nowhere outside a page, stores operations on a
// banding surface and draws directly on other surfaces. The target is filled in for kNow and must
// not be used after the other answers.
DrawPlace drawPlace(Dc& dc, Target& now) {
    if (dc.printer) {
        if (!dc.inPage) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return DrawPlace::kFailed;
        }
        EngSurface* s = dc.device->surf();
        if (!s)
            return DrawPlace::kFailed;
        if (s->banding)
            return DrawPlace::kKept;
        now = Target{&s->so, dc.device.get(), {0, 0}};
        return DrawPlace::kNow;
    }
    if (!dc.bitmap || !dc.bitmap->surface)
        return DrawPlace::kFailed;
    // The DC's origin enters with its sign reversed: an origin of (10, 20) gives a target origin
    // of (-10, -20).
    now = Target{&dc.bitmap->surface->so, nullptr, {-dc.origin.x, -dc.origin.y}};
    return DrawPlace::kNow;
}

// True means drawn or stored. A stored operation runs later, in EndPage and once for each band, so
// it must own what it captures and give the same drawing on each run. Its failure shows up in
// EndPage's result.
bool draw(Dc& dc, DrawOp op) {
    Target now;
    switch (drawPlace(dc, now)) {
        case DrawPlace::kNow:
            return op(now);
        case DrawPlace::kKept:
            dc.pageOps.push_back(std::move(op));
            return true;
        case DrawPlace::kFailed:
            break;
    }
    return false;
}

// Gives drawPlace's choice between now and later without setting an error. A DC that is not a
// printer answers true even with no bitmap selected, where draw itself would fail.
bool drawsAtOnce(Dc& dc) {
    if (!dc.printer)
        return true;
    EngSurface* s = dc.inPage ? dc.device->surf() : nullptr;
    return s && !s->banding;
}

HDC createPrinterDc(const std::wstring& printerName, const DEVMODEW* dmIn, bool information);
// Builds the DC in stages and returns null with the last error set when one fails. An information
// DC loads the driver in the same way, but startDoc refuses it. On failure releaseDevice closes
// the outside resources first, then the unique_ptr frees the Dc and its Device.
HDC createPrinterDc(const std::wstring& printerName, const DEVMODEW* dmIn, bool information) {
    auto dc = std::make_unique<Dc>();
    dc->printer = true;
    dc->information = information;
    dc->device = std::make_unique<Device>();
    Device& dev = *dc->device;
    {
        // Registered before the driver is loaded, because the driver can pass this handle back to
        // engine services that look it up through deviceOf.
        std::lock_guard<EngineLock> lock(engineLock());
        liveDevices().insert(&dev);
    }
    dev.printerName = printerName;
    std::wstring name = printerName;
    if (!OpenPrinterW(name.data(), &dev.printer, nullptr)) {
        dev.printer = nullptr;
        // The error is saved first, as the calls inside releaseDevice may overwrite it.
        DWORD e = GetLastError();
        releaseDevice(&dev);
        SetLastError(e);
        return nullptr;
    }
    std::wstring driverName, driverPath, configPath;
    std::vector<BYTE> p2 = readPrinter2(dev.printer, driverName);
    if (!readDriver(dev.printer, driverPath, configPath)) {
        DWORD e = GetLastError();
        releaseDevice(&dev);
        SetLastError(e);
        return nullptr;
    }
    // The caller's DEVMODE comes first, then the printer's own. With neither, devMode stays empty
    // and the driver receives null.
    const DEVMODEW* dm = dmIn;
    if (!dm && !p2.empty())
        dm = reinterpret_cast<PRINTER_INFO_2W*>(p2.data())->pDevMode;
    // The driver's private data follows the public part, so both sizes count: 220 bytes with 1000
    // extra make a copy of 1220.
    if (dm)
        dev.devMode.assign(reinterpret_cast<const BYTE*>(dm),
                           reinterpret_cast<const BYTE*>(dm) + dm->dmSize + dm->dmDriverExtra);
    loadEventModule(dev, configPath);
    // The DC is not yet registered through addDc, but the module needs a handle now.
    // closePrinterDc forms the same value from the address for its last event.
    HDC hdc = reinterpret_cast<HDC>(dc.get());
    // The printer interface module may hand back its own DEVMODE for the DC.
    if (dev.documentEvent) {
        DOCEVENT_CREATEDCPRE pre{
            driverName.data(), name.data(),
            dev.devMode.empty() ? nullptr : reinterpret_cast<PDEVMODEW>(dev.devMode.data()),
            information ? TRUE : FALSE};
        PDEVMODEW replaced = nullptr;
        documentEvent(dev, hdc, DOCUMENTEVENT_CREATEDCPRE, sizeof(pre), &pre, sizeof(replaced),
                      &replaced);
        // The replacement wins even over a DEVMODE the caller passed. It is copied before the next
        // event, which hands the pointer back to the module that made it and may free it there.
        if (replaced)
            dev.devMode.assign(
                reinterpret_cast<BYTE*>(replaced),
                reinterpret_cast<BYTE*>(replaced) + replaced->dmSize + replaced->dmDriverExtra);
        documentEvent(dev, hdc, DOCUMENTEVENT_CREATEDCPOST, sizeof(replaced), &replaced, 0,
                      nullptr);
    }
    dev.module = LoadLibraryW(driverPath.c_str());
    // From here the printer interface module knows the DC: a failure tells it the DC is gone.
    auto fail = [&](DWORD e) -> HDC {
        // The event has to go out before releaseDevice unloads the module that receives it.
        documentEvent(dev, hdc, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
        releaseDevice(&dev);
        SetLastError(e);
        return nullptr;
    };
    if (!dev.module)
        return fail(GetLastError());
    if (auto query =
            procAs<PFN_DrvQueryDriverInfo>(GetProcAddress(dev.module, "DrvQueryDriverInfo"))) {
        DWORD userMode = 0, needed = 0;
        query(DRVQUERY_USERMODE, &userMode, sizeof(userMode), &needed);
    }
    auto enableDriver = procAs<PFN_DrvEnableDriver>(GetProcAddress(dev.module, "DrvEnableDriver"));
    if (!enableDriver)
        return fail(ERROR_PROC_NOT_FOUND);
    DRVENABLEDATA ded{};
    SetLastError(ERROR_SUCCESS);
    if (!enableDriver(kEngineVersion, sizeof(ded), &ded)) {
        // A driver may refuse without giving a reason; the caller then sees ERROR_BAD_DRIVER_LEVEL
        // and not a misleading success code.
        DWORD e = GetLastError();
        return fail(e ? e : ERROR_BAD_DRIVER_LEVEL);
    }
    // The driver's list comes in its own order, so entries are stored by function index. Indexes
    // above INDEX_LAST have no slot and are skipped, and a null list leaves the table as it was.
    for (ULONG i = 0; i < ded.c && ded.pdrvfn; ++i)
        if (ded.pdrvfn[i].iFunc <= INDEX_LAST)
            dev.fn[ded.pdrvfn[i].iFunc] = ded.pdrvfn[i].pfn;
    const DEVMODEW* useDm =
        dev.devMode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(dev.devMode.data());
    if (!enablePdev(dev, useDm, dev.pdev, dev.gdiInfo, dev.devInfo))
        return fail(GetLastError());
    // From here the destructor of the unique_ptr must not free the DC, because addDc takes it
    // over.
    Dc* raw = dc.release();
    return addDc(raw);
}

}  // namespace platform::gdi

using namespace platform::gdi;

namespace {

// Returns the spooler's job number, or SP_ERROR. The interface module may cancel first, then come
// the spool job, the surface and the driver's start, as each later step relies on the earlier
// ones.
int startDoc(HDC hdc, const std::wstring& docName, const DOCINFOW* info) {
    Dc* dc = dcOf(hdc);
    if (!dc || !dc->printer || dc->information) {
        SetLastError(ERROR_INVALID_HANDLE);
        return SP_ERROR;
    }
    if (dc->inDoc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    Device& dev = *dc->device;
    const DOCINFOW* infoPtr = info;
    // The event takes the address of a pointer to the DOCINFO, so a null info travels as a pointer
    // to null.
    if (documentEvent(dev, hdc, DOCUMENTEVENT_STARTDOCPRE, sizeof(infoPtr), &infoPtr, 0, nullptr) ==
        DOCUMENTEVENT_FAILURE) {
        SetLastError(ERROR_CANCELLED);
        return SP_ERROR;
    }
    std::wstring doc = docName;
    DOC_INFO_1W di1{doc.data(), nullptr, nullptr};
    DWORD job = StartDocPrinterW(dev.printer, 1, reinterpret_cast<LPBYTE>(&di1));
    if (!job)
        return SP_ERROR;
    dc->jobId = job;
    // Once the spooler has a job, leaving early must cancel it. Since inDoc is not set yet,
    // endDocument would refuse to clean up.
    auto abortJob = [&]() {
        AbortPrinter(dev.printer);
        disableSurface(*dc);
        return SP_ERROR;
    };
    if (!enableSurface(*dc))
        return abortJob();
    auto drvStartDoc = dev.drv<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
    if (!drvStartDoc || !drvStartDoc(surfaceObj(dev), doc.empty() ? nullptr : doc.data(), job))
        return abortJob();
    // Set after the driver has accepted the document, since this flag is what lets StartPage and
    // endDocument proceed.
    dc->inDoc = true;
    documentEvent(dev, hdc, DOCUMENTEVENT_STARTDOCPOST, sizeof(job), &job, 0, nullptr);
    return static_cast<int>(job);
}

// The common end for EndDoc, AbortDoc and closePrinterDc. The DC's document state is cleared even
// when the driver or spooler fails, so another document can be started on it.
int endDocument(Dc& dc, HDC hdc, bool abort) {
    if (!dc.printer || !dc.inDoc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    Device& dev = *dc.device;
    documentEvent(dev, hdc, abort ? DOCUMENTEVENT_ABORTDOC : DOCUMENTEVENT_ENDDOCPRE, 0, nullptr, 0,
                  nullptr);
    bool ok = true;
    // The driver gets its surface for this call, so disableSurface has to wait until afterwards. A
    // driver without the function counts as successful.
    if (auto drvEndDoc = dev.drv<PFN_DrvEndDoc>(INDEX_DrvEndDoc))
        ok = drvEndDoc(surfaceObj(dev), abort ? ED_ABORTDOC : 0) != FALSE;
    disableSurface(dc);
    dc.inDoc = dc.inPage = false;
    dc.pageOps.clear();
    // EndDocPrinter is the left operand, so the spool job is closed even if the driver has already
    // failed.
    if (abort)
        AbortPrinter(dev.printer);
    else
        ok = EndDocPrinter(dev.printer) && ok;
    if (!abort)
        documentEvent(dev, hdc, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr, 0, nullptr);
    return ok ? 1 : SP_ERROR;
}

}  // namespace

namespace platform::gdi {

// An open document is aborted, not printed. The colour transform ends before the PDEV it was made
// with, and the DELETEDC event precedes the unloading of its module. The Dc itself is not freed
// here.
void closePrinterDc(Dc& dc) {
    HDC hdc = reinterpret_cast<HDC>(&dc);
    if (dc.inDoc)
        endDocument(dc, hdc, true);
    documentEvent(*dc.device, hdc, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
    endIcm(dc);
    releaseDevice(dc.device.get());
}

}  // namespace platform::gdi

extern "C" {

QIVS_PLATFORM_API HDC CreateDCW(LPCWSTR, LPCWSTR device, LPCWSTR, const DEVMODEW* devMode) {
    if (!device || !*device) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return createPrinterDc(device, devMode, false);
}

// Marks the DC as informational: it answers queries and escapes but cannot start a document.
QIVS_PLATFORM_API HDC CreateICW(LPCWSTR, LPCWSTR device, LPCWSTR, const DEVMODEW* devMode) {
    if (!device || !*device) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return createPrinterDc(device, devMode, true);
}

QIVS_PLATFORM_API HDC CreateDCA(LPCSTR, LPCSTR device, LPCSTR, const void*) {
    if (!device) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The first call counts the characters with the terminator: "Lab" gives 4, and the resize
    // below trims the string to 3. A failed conversion gives 0 and ends as an empty name.
    int n = MultiByteToWideChar(CP_ACP, 0, device, -1, nullptr, 0);
    std::wstring w(n > 0 ? n : 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, device, -1, w.data(), n);
    w.resize(wcslen(w.c_str()));
    return createPrinterDc(w, nullptr, false);
}

// Changes the settings between pages; inside a page it is refused, as that page belongs to the
// current surface. The new PDEV is made beside the old one, so a failure up to the driver's
// DrvResetPDEV leaves the DC on its old PDEV.
QIVS_PLATFORM_API HDC ResetDCW(HDC hdc, const DEVMODEW* devMode) {
    Dc* dc = dcOf(hdc);
    if (!dc || !dc->printer || !devMode || dc->inPage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Device& dev = *dc->device;
    documentEvent(dev, hdc, DOCUMENTEVENT_RESETDCPRE, sizeof(devMode), &devMode, 0, nullptr);
    DHPDEV fresh = nullptr;
    GDIINFO gi;
    DEVINFO di;
    if (!enablePdev(dev, devMode, fresh, gi, di))
        return nullptr;
    auto reset = dev.drv<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
    // The driver may carry state from the old PDEV to the new one here. If it refuses, the new
    // PDEV is dropped and the old one stays in use.
    if (reset && !reset(dev.pdev, fresh)) {
        if (auto disable = dev.drv<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV))
            disable(fresh);
        return nullptr;
    }
    // Noted now because disableSurface clears it. A surface exists during a document, and only
    // then must the new PDEV provide one.
    bool hadSurface = dev.surface != nullptr;
    // The driver's colour transform belongs to the PDEV it was made with.
    endIcm(*dc);
    disableSurface(*dc);
    if (auto disable = dev.drv<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV))
        disable(dev.pdev);
    dev.pdev = fresh;
    dev.gdiInfo = gi;
    dev.devInfo = di;
    dev.devMode.assign(
        reinterpret_cast<const BYTE*>(devMode),
        reinterpret_cast<const BYTE*>(devMode) + devMode->dmSize + devMode->dmDriverExtra);
    if (hadSurface && !enableSurface(*dc))
        return nullptr;
    // The transform was dropped with the old PDEV, so ICM is switched on again once the new PDEV
    // and its surface are in place.
    if (dc->icmMode == ICM_ON)
        SetICMMode(hdc, ICM_ON);
    documentEvent(dev, hdc, DOCUMENTEVENT_RESETDCPOST, 0, nullptr, 0, nullptr);
    return hdc;
}

QIVS_PLATFORM_API int StartDocW(HDC hdc, const DOCINFOW* docInfo) {
    std::wstring name = docInfo && docInfo->lpszDocName ? docInfo->lpszDocName : L"";
    return startDoc(hdc, name, docInfo);
}

QIVS_PLATFORM_API int StartDocA(HDC hdc, const DOCINFOA* docInfo) {
    std::wstring name;
    if (docInfo && docInfo->lpszDocName) {
        int n = MultiByteToWideChar(CP_ACP, 0, docInfo->lpszDocName, -1, nullptr, 0);
        name.assign(n > 0 ? n : 1, L'\0');
        MultiByteToWideChar(CP_ACP, 0, docInfo->lpszDocName, -1, name.data(), n);
        name.resize(wcslen(name.c_str()));
    }
    // The module gets a wide DOCINFO here too. It points into name, which lives until startDoc
    // returns.
    DOCINFOW w{sizeof(DOCINFOW), name.c_str(), nullptr, nullptr, 0};
    return startDoc(hdc, name, &w);
}

// Needs an open document and no open page. When the driver fails, the page still stays open with
// pageFailed set, so EndPage must follow to close the spooler's page; it then returns SP_ERROR.
QIVS_PLATFORM_API int StartPage(HDC hdc) {
    Dc* dc = dcOf(hdc);
    if (!dc || !dc->printer || !dc->inDoc || dc->inPage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    Device& dev = *dc->device;
    documentEvent(dev, hdc, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr);
    StartPagePrinter(dev.printer);
    dc->inPage = true;
    dc->pageOps.clear();
    auto start = dev.drv<PFN_DrvStartPage>(INDEX_DrvStartPage);
    dc->pageFailed = !start || !start(surfaceObj(dev));
    return dc->pageFailed ? SP_ERROR : 1;
}

// A banding surface is printed by replaying the stored operations, another one by a single
// DrvSendPage. Closing the page and clearing the operations happen after a failure as well, which
// keeps StartPagePrinter and EndPagePrinter paired.
QIVS_PLATFORM_API int EndPage(HDC hdc) {
    Dc* dc = dcOf(hdc);
    if (!dc || !dc->printer || !dc->inPage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    Device& dev = *dc->device;
    documentEvent(dev, hdc, DOCUMENTEVENT_ENDPAGE, 0, nullptr, 0, nullptr);
    bool ok = !dc->pageFailed;
    EngSurface* s = dev.surf();
    if (ok && s && s->banding) {
        ok = playBands(*dc);
    } else if (ok) {
        auto send = dev.drv<PFN_DrvSendPage>(INDEX_DrvSendPage);
        ok = send && send(surfaceObj(dev));
    }
    dc->inPage = false;
    dc->pageOps.clear();
    EndPagePrinter(dev.printer);
    return ok ? 1 : SP_ERROR;
}

QIVS_PLATFORM_API int EndDoc(HDC hdc) {
    Dc* dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return SP_ERROR;
    }
    // An open page is finished first, so drawing stored for its bands is printed and not
    // discarded.
    if (dc->inPage)
        EndPage(hdc);
    return endDocument(*dc, hdc, false);
}

// Leaves an open page unfinished: endDocument throws its stored operations away.
QIVS_PLATFORM_API int AbortDoc(HDC hdc) {
    Dc* dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return SP_ERROR;
    }
    return endDocument(*dc, hdc, true);
}

// Returns -1 for bad arguments and 0 when the driver has no function for the request; otherwise
// the driver's own answer.
QIVS_PLATFORM_API int ExtEscape(HDC hdc, int escape, int inSize, LPCSTR in, int outSize,
                                LPSTR out) {
    Dc* dc = dcOf(hdc);
    if (!dc || !dc->printer || inSize < 0 || outSize < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    Device& dev = *dc->device;
    // The driver's escapes need its surface; outside a document a surface stands in.
    EngSurface* s = dev.surf();
    SURFOBJ probe{};
    probe.dhpdev = dev.pdev;
    probe.hdev = dev.handle();
    SURFOBJ* so = s ? &s->so : &probe;
    if (escape == CHECKJPEGFORMAT || escape == CHECKPNGFORMAT) {
        // Whether the device takes the image as it is: a device-support query.
        auto query = dev.drv<PFN_DrvQueryDeviceSupport>(INDEX_DrvQueryDeviceSupport);
        if (!query)
            return 0;
        ULONG kind = escape == CHECKJPEGFORMAT ? QDS_CHECKJPEGFORMAT : QDS_CHECKPNGFORMAT;
        return query(so, nullptr, nullptr, kind, ULONG(inSize), const_cast<LPSTR>(in),
                     ULONG(outSize), out)
                   ? 1
                   : 0;
    }
    auto esc = dev.drv<PFN_DrvEscape>(INDEX_DrvEscape);
    if (!esc)
        return 0;
    ULONG r = esc(so, static_cast<ULONG>(escape), static_cast<ULONG>(inSize), const_cast<LPSTR>(in),
                  static_cast<ULONG>(outSize), out);
    // Drivers report failure as a negative number in an unsigned result: 0xFFFFFFFF becomes -1
    // again.
    return static_cast<int>(r);
}

QIVS_PLATFORM_API int Escape(HDC hdc, int escape, int inSize, LPCSTR in, LPVOID out) {
    Dc* dc = dcOf(hdc);
    if (!dc || !dc->printer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    switch (escape) {
        // Ends the current page and opens the next, but opens none if the first step fails. It
        // needs a page already open, because EndPage refuses otherwise.
        case NEWFRAME: {
            int r = EndPage(hdc);
            return r > 0 ? StartPage(hdc) : r;
        }
        case ABORTDOC:
            return AbortDoc(hdc);
        case ENDDOC:
            return EndDoc(hdc);
        case QUERYESCSUPPORT:
            // The code asked about is in the first two input bytes, copied out because the buffer
            // may not be aligned. Codes not listed here go on to the driver.
            if (in && inSize >= 2) {
                WORD asked;
                std::memcpy(&asked, in, 2);
                if (asked == NEWFRAME || asked == ABORTDOC || asked == ENDDOC ||
                    asked == QUERYESCSUPPORT || asked == STARTDOC)
                    return 1;
            }
            break;
        default:
            break;
    }
    // This call has no parameter for the output size, so the driver is told 0, except for
    // SETCOPYCOUNT, whose result is one int.
    int outSize = escape == SETCOPYCOUNT && out ? int(sizeof(int)) : 0;
    return ExtEscape(hdc, escape, inSize, in, outSize, static_cast<LPSTR>(out));
}

QIVS_PLATFORM_API int GetDeviceCaps(HDC hdc, int index) {
    Dc* dc = dcOf(hdc);
    if (!dc)
        return 0;
    if (!dc->printer) {
        // A DC without a bitmap reports itself as 1 by 1 pixel with 1 bit.
        LONG w = dc->bitmap ? dc->bitmap->width : 1, h = dc->bitmap ? dc->bitmap->height : 1;
        switch (index) {
            case TECHNOLOGY:
                return DT_RASDISPLAY;
            case HORZRES:
                return w;
            case VERTRES:
                return h;
            case BITSPIXEL:
                return dc->bitmap ? dc->bitmap->bitCount : 1;
            case PLANES:
                return 1;
            case LOGPIXELSX:
            case LOGPIXELSY:
                return 96;
            default:
                return 0;
        }
    }
    const GDIINFO& g = dc->device->gdiInfo;
    // A negative size is in thousandths of a millimetre and is rounded: -209900 gives (209900 +
    // 500) / 1000 = 210. A positive one is already in millimetres.
    auto mm = [](ULONG v) {
        LONG l = static_cast<LONG>(v);
        return l < 0 ? (-l + 500) / 1000 : l;
    };
    switch (index) {
        case DRIVERVERSION:
            return static_cast<int>(g.ulVersion);
        case TECHNOLOGY:
            return static_cast<int>(g.ulTechnology);
        case HORZSIZE:
            return mm(g.ulHorzSize);
        case VERTSIZE:
            return mm(g.ulVertSize);
        case HORZRES:
            return static_cast<int>(g.ulHorzRes);
        case VERTRES:
            return static_cast<int>(g.ulVertRes);
        case BITSPIXEL:
            return static_cast<int>(g.cBitsPixel);
        case PLANES:
            return static_cast<int>(g.cPlanes);
        case NUMCOLORS:
            return static_cast<int>(g.ulNumColors);
        case TEXTCAPS:
            return static_cast<int>(g.flTextCaps);
        // The banding bit depends on the present surface, so it can appear while a document is
        // open and is absent before and after.
        case RASTERCAPS:
            return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT |
                   RC_STRETCHDIB |
                   (dc->device->surf() && dc->device->surf()->banding ? RC_BANDING : 0);
        case ASPECTX:
            return static_cast<int>(g.ulAspectX);
        case ASPECTY:
            return static_cast<int>(g.ulAspectY);
        case ASPECTXY:
            return static_cast<int>(g.ulAspectXY);
        case LOGPIXELSX:
            return static_cast<int>(g.ulLogPixelsX);
        case LOGPIXELSY:
            return static_cast<int>(g.ulLogPixelsY);
        case SIZEPALETTE:
            return static_cast<int>(g.ulNumPalReg);
        case PHYSICALWIDTH:
            return g.szlPhysSize.cx;
        case PHYSICALHEIGHT:
            return g.szlPhysSize.cy;
        case PHYSICALOFFSETX:
            return g.ptlPhysOffset.x;
        case PHYSICALOFFSETY:
            return g.ptlPhysOffset.y;
        default:
            return 0;
    }
}

// Links a surface to its device. The handle goes through deviceOf, so an unknown one is refused.
// The hooks record which drawing calls the driver takes itself; DeviceWindow checks HOOK_COPYBITS
// among them.
QIVS_PLATFORM_API BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
    EngSurface* s = lookupSurface(hsurf);
    Device* dev = deviceOf(hdev);
    if (!s || !dev) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    s->device = dev;
    s->hooks = flHooks;
    s->so.hdev = hdev;
    s->so.dhpdev = dev->pdev;
    // Colours drawn into the surface follow the device's palette; a 1-bit device halftones.
    if (EngPalette* pal = lookupPalette(dev->devInfo.hpalDefault)) {
        // A surface of 1, 4 or 8 bits takes the palette if it is an indexed one. A device surface
        // of 16 bits or more takes either kind, while an ordinary bitmap of that depth keeps its
        // own.
        if (s->so.iBitmapFormat == BMF_1BPP || s->so.iType == STYPE_DEVICE ||
            s->so.iBitmapFormat == BMF_8BPP || s->so.iBitmapFormat == BMF_4BPP)
            if (pal->indexed() || s->so.iBitmapFormat >= BMF_16BPP)
                s->palette = *pal;
    }
    s->htPatternSize = dev->gdiInfo.ulHTPatternSize;
    s->halftone = s->so.iBitmapFormat == BMF_1BPP;
    return TRUE;
}

// This flag changes the whole page flow: draw stores operations and EndPage replays them. It
// therefore has to be set before the page's drawing starts, as when the driver enables the
// surface.
QIVS_PLATFORM_API BOOL EngMarkBandingSurface(HSURF hsurf) {
    EngSurface* s = lookupSurface(hsurf);
    if (!s)
        return FALSE;
    s->banding = true;
    return TRUE;
}

}  // extern "C"
