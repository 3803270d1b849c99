// The property-sheet entry points: the common property-sheet library's requests for the
// document and the device sheet, and the spooler's direct document-properties calls.
#include <memory>
#include <new>
#include <string>

#include <winddiui.h>
#include <windows.h>

#include "common/foundation/CallMemo.h"
#include "common/foundation/DriverContext.h"
#include "common/foundation/DrvDevmode.h"
#include "common/foundation/PrinterHandle.h"
#include "driver/ui/mono/ddi/interface/BadAllocation.h"
#include "driver/ui/mono/ddi/interface/InterfaceModule.h"
#include "driver/ui/mono/ddi/interface/PropertySheets.h"
#include "driver/ui/mono/ddi/interface/ThreadCache.h"
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"

namespace {

constexpr DWORD kSheetFlags = 46;
constexpr DWORD kDirectFlags = 12;
constexpr LONG kFailed = ERR_CPSUI_GETLASTERROR;
// The answer to a size query and the `cbOut` of a document sheet.
constexpr LONG kDevmodeSize = static_cast<LONG>(kDrvDevmodeSize);
constexpr int32_t kDocumentSheet = 0;
constexpr int32_t kDeviceSheet = 1;

// What one sheet keeps in the request's user data from its initialisation to its destroy.
// Deleted in the order the objects rely on: the sheets, the context, the printer, the
// translator.
struct PropSheetUserData_S {
    // Spelt out because members are destroyed in reverse order of declaration: translator,
    // context, sheets, printer. That would free the translator while the sheets still hold a plain
    // pointer to it.
    ~PropSheetUserData_S() {
        sheets.reset();
        context.reset();
        printer.reset();
        translator.reset();
    }
    std::unique_ptr<PrinterHandle> printer;
    std::unique_ptr<PropertySheets> sheets;
    std::unique_ptr<DriverContext> context;
    std::unique_ptr<Encrypt> translator;
};

// The header's printer: around its handle, else opened by its name.
PrinterHandle* openPrinter(HANDLE handle, LPWSTR name, int32_t accessMode) {
    PrinterHandle* printer = handle ? PrinterHandle::createFromHandle(handle, accessMode)
                                    : PrinterHandle::createByName(name, accessMode, nullptr);
    return required(printer, "PrinterHandle");
}

// The objects of a sheet (or a direct call), made in the order the frame makes them.
std::unique_ptr<PropSheetUserData_S> makeObjects(HANDLE handle, LPWSTR name, int32_t accessMode,
                                                 DWORD flags, int32_t kind,
                                                 PFNCOMPROPSHEET callback, HANDLE sheet) {
    InterfaceModule& module = InterfaceModule::instance();
    // Each object goes into the holder as soon as it is made, so when a later step throws, the
    // earlier ones are freed in the holder's order.
    auto objects = std::unique_ptr<PropSheetUserData_S>(
        required(new (std::nothrow) PropSheetUserData_S, "PropSheetUserData_S"));
    objects->printer.reset(openPrinter(handle, name, accessMode));
    objects->context.reset(required(new (std::nothrow) DriverContext(flags), "DriverContext"));
    objects->translator.reset(required(Encrypt::create(module.handle()), "Encrypt"));
    // Made last, since the sheets take plain pointers to the translator and the printer, which
    // must outlive them.
    objects->sheets.reset(
        required(new (std::nothrow)
                     PropertySheets(module.handle(), module.lock(), objects->translator.get(),
                                    module.capsDB(), objects->printer.get(), kind, callback, sheet),
                 "PropertySheets"));
    return objects;
}

// A caller's record already in the request's user data becomes the sheets' hooks.
void takeCallerHooks(PPROPSHEETUI_INFO info, PropertySheets& sheets) {
    // Has to run before `keepSheet`, which overwrites `UserData` with the sheet's own record.
    if (info->UserData && !sheets.hasCallerHooks())
        sheets.takeCallerHooks(reinterpret_cast<const CallerHooksRecord_S*>(info->UserData));
}

LONG keepSheet(PPROPSHEETUI_INFO info, std::unique_ptr<PropSheetUserData_S> objects) {
    // From here on `onSheetEvent` may report results through the callback.
    objects->sheets->setSheetCreated();
    // Ownership passes to the request; `destroySheet` takes it back.
    info->UserData = reinterpret_cast<ULONG_PTR>(objects.release());
    return 1;
}

LONG initDocumentSheet(PPROPSHEETUI_INFO info, PDOCUMENTPROPERTYHEADER header) {
    // Set before anything can fail, so the caller learns the size even when the sheet does not
    // come up.
    header->cbOut = static_cast<DWORD>(kDevmodeSize);
    auto objects = makeObjects(header->hPrinter, header->pszPrinterName, 0, kSheetFlags,
                               kDocumentSheet, info->pfnComPropSheet, info->hComPropSheet);
    PropertySheets& sheets = *objects->sheets;
    takeCallerHooks(info, sheets);
    // On failure the objects are freed on return and `UserData` keeps what the caller put there,
    // because only `keepSheet` replaces it.
    if (!sheets.load(header->pdmIn, reinterpret_cast<BYTE*>(header->pdmOut),
                     objects->context.get()) ||
        !sheets.createPages(0, info->hComPropSheet, info->pfnComPropSheet, objects->context.get()))
        return kFailed;
    return keepSheet(info, std::move(objects));
}

LONG initDeviceSheet(PPROPSHEETUI_INFO info, PDEVICEPROPERTYHEADER header) {
    auto objects = makeObjects(header->hPrinter, header->pszPrinterName, 1, kSheetFlags,
                               kDeviceSheet, info->pfnComPropSheet, info->hComPropSheet);
    PropertySheets& sheets = *objects->sheets;
    takeCallerHooks(info, sheets);
    // A device request brings no DEVMODE, so the settings are loaded into the sheets' own buffer,
    // the one `storeDefaultDevmode` later gives to the spooler.
    BYTE* devmode = required(sheets.deviceDevmode(), "DEVMODE");
    if (!sheets.load(nullptr, devmode, objects->context.get()) ||
        !sheets.createPages(1, info->hComPropSheet, info->pfnComPropSheet, objects->context.get()))
        return kFailed;
    return keepSheet(info, std::move(objects));
}

// The sheet's result is FALSE only when a page was reset and none applied; otherwise the
// settings are stored now unless a reset came after the apply. Pages that tell no reset (the
// option tree) stored what was applied; what they changed after it was cancelled.
LONG destroySheet(PPROPSHEETUI_INFO info) {
    auto* record = reinterpret_cast<PropSheetUserData_S*>(info->UserData);
    if (!record)
        return kFailed;
    std::unique_ptr<PropSheetUserData_S> objects(record);
    // Cleared at once, so that a second destroy request finds no record and fails instead of
    // freeing the objects twice.
    info->UserData = 0;
    bool released = true;
    if (objects->printer && objects->sheets && objects->translator) {
        PropertySheets& sheets = *objects->sheets;
        const bool applyOnly = sheets.storesOnApplyOnly();
        // For ordinary pages, closing with neither flag set gives TRUE and stores; a reset alone
        // gives FALSE; an apply followed by a reset gives TRUE, but `applyUnlessCancelled` then
        // stores nothing more. For pages that store on apply only, the result is TRUE just when
        // something was applied.
        const BOOL result = sheets.applied() || (!applyOnly && !sheets.cancelled()) ? TRUE : FALSE;
        if (result && !applyOnly)
            sheets.applyUnlessCancelled();
        info->Result = static_cast<ULONG_PTR>(result);
        // The result is given twice, in the request's record and through the callback.
        if (info->pfnComPropSheet)
            info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 0, result);
        // The pages were made over the model, so they go before it.
        sheets.releaseGui();
        released = sheets.releaseModel();
    }
    return released ? 1 : kFailed;
}

template <typename Init>
LONG answerRequest(PPROPSHEETUI_INFO info, Init init) {
    // `init` is the only part that differs between the two sheets. Both keep the same record type,
    // so one destroy serves them.
    switch (info->Reason) {
        case PROPSHEETUI_REASON_INIT:
            return init();
        case PROPSHEETUI_REASON_GET_INFO_HEADER:
        case PROPSHEETUI_REASON_SET_RESULT:
        case PROPSHEETUI_REASON_GET_ICON:
            return 1;
        case PROPSHEETUI_REASON_DESTROY:
            return destroySheet(info);
        default:
            return kFailed;
    }
}

// The cached objects serve the header only when they are its printer's: a re-pointed handle
// that still names the cached printer, or a handle of their own opened by the header's name.
bool cacheServes(ThreadCache& cache, PDOCUMENTPROPERTYHEADER header) {
    if (!cache.sheets || !cache.handle || !cache.translator)
        return false;
    // A handle opened by name cannot be re-pointed to the header's, so here the names alone
    // decide, and a header without a name is not served.
    if (cache.handle->ownsHandle())
        return header->pszPrinterName && cache.printerName == header->pszPrinterName;
    if (!header->hPrinter)
        return false;
    // Re-pointing comes first because the name must be asked through the header's handle: the same
    // name means the cached sheets belong to this printer.
    cache.handle->replaceHandle(header->hPrinter);
    return cache.printerName == cache.handle->getPrinterName();
}

LONG runDirect(PropertySheets& sheets, PDOCUMENTPROPERTYHEADER header, DriverContext* context) {
    // Stays 1 unless the mode asks for neither copy nor modify; `documentProperties` then writes
    // the DEVMODE size here.
    LONG result = 1;
    if (!sheets.documentProperties(header->pdmIn, header->pdmOut, &header->cbOut, header->fMode,
                                   &result, context))
        return kFailed;
    return result;
}

LONG directCall(PDOCUMENTPROPERTYHEADER header) {
    // A set of objects that fits the header is used again; otherwise a new set is made, used once
    // and then kept for the thread's next direct call.
    ThreadCache* cache = InterfaceModule::instance().threadCache(false);
    if (cache && cacheServes(*cache, header))
        return runDirect(*cache->sheets, header, cache->sheetsContext.get());
    auto objects = makeObjects(header->hPrinter, header->pszPrinterName, 0, kDirectFlags,
                               kDocumentSheet, nullptr, nullptr);
    const LONG result = runDirect(*objects->sheets, header, objects->context.get());
    cache = InterfaceModule::instance().threadCache(true);
    if (cache) {
        // The sheets are replaced first, so the old ones go while the context, printer and
        // translator they were used with still exist.
        cache->sheets = std::move(objects->sheets);
        cache->sheetsContext = std::move(objects->context);
        // Has to be read before the next line moves the printer out of `objects`.
        cache->printerName = objects->printer->getPrinterName();
        cache->handle = std::move(objects->printer);
        cache->translator = std::move(objects->translator);
    }
    return result;
}

LONG documentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
    // A sheet request carries its header in `lParamInit`; a direct call has no `info` and passes
    // the header as `lParam`.
    auto* header = required(reinterpret_cast<PDOCUMENTPROPERTYHEADER>(
                                info ? static_cast<LPARAM>(info->lParamInit) : lParam),
                            "DOCUMENTPROPERTYHEADER");
    // A size query is answered without opening the printer.
    if (header->fMode == 0) {
        header->cbOut = static_cast<DWORD>(kDevmodeSize);
        return kDevmodeSize;
    }
    CallMemo::Scope call;
    if (!info)
        return directCall(header);
    // Done for every sheet request, not only for the initialisation.
    if (ThreadCache* cache = InterfaceModule::instance().threadCache(false))
        cache->releaseDirectCall();
    return answerRequest(info, [&] { return initDocumentSheet(info, header); });
}

LONG devicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
    auto* header = required(reinterpret_cast<PDEVICEPROPERTYHEADER>(
                                info ? static_cast<LPARAM>(info->lParamInit) : lParam),
                            "DEVICEPROPERTYHEADER");
    // The device sheet has no direct form, so a call without `info` fails.
    if (!info)
        return kFailed;
    CallMemo::Scope call;
    return answerRequest(info, [&] { return initDeviceSheet(info, header); });
}

}  // namespace

QIVS_EXPORT LONG DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
    // No exception may cross into the calling library; each becomes the failure code.
    try {
        return documentPropertySheets(info, lParam);
    } catch (...) {
        return kFailed;
    }
}

QIVS_EXPORT LONG DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
    try {
        return devicePropertySheets(info, lParam);
    } catch (...) {
        return kFailed;
    }
}
