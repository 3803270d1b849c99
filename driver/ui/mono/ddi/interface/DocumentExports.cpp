// The spooler's and applications' questions about a printer's documents: DEVMODE conversion,
// device capabilities, job attributes and the document events of a device context.
#include <winddiui.h>
#include <windows.h>

#include "common/foundation/CallMemo.h"
#include "common/foundation/DrvDevmode.h"
#include "driver/ui/mono/ddi/interface/ConvertDevmode.h"
#include "driver/ui/mono/ddi/interface/DeviceCapability.h"
#include "driver/ui/mono/ddi/interface/DocumentEvent.h"
#include "driver/ui/mono/ddi/interface/ExportFrame.h"
#include "driver/ui/mono/ddi/interface/QueryJobAttributes.h"

namespace {

// Each question below is one short call: the module settings, printer values and extension
// list its objects ask again and again are read once for it (CallMemo).

constexpr DWORD kConvertFlags = 14;
constexpr DWORD kCapabilityFlags = 12;
constexpr DWORD kJobAttributeFlags = 12;

// This question arrives with a printer name, so the frame opens the printer itself;
// deviceCapabilities and queryJobAttributes below are given a handle and wrap it instead.
BOOL convertDevMode(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG needed, DWORD mode) {
    // Declared first, so it is destroyed last: the memo still stands while the operation and the
    // frame are torn down. Keep it above the frame.
    CallMemo::Scope call;
    ExportFrame frame;
    frame.openPrinter(printerName, 0, false);
    frame.makeContext(kConvertFlags);
    frame.makeTranslator();
    auto operation = frame.makeOperation<ConvertDevmode>("ConvertDevmode");
    return operation->run(in, out, needed, mode, frame.context());
}

DWORD deviceCapabilities(HANDLE printer, WORD index, PVOID output, PDEVMODEW devmode) {
    CallMemo::Scope call;
    ExportFrame frame;
    frame.wrapPrinter(printer, 0);
    frame.makeContext(kCapabilityFlags);
    frame.makeTranslator();
    // The operation takes the frame's context, so the context must be made first and the frame
    // must outlive the operation; the declaration order gives both.
    auto operation =
        frame.makeOperation<DeviceCapability>("DeviceCapability", frame.context(), devmode);
    return operation->answer(index, output);
}

void queryJobAttributes(HANDLE printer, PDEVMODEW devmode, DWORD level, LPBYTE attributes) {
    CallMemo::Scope call;
    ExportFrame frame;
    frame.wrapPrinter(printer, 0);
    frame.makeContext(kJobAttributeFlags);
    InterfaceModule& module = frame.module();
    // A nothrow new yields null when memory runs out, and required is handed that null together
    // with the name of what was being made.
    std::unique_ptr<QueryJobAttributes> operation(required(
        new (std::nothrow)
            QueryJobAttributes(module.handle(), module.lock(), frame.printer(), frame.context()),
        "QueryJobAttributes"));
    operation->run(devmode, level, attributes);
}

// The raw spooler handle goes straight to dispatch and is not wrapped in the frame. The operation
// lives for this one event, while what must last from one event to the next sits in the
// process-wide state passed as the last argument.
int documentEvent(HANDLE printer, HDC hdc, int escape, ULONG inSize, PVOID in, ULONG outSize,
                  PVOID out) {
    CallMemo::Scope call;
    ExportFrame frame;
    frame.makeTranslator();
    InterfaceModule& module = frame.module();
    std::unique_ptr<DocumentEvent> operation(required(
        new (std::nothrow)
            DocumentEvent(module.handle(), module.lock(), frame.translator(), module.capsDB()),
        "DocumentEvent"));
    return operation->dispatch(printer, hdc, escape, inSize, in, outSize, out,
                               DocumentEvent::processState());
}

}  // namespace

QIVS_EXPORT BOOL DrvConvertDevMode(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG needed,
                                   DWORD mode) {
    // The size query is answered before the printer is opened.
    if (mode == CDM_DRIVER_DEFAULT && !out && needed) {
        *needed = static_cast<LONG>(kDrvDevmodeSize);
        // FALSE with this error code is the usual Windows answer to a size query. The mode must
        // equal CDM_DRIVER_DEFAULT exactly; with a further flag set, the call goes on to the full
        // conversion.
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // The caller is outside this module's C++ code, so no exception may leave an exported
    // function; here it becomes FALSE.
    try {
        return convertDevMode(printerName, in, out, needed, mode);
    } catch (...) {
        return FALSE;
    }
}

QIVS_EXPORT DWORD DrvDeviceCapabilities(HANDLE printer, PWSTR, WORD index, PVOID output,
                                        PDEVMODEW devmode) {
    try {
        return deviceCapabilities(printer, index, output, devmode);
    } catch (...) {
        // GDI_ERROR is all bits set, so it cannot be mistaken for a count or a size of 0.
        return GDI_ERROR;
    }
}

QIVS_EXPORT BOOL DrvQueryJobAttributes(HANDLE printer, PDEVMODEW devmode, DWORD level,
                                       LPBYTE attributes) {
    try {
        queryJobAttributes(printer, devmode, level, attributes);
    } catch (...) {
    }
    // TRUE is also the answer after an exception, so the caller gets no sign of failure from the
    // return value.
    return TRUE;
}

QIVS_EXPORT int DrvDocumentEvent(HANDLE printer, HDC hdc, int escape, ULONG inSize, PVOID in,
                                 ULONG outSize, PVOID out) {
    try {
        return documentEvent(printer, hdc, escape, inSize, in, outSize, out);
    } catch (...) {
    }
    // Reached only after an exception. A DOCUMENTEVENT_FAILURE from dispatch has already been
    // returned above, so an exception alone does not make the event fail.
    return DOCUMENTEVENT_SUCCESS;
}
