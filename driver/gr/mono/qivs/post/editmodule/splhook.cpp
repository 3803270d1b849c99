// The spool hooks and the plug-in table over the edit-module object. A handle owns one object for
// one document: the start call makes it and starts the job, the end or abort destroys it and
// leaves the handle empty (EDITMODULE_INVALID), and the close frees the handle.
#include "driver/gr/mono/qivs/post/editmodule/splhook.h"

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/postlogset.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

// Failure lines carry the entry's own name, not the helper's.
#define SPL_EXCEPTION(name, reason) POSTLOG_Exception((name), __FILE__, __LINE__, (reason))

// Used where a client's work begins, at a document start and when the plug-in table is fetched.
// The other entries call traceEntry, which works with the flags set here.
void spl_enter(const char* name) {
    DWORD flags = 0;
    char path[POSTLOG_PATH_SIZE] = {};
    // The time switch is not asked for. When the key or its master switch is missing, flags stay 0
    // and the path empty, and both are still applied, so logging turned off in the registry stops
    // at the next document.
    POSTLOG_ReadSettings(&flags, nullptr, path);
    POSTLOG_SetFlags(flags);
    POSTLOG_SetFilePath(path);
    if (POSTLOG_IsOn(POSTLOG_FLAG_TRACE)) {
        POSTLOG_Write("Entered.", name, __FILE__, __LINE__);
    }
}

namespace {

void traceEntry(const char* name) {
    if (POSTLOG_IsOn(POSTLOG_FLAG_TRACE)) {
        POSTLOG_Write("Entered.", name, __FILE__, __LINE__);
    }
}

// Two values mean "no object": null and EDITMODULE_INVALID, which the end and abort calls leave
// behind. Test this before following handle->em.
bool holdsObject(const SPLHANDLE* handle) {
    return handle->em != nullptr && handle->em != EDITMODULE_INVALID;
}

EDITMODULE* enableFor(HANDLE printer, DWORD mode) {
    return edit_enable(printer, mode);
}

}  // namespace

// Builds the handle, then the edit-module object, then starts the job; each failure undoes what
// was made before it and returns null. The name is the exported entry's, so log lines show which
// one was called.
SPLHANDLE* spl_start_doc(HANDLE printer, DWORD jobId, DWORD mode, const char* name) {
    spl_enter(name);
    if (printer == nullptr) {
        SPL_EXCEPTION(name, POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    auto* handle =
        static_cast<SPLHANDLE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(SPLHANDLE)));
    if (handle == nullptr) {
        SPL_EXCEPTION(name, POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    handle->signature = SPLHANDLE_SIGNATURE;
    handle->printer = printer;
    handle->jobId = jobId;
    handle->state = SPL_STATE_CREATED;
    handle->em = EDITMODULE_INVALID;
    EDITMODULE* em = enableFor(printer, mode);
    if (em == EDITMODULE_INVALID || em == nullptr) {
        // The logged reason depends on the binding mode, so the two start entries can be told
        // apart by it as well.
        SPL_EXCEPTION(name,
                      mode == EDT_BIND_SPOOLSS ? POSTLOG_FALSE_EXCEPTION : POSTLOG_TRUE_EXCEPTION);
        HeapFree(GetProcessHeap(), 0, handle);
        return nullptr;
    }
    handle->em = em;
    if (!edit_job_start(em, jobId)) {
        SPL_EXCEPTION(name, POSTLOG_FALSE_EXCEPTION);
        // The object goes before the handle that owns it, as no caller will ever see either one.
        edit_disable(em);
        HeapFree(GetProcessHeap(), 0, handle);
        return nullptr;
    }
    return handle;
}

// All or nothing: written is 0 from the outset and becomes count only when the edit module took
// the whole piece. A piece taken in part is reported as a failure with 0 written.
BOOL spl_write_printer(SPLHANDLE* handle, const void* buffer, DWORD count, DWORD* written) {
    traceEntry("DrvSplWritePrinter");
    if (written != nullptr) {
        *written = 0;
    }
    if (handle == nullptr) {
        SPL_EXCEPTION("DrvSplWritePrinter", POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    // Counted before the checks, so refused writes are included.
    ++handle->writes;
    if (!holdsObject(handle)) {
        SPL_EXCEPTION("DrvSplWritePrinter", POSTLOG_TRUE_EXCEPTION);
        return FALSE;
    }
    // An empty piece is refused by the edit module with 0, which equals the count: the job
    // goes on.
    if (edit_write(handle->em, static_cast<const BYTE*>(buffer), count) != count) {
        SPL_EXCEPTION("DrvSplWritePrinter", POSTLOG_TRUE_EXCEPTION);
        return FALSE;
    }
    if (written != nullptr) {
        *written = count;
    }
    return TRUE;
}

// Only counts: nothing is passed to the edit module, which gets its page starts from the data
// stream. It succeeds even after the document has ended.
BOOL spl_start_page(SPLHANDLE* handle) {
    traceEntry("DrvSplStartPage");
    if (handle == nullptr) {
        SPL_EXCEPTION("DrvSplStartPage", POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    ++handle->pageStarts;
    return TRUE;
}

BOOL spl_end_page(SPLHANDLE* handle) {
    traceEntry("DrvSplEndPage");
    if (handle == nullptr) {
        SPL_EXCEPTION("DrvSplEndPage", POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    ++handle->pageEnds;
    // The page of a document whose stream failed does not print.
    if (holdsObject(handle) && handle->em->status < 0) {
        SPL_EXCEPTION("DrvSplEndPage", POSTLOG_TRUE_EXCEPTION);
        return FALSE;
    }
    return TRUE;
}

// Ends the job and destroys the object. A second call, or one after an abort, finds no object,
// does nothing more than set the flag, and returns TRUE.
BOOL spl_end_doc(SPLHANDLE* handle) {
    traceEntry("DrvSplEndDoc");
    if (handle == nullptr) {
        SPL_EXCEPTION("DrvSplEndDoc", POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    BOOL ok = TRUE;
    if (holdsObject(handle)) {
        ok = edit_job_end(handle->em);
        if (!ok) {
            SPL_EXCEPTION("DrvSplEndDoc", POSTLOG_FALSE_EXCEPTION);
        }
        // Done whether or not the job ended well; the result was saved in ok beforehand.
        edit_disable(handle->em);
        handle->em = EDITMODULE_INVALID;
    }
    // Flags add up: a created handle (1) becomes 3 when ended, and 7 if it is then aborted too.
    handle->state |= SPL_STATE_ENDED;
    return ok;
}

// The counterpart of spl_end_doc that drops the job instead of finishing it. After a normal end it
// has no job left to abort and only marks the state.
BOOL spl_abort(SPLHANDLE* handle) {
    traceEntry("DrvSplAbort");
    if (handle == nullptr) {
        SPL_EXCEPTION("DrvSplAbort", POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    BOOL ok = TRUE;
    if (holdsObject(handle)) {
        ok = edit_job_abort(handle->em);
        if (!ok) {
            SPL_EXCEPTION("DrvSplAbort", POSTLOG_FALSE_EXCEPTION);
        }
        edit_disable(handle->em);
        handle->em = EDITMODULE_INVALID;
    }
    handle->state |= SPL_STATE_ABORTED;
    return ok;
}

// Frees the handle block alone. The object it owns is destroyed by spl_end_doc or spl_abort, so
// one of them has to come first.
BOOL spl_close(SPLHANDLE* handle) {
    traceEntry("DrvSplClose");
    if (handle == nullptr) {
        SPL_EXCEPTION("DrvSplClose", POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    return HeapFree(GetProcessHeap(), 0, handle);
}

// The plug-in table.

BOOL iqivs_get_interface(DWORD version, IQIVSINTERFACE** table) {
    spl_enter("IQIVSGetInterface");
    if (table == nullptr) {
        SPL_EXCEPTION("IQIVSGetInterface", POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    *table = nullptr;
    // The version must match exactly; 255 and 257 are both refused, and the caller's pointer is
    // then already null.
    if (version != IQIVS_INTERFACE_VERSION) {
        SPL_EXCEPTION("IQIVSGetInterface", POSTLOG_TRUE_EXCEPTION);
        return FALSE;
    }
    auto* made = static_cast<IQIVSINTERFACE*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(IQIVSINTERFACE)));
    if (made == nullptr) {
        SPL_EXCEPTION("IQIVSGetInterface", POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    // The block came zeroed, so the reserved half of the version slot is 0.
    made->version = IQIVS_INTERFACE_VERSION;
    made->OpenPlugin = IQIVSOpenPlugin;
    made->ClosePlugin = IQIVSClosePlugin;
    made->StartDoc = IQIVSStartDoc;
    made->EndDoc = IQIVSEndDoc;
    made->StartPage = IQIVSStartPage;
    made->EndPage = IQIVSEndPage;
    made->WritePrinter = IQIVSWritePrinter;
    *table = made;
    return TRUE;
}

// Takes only a table made by iqivs_get_interface, as it is returned to the process heap it came
// from.
BOOL iqivs_dispose_interface(IQIVSINTERFACE* table) {
    traceEntry("IQIVSDisposeInterface");
    if (table == nullptr) {
        SPL_EXCEPTION("IQIVSDisposeInterface", POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    return HeapFree(GetProcessHeap(), 0, table);
}

// The new context is zeroed, so its handle is null until IQIVSStartDoc fills it; IQIVSClosePlugin
// relies on that to tell whether there is a handle to close.
BOOL IQIVSOpenPlugin(IQIVSCONTEXT** context) {
    traceEntry("IQIVSOpenPlugin");
    if (context == nullptr) {
        SPL_EXCEPTION("IQIVSOpenPlugin", POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    *context = nullptr;
    auto* made = static_cast<IQIVSCONTEXT*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(IQIVSCONTEXT)));
    if (made == nullptr) {
        SPL_EXCEPTION("IQIVSOpenPlugin", POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    *context = made;
    return TRUE;
}

BOOL IQIVSClosePlugin(IQIVSCONTEXT* context) {
    traceEntry("IQIVSClosePlugin");
    if (context == nullptr) {
        SPL_EXCEPTION("IQIVSClosePlugin", POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    if (context->handle != nullptr) {
        spl_close(context->handle);
    }
    HeapFree(GetProcessHeap(), 0, context);
    return TRUE;
}

BOOL IQIVSStartDoc(IQIVSCONTEXT* context, HANDLE printer, DWORD jobId) {
    traceEntry("IQIVSStartDoc");
    if (context == nullptr) {
        SPL_EXCEPTION("IQIVSStartDoc", POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    // Goes the same way as DrvSplStartDocEx, under that name in the log. A failed start therefore
    // leaves two lines: the reason from the helper and one from this entry.
    context->handle = spl_start_doc(printer, jobId, EDT_BIND_CLIENT, "DrvSplStartDocEx");
    if (context->handle == nullptr) {
        SPL_EXCEPTION("IQIVSStartDoc", POSTLOG_FALSE_EXCEPTION);
        return FALSE;
    }
    return TRUE;
}

BOOL IQIVSEndDoc(IQIVSCONTEXT* context) {
    traceEntry("IQIVSEndDoc");
    if (context == nullptr) {
        SPL_EXCEPTION("IQIVSEndDoc", POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    // The handle stays in the context after the end, and IQIVSClosePlugin frees it.
    spl_end_doc(context->handle);
    return TRUE;
}

BOOL IQIVSStartPage(IQIVSCONTEXT* context) {
    traceEntry("IQIVSStartPage");
    if (context == nullptr) {
        SPL_EXCEPTION("IQIVSStartPage", POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    // Before a document is started the handle is null; spl_start_page logs that and returns FALSE,
    // so it isn't tested here. The end-page and write entries rely on their helpers in the same
    // way.
    return spl_start_page(context->handle);
}

BOOL IQIVSEndPage(IQIVSCONTEXT* context) {
    traceEntry("IQIVSEndPage");
    if (context == nullptr) {
        SPL_EXCEPTION("IQIVSEndPage", POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    return spl_end_page(context->handle);
}

BOOL IQIVSWritePrinter(IQIVSCONTEXT* context, LPVOID buffer, DWORD count, LPDWORD written) {
    traceEntry("IQIVSWritePrinter");
    if (context == nullptr) {
        SPL_EXCEPTION("IQIVSWritePrinter", POSTLOG_NULL_EXCEPTION);
        // spl_write_printer, which normally clears the count, is not reached on this path, so it
        // is cleared here.
        if (written != nullptr) {
            *written = 0;
        }
        return FALSE;
    }
    return spl_write_printer(context->handle, buffer, count, written);
}
