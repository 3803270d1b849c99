// Making and destroying the edit-module object: its private heap, configuration, options block
// (option file and the edit module's own fields), job-language reader, job settings and the
// post-processor instance.
#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <windows.h>

#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RegistryAccess.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_conf.h"
#include "driver/gr/mono/qivs/post/editmodule/postlogset.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "driver/gr/mono/qivs/post/postprocessor/zozezo.h"
#include "driver/gr/mono/qivs/post/qijllib/readqijl.h"

namespace {

constexpr char kOptionFileName[] = "qivsopt.pjl";
// Only the starting size; edit_enable passes a maximum of 0, which lets the heap grow.
constexpr size_t kHeapInitialSize = 1024;

// PJL_ParseStart can hand back null or an all-ones pointer, and neither may reach PJL_ParseEnd.
bool isReader(const PJLPARSER* parser) {
    return parser != nullptr && parser != reinterpret_cast<PJLPARSER*>(~static_cast<uintptr_t>(0));
}

bool fileExists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// The printer's PDL value in common_scope: 1 for "QIVS", 2 for "ZUPL", else 0 with a warning.
DWORD readPdlKind(EDITMODULE* em) {
    std::wstring pdl;
    bool read = false;
    // Any exception from the handle or registry wrappers counts as a missing value, so it cannot
    // escape through edit_enable. The handle is declared before the registry object that borrows
    // it and is therefore destroyed after it.
    try {
        std::unique_ptr<PrinterHandle> handle(PrinterHandle::createFromHandle(em->printer));
        if (handle) {
            RegistryAccess registry(handle.get(),
                                    static_cast<CriticalSectionLock*>(edit_module_lock()),
                                    L"PrinterDriverData");
            read = registry.getString(L"PDL", pdl, L"common_scope");
        }
    } catch (...) {
        read = false;
    }
    if (read && pdl == L"QIVS") {
        return EDT_PDL_QIVS;
    }
    if (read && pdl == L"ZUPL") {
        return EDT_PDL_ZUPL;
    }
    // Needs em->options, or edit_errlog would record a null error instead of this warning;
    // buildObject sets it before calling here.
    edit_errlog(em, EDT_LOG_WARNING, "no PDL data");
    return EDT_PDL_NONE;
}

// The post-processor's part of the options block.
void completeOptions(EDITMODULE* em) {
    // Has to run after the option file and the configuration are read and before ZOZEzoEnable,
    // which is given this block.
    OPTIONDATA& post = em->options->post;
    post.memory_percentage = static_cast<WORD>(em->options->option.PHYSMEMRATIO);
    post.write_proc = em->conf->writeProc;
    post.form_support = em->options->option.NOFORMJIMON;
    post.module_instance = edit_module_handle();
    post.module_context = edit_module_lock();
}

// Frees what a failed or finished object holds outside its heap, then the heap with the rest.
void releaseObject(EDITMODULE* em) {
    // The post-processor goes first, while the options and settings it was given still exist. Each
    // part is checked, because buildObject can stop at any step and leaves the rest zero.
    if (em->post != nullptr && em->post != DRIVERCTX_INVALID) {
        ZOZEzoDisable(em->post);
    }
    if (isReader(em->parser)) {
        PJL_ParseEnd(em->parser);
    }
    if (em->conf != nullptr && em->conf->library != nullptr) {
        FreeLibrary(em->conf->library);
    }
    // The object lies inside its own heap, so the handle is copied out and the tag cleared before
    // the heap goes; em must not be touched after that.
    HANDLE heap = em->heap;
    em->tag = 0;
    HeapDestroy(heap);
}

// Steps 3 to 12 of the start-up on a tagged object in its heap.
bool buildObject(EDITMODULE* em, HANDLE printer, DWORD mode) {
    // A failed step just returns false. Whatever has been made is already stored in em or lies in
    // its heap, and edit_enable calls releaseObject to clean up.
    em->conf = static_cast<EDTCONF*>(edit_alloc(em, sizeof(EDTCONF)));
    if (em->conf == nullptr) {
        POSTLOG_Exception("edit_enable", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return false;
    }
    em->conf->bindMode = mode;
    if (edt_conf_sysinit(em->conf) != 1) {
        POSTLOG_Exception("edit_enable", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return false;
    }
    auto* options = static_cast<EDTOPTION*>(edit_alloc(em, sizeof(EDTOPTION)));
    if (options == nullptr) {
        POSTLOG_Exception("edit_enable", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return false;
    }
    em->parser = PJL_ParseStart(edit_module_handle());
    if (!isReader(em->parser)) {
        // Turns the all-ones failure value into a plain null, so later code sees no reader.
        em->parser = nullptr;
        POSTLOG_Exception("edit_enable", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return false;
    }
    char optionPath[MAX_PATH];
    const int n =
        snprintf(optionPath, sizeof optionPath, "%s\\%s", em->conf->sysTempDir, kOptionFileName);
    // A folder too long for the name leaves the defaults.
    edit_set_option(em->parser, options,
                    n > 0 && static_cast<size_t>(n) < sizeof optionPath ? optionPath : "");
    // Both are set before edt_conf_init, which receives the whole object, and before readPdlKind,
    // which uses the printer handle and may log.
    em->options = options;
    em->printer = printer;
    if (edt_conf_init(em, em->conf) != 1) {
        POSTLOG_Exception("edit_enable", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return false;
    }
    em->global = static_cast<GLOBALQIJL*>(edit_alloc(em, sizeof(GLOBALQIJL)));
    if (em->global == nullptr) {
        POSTLOG_Exception("edit_enable", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return false;
    }
    completeOptions(em);
    options->pdlKind = readPdlKind(em);
    DRIVERCTX* post = ZOZEzoEnable(printer, &options->post, em->global);
    // Both failure values are caught before em->post is set, so a non-null post in a finished
    // object is a usable instance.
    if (post == nullptr || post == DRIVERCTX_INVALID) {
        POSTLOG_Exception("edit_enable", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return false;
    }
    em->post = post;
    return true;
}

}  // namespace

// Reads the tag through the pointer, so any value other than null or all ones must point to
// readable memory.
bool edit_is_valid(const EDITMODULE* em) {
    return em != nullptr && em != EDITMODULE_INVALID && em->tag == EDITMODULE_TAG;
}

// Zeroed memory is relied on: new records start with null pointers and zero counters, which the
// release code treats as nothing to free. Returns null when the heap cannot supply the block.
void* edit_alloc(EDITMODULE* em, size_t size) {
    return HeapAlloc(em->heap, HEAP_ZERO_MEMORY, size);
}

void edit_free(EDITMODULE* em, void* block) {
    if (block != nullptr) {
        HeapFree(em->heap, 0, block);
    }
}

// Reports failure as EDITMODULE_INVALID, not as null, so callers must compare with that value or
// use edit_is_valid.
EDITMODULE* edit_enable(HANDLE printer, DWORD mode) {
    if (printer == nullptr) {
        POSTLOG_Exception("edit_enable", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return EDITMODULE_INVALID;
    }
    HANDLE heap = HeapCreate(0, kHeapInitialSize, 0);
    if (heap == nullptr) {
        POSTLOG_Exception("edit_enable", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return EDITMODULE_INVALID;
    }
    auto* em = static_cast<EDITMODULE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(EDITMODULE)));
    if (em == nullptr) {
        POSTLOG_Exception("edit_enable", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        // With no object yet, releaseObject cannot be used and the bare heap is destroyed here.
        HeapDestroy(heap);
        return EDITMODULE_INVALID;
    }
    // Tagged before the build, because the functions called during it receive em.
    em->tag = EDITMODULE_TAG;
    em->heap = heap;
    if (!buildObject(em, printer, mode)) {
        releaseObject(em);
        return EDITMODULE_INVALID;
    }
    return em;
}

BOOL edit_disable(EDITMODULE* em) {
    if (!edit_is_valid(em) || em->post == nullptr) {
        POSTLOG_Exception("edit_disable", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    // Destroying the heap would free only memory. Ending the job first also finishes its output
    // and deletes the files of its pages and job parts. The result is ignored, since the object
    // goes in any case.
    edit_job_end(em);
    releaseObject(em);
    return TRUE;
}

void edit_set_option(PJLPARSER* parser, EDTOPTION* options, const char* path) {
    // Starts as -1 so that an option file that exists but cannot be opened also falls back to the
    // defaults, which are read by passing a null file.
    int read = -1;
    if (fileExists(path)) {
        VSTOR* file = VSTOR_CreateFile(path);
        if (file != nullptr) {
            read = PJL_ReadOptionIQIJL(parser, file, &options->option);
        }
        if (read != 0) {
            read = PJL_ReadOptionIQIJL(parser, nullptr, &options->option);
            if (read != 0) {
                POSTLOG_Exception("edit_set_option", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
            }
        }
        if (file != nullptr) {
            // The option file belongs to the administrator: closing must not delete it.
            VSTOR_DetachFile(file);
            VSTOR_DeleteObj(file);
        }
    } else {
        read = PJL_ReadOptionIQIJL(parser, nullptr, &options->option);
    }
    // The time-log switch does not come from the option file: whatever was read is overwritten,
    // and the debug-log settings supply it only if the options were read successfully.
    options->option.logSwitch = 0;
    if (read == 0) {
        DWORD timeSwitch = 0;
        POSTLOG_ReadSettings(nullptr, &timeSwitch, nullptr);
        options->option.logSwitch = static_cast<LONG>(timeSwitch);
    }
}

void edit_errlog(EDITMODULE* em, int kind, const char* format, ...) {
    if (em == nullptr || em->options == nullptr) {
        POSTLOG_Exception("edit_errlog", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return;
    }
    // The cheap filters come first, so a dropped message is never formatted.
    if (kind == EDT_LOG_INFO || kind == EDT_LOG_TRACE) {
        return;
    }
    if (kind == EDT_LOG_TIME && em->options->option.logSwitch == 0) {
        return;
    }
    if (!POSTLOG_IsOn(POSTLOG_FLAG_ERROR)) {
        return;
    }
    constexpr size_t kLineSize = 260;
    char line[kLineSize];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 259 characters plus the terminator.
    vsnprintf(line, kLineSize, format, args);
    va_end(args);
    const char* mark = kind == EDT_LOG_WARNING ? "[Warning] "
                       : kind == EDT_LOG_ERROR ? "[Error] "
                                               : "";
    const size_t length = strlen(line);
    // The mark is added only if it fits whole: the 8 characters of "[Error] " still fit after 251
    // characters of text, but after 252 they are left out.
    if (length + strlen(mark) < kLineSize) {
        strcat(line, mark);
    }
    POSTLOG_Write(line, "edit_errlog", __FILE__, __LINE__);
}
