// The module's exports besides DllMain: the spool hooks, the edit-module functions and the
// plug-in interface. Each is a thin frame over the edit module's library.
#include <cstdint>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/splhook.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

// The callers of these exports hold the object as a plain integer, which is its address. Nothing
// is checked here; QIVSedGetDevice, which reads a field itself, calls edit_is_valid first.
EDITMODULE* objectOf(ULONG_PTR value) {
    return reinterpret_cast<EDITMODULE*>(value);
}

// The edit-module functions' "Entered." line; the spool hooks write their own.
void entered(const char* name) {
    // Tests the log flags as they stand. Unlike spl_enter, it does not read the registry settings
    // again.
    if (POSTLOG_IsOn(POSTLOG_FLAG_TRACE)) {
        POSTLOG_Write("Entered.", name, __FILE__, __LINE__);
    }
}

}  // namespace

extern "C" {

// Differs from DrvSplStartDocEx only in the binding mode and the name used for log lines. The
// result is a SPLHANDLE that the other DrvSpl calls cast back, or null on failure.
QIVS_EXPORT HANDLE WINAPI DrvSplStartDoc(HANDLE printer, DWORD jobId) {
    return spl_start_doc(printer, jobId, EDT_BIND_SPOOLSS, "DrvSplStartDoc");
}

QIVS_EXPORT HANDLE WINAPI DrvSplStartDocEx(HANDLE printer, DWORD jobId) {
    return spl_start_doc(printer, jobId, EDT_BIND_CLIENT, "DrvSplStartDocEx");
}

QIVS_EXPORT BOOL WINAPI DrvSplWritePrinter(HANDLE handle, LPVOID buffer, DWORD count,
                                           LPDWORD written) {
    return spl_write_printer(static_cast<SPLHANDLE*>(handle), buffer, count, written);
}

QIVS_EXPORT BOOL WINAPI DrvSplStartPage(HANDLE handle) {
    return spl_start_page(static_cast<SPLHANDLE*>(handle));
}

QIVS_EXPORT BOOL WINAPI DrvSplEndPage(HANDLE handle) {
    return spl_end_page(static_cast<SPLHANDLE*>(handle));
}

QIVS_EXPORT BOOL WINAPI DrvSplEndDoc(HANDLE handle) {
    return spl_end_doc(static_cast<SPLHANDLE*>(handle));
}

QIVS_EXPORT BOOL WINAPI DrvSplAbort(HANDLE handle) {
    return spl_abort(static_cast<SPLHANDLE*>(handle));
}

// Frees the handle block, so this has to be the last call made with the handle.
QIVS_EXPORT BOOL WINAPI DrvSplClose(HANDLE handle) {
    return spl_close(static_cast<SPLHANDLE*>(handle));
}

// The returned integer is what the other QIVSed functions take as their object; whatever
// edit_enable gives on failure is passed through in the same form.
QIVS_EXPORT ULONG_PTR WINAPI QIVSedEnable(HANDLE printer) {
    entered("QIVSedEnable");
    return reinterpret_cast<ULONG_PTR>(edit_enable(printer, EDT_BIND_CLIENT));
}

QIVS_EXPORT BOOL WINAPI QIVSedDisable(ULONG_PTR object) {
    entered("QIVSedDisable");
    return edit_disable(objectOf(object));
}

QIVS_EXPORT HANDLE WINAPI QIVSedGetDevice(ULONG_PTR object) {
    entered("QIVSedGetDevice");
    EDITMODULE* em = objectOf(object);
    if (!edit_is_valid(em)) {
        // All bits set, the value of INVALID_HANDLE_VALUE, marks an object that is not valid.
        return reinterpret_cast<HANDLE>(~static_cast<uintptr_t>(0));
    }
    return em->printer;
}

QIVS_EXPORT BOOL WINAPI QIVSedJobStart(ULONG_PTR object, DWORD jobId) {
    entered("QIVSedJobStart");
    return edit_job_start(objectOf(object), jobId);
}

QIVS_EXPORT BOOL WINAPI QIVSedJobEnd(ULONG_PTR object) {
    entered("QIVSedJobEnd");
    return edit_job_end(objectOf(object));
}

// Returns a byte count, not a BOOL; spl_write_printer treats a result other than the count it
// passed as a failure.
QIVS_EXPORT DWORD WINAPI QIVSedWrite(ULONG_PTR object, LPVOID data, DWORD count) {
    entered("QIVSedWrite");
    return edit_write(objectOf(object), static_cast<const BYTE*>(data), count);
}

QIVS_EXPORT BOOL WINAPI QIVSedAbort(ULONG_PTR object) {
    entered("QIVSedAbort");
    return edit_job_abort(objectOf(object));
}

// A table obtained here is heap memory and goes back through IQIVSDisposeInterface.
QIVS_EXPORT BOOL WINAPI IQIVSGetInterface(DWORD version, IQIVSINTERFACE** table) {
    return iqivs_get_interface(version, table);
}

QIVS_EXPORT BOOL WINAPI IQIVSDisposeInterface(IQIVSINTERFACE* table) {
    return iqivs_dispose_interface(table);
}

}  // extern "C"
