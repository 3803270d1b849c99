// Merge and form files: the header written at their start, and the form overlay read back
// from a form file. A form file is outside input: it is read through one bounded view, every
// length is checked against what remains, and the file itself is never changed or removed.
#include "driver/gr/mono/qivs/post/editmodule/edt_merge.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/foundation/StringUtil.h"
#include "common/foundation/Utf16.h"
#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_job.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_optimize.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_page.h"
#include "driver/gr/mono/qivs/post/editmodule/iobj.h"
#include "driver/gr/mono/qivs/post/editmodule/iobj_state.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "driver/gr/mono/qivs/post/qijllib/readqijl.h"

namespace {

// 127 units take 254 bytes of the 256-byte field, so the last two bytes stay zero as the
// terminating NUL.
constexpr size_t kJobNameUnits = 127;
constexpr DWORD kCopyPiece = 40960;
constexpr BYTE kFormOptimizeMode = 15;
constexpr char kTagError[] = "formdata tagID error.";

// Copies text into a zeroed field of `size` bytes; false when it does not fit with its NUL.
bool putText(BYTE* field, size_t size, const char* text) {
    // strnlen looks at no more than `size` bytes, and a result equal to `size` means there is no
    // room for the NUL. A 32-byte field thus takes at most 31 characters. The NUL itself is not
    // written: it is the zero already in the field.
    const size_t n = strnlen(text, size);
    if (n >= size) {
        return false;
    }
    std::memcpy(field, text, n);
    return true;
}

// A job name that is too long is cut, not refused, unlike the texts that go through putText. The
// caller must have zeroed the field, since only the units themselves are written.
void putJobName(BYTE* field, const char* jobName) {
    std::u16string units = Utf16::fromWide(StringUtil::ansiToWide(jobName));
    if (units.size() > kJobNameUnits) {
        units.resize(kJobNameUnits);
        // Cutting at 127 units can leave the first half of a pair at the end; dropping it leaves
        // 126 whole units.
        if (units.back() >= 0xD800 && units.back() <= 0xDBFF) {
            units.pop_back();  // no half of a surrogate pair
        }
    }
    // The bytes are stored low half first, so the field is UTF-16LE whatever the host's byte order
    // or the field's alignment.
    for (size_t i = 0; i < units.size(); ++i) {
        field[2 * i] = static_cast<BYTE>(units[i]);
        field[2 * i + 1] = static_cast<BYTE>(units[i] >> 8);
    }
}

// Windows takes a device name as the device even with an extension or trailing spaces, so only the
// part before the first dot is compared, without those spaces and in upper case. "nul .dat" gives
// "NUL" and is a device.
bool isDeviceName(const std::string& component) {
    std::string stem = component.substr(0, component.find('.'));
    while (!stem.empty() && stem.back() == ' ') {
        stem.pop_back();
    }
    std::transform(stem.begin(), stem.end(), stem.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" ||
        stem == "CONOUT$") {
        return true;
    }
    // Exactly four characters with a digit from 1 to 9: "com1.log" is a device name, while "COM0"
    // and "COM10" are ordinary names.
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}

// The form file is kept whatever happens: detached before its storage is closed.
void closeFormFile(VSTOR*& file) {
    if (file != nullptr) {
        VSTOR_DetachFile(file);
        VSTOR_DeleteObj(file);
        file = nullptr;
    }
}

// Clearing the caller's pointer makes a second call do nothing.
void closeStorage(VSTOR*& storage) {
    if (storage != nullptr) {
        VSTOR_DeleteObj(storage);
        storage = nullptr;
    }
}

// Each byte is widened to DWORD before its shift, so a top byte of 0x80 or more does not shift
// into the sign of an int. Reading byte by byte also allows any alignment: 78 56 34 12 gives
// 0x12345678.
DWORD le32(const BYTE* at) {
    return static_cast<DWORD>(at[0]) | static_cast<DWORD>(at[1]) << 8 |
           static_cast<DWORD>(at[2]) << 16 | static_cast<DWORD>(at[3]) << 24;
}

// The reading of one form file: its view, the form data being filled, and the optimiser's
// settings of the job's page to restore once the form's page start changed them.
struct FormReader {
    EDITMODULE* em;
    EDTFORMDATA* form;
    VSTOR* file = nullptr;
    BYTE* view = nullptr;
    DWORD size = 0;
    // Once openView has succeeded, `at` never exceeds `size`, so `size - at` is the number of
    // bytes left and cannot wrap.
    DWORD at = 0;
    // Set while storeMode and storeData hold the job's own values; restoreOptimizer does nothing
    // without it.
    bool optimizerChanged = false;
    LONG storeMode = 0;
    LONG storeData = 0;

    // The view is unmapped while its file is still open. The destructor does not touch `form`,
    // which failFormData may already have freed by then.
    ~FormReader() {
        if (view != nullptr) {
            VSTOR_UnmapView(file, view);
        }
        closeFormFile(file);
    }
};

bool openView(FormReader& r, const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;  // never made here: the storage would create a missing file
    }
    r.file = VSTOR_CreateFile(path);
    if (r.file == nullptr) {
        return false;
    }
    r.size = VSTOR_GetDataSize(r.file);
    // A file shorter than its header is refused here, which also establishes that `at` starts
    // within `size`. The early returns leave the file to the reader's destructor.
    if (r.size < EDT_FILE_HEADER_SIZE) {
        return false;
    }
    r.view = static_cast<BYTE*>(VSTOR_MapView(r.file));
    r.at = EDT_FILE_HEADER_SIZE;
    return r.view != nullptr;
}

bool makeFormStorages(EDITMODULE* em, EDTFORMDATA* form) {
    char name[MAX_PATH];
    if (!edt_job_set_form_icdc_file_name(em, 0, name)) {
        return false;
    }
    form->pageData = VSTOR_CreateFile(name);
    form->pageText = VSTOR_CreateMemory(0, 1);
    // The page data file may hold bytes from earlier use, so it is emptied before anything is
    // written. When a step fails, whatever was created stays in `form` for dropFormData to close.
    return form->pageData != nullptr && VSTOR_ClearData(form->pageData) &&
           form->pageText != nullptr;
}

void restoreOptimizer(FormReader& r) {
    if (!r.optimizerChanged) {
        return;
    }
    // Cleared first, so that the failure path can call this again after a page end without
    // restoring twice.
    r.optimizerChanged = false;
    EDITMODULE* em = r.em;
    if (em->currPage != nullptr && em->currPage->settings != nullptr &&
        !edt_iobj_setup_optimizer(em, em->currPage->settings)) {
        POSTLOG_Exception("edt_iobj_read_formdata", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
    }
    // Put back after the set-up, so the saved values stand whatever the set-up did to them, and
    // also when it failed.
    em->storeMode = r.storeMode;
    em->storeData = r.storeData;
}

// Copies a body in pieces of at most 40960 bytes.
template <typename Sink>
bool copyInPieces(const BYTE* body, DWORD length, Sink sink) {
    // A body of 100000 bytes goes out as 40960, 40960 and 18080. An empty body succeeds without
    // calling the sink. When a piece fails, the pieces before it remain written.
    for (DWORD done = 0; done < length;) {
        const DWORD n = std::min(kCopyPiece, length - done);
        if (!sink(body + done, n)) {
            return false;
        }
        done += n;
    }
    return true;
}

// One item of the form file; true when reading goes on, with `ended` set at the page end.
bool readItem(FormReader& r, bool* ended) {
    if (r.size - r.at < IOBJ_HEADER_SIZE) {
        return false;  // the file ends before the form's page end
    }
    const BYTE type = r.view[r.at];
    const DWORD length = le32(r.view + r.at + 4);
    r.at += IOBJ_HEADER_SIZE;
    // Compared with what remains rather than by adding to `at`: a length such as 0xFFFFFFFF would
    // wrap the sum and pass.
    if (length > r.size - r.at) {
        return false;
    }
    const BYTE* body = r.view + r.at;
    // The position moves past the body before the item is handled, so the next item is found from
    // the length alone, whatever the handler does with the body.
    r.at += length;
    switch (type) {
        case IOBJ_PAGE_START:
            // Only the first page start saves the values. A second one would otherwise save the
            // storeData that the first had already set to 1, and the job's own value would be
            // lost.
            if (!r.optimizerChanged) {
                r.storeMode = r.em->storeMode;
                r.storeData = r.em->storeData;
                r.optimizerChanged = true;
            }
            return edt_iobj_read_formdata_iobjstartpage(r.em, r.form) == TRUE;
        case IOBJ_PAGE_END:
            // The form's page needs its settings before it can be printed with the job's pages.
            if (r.form->settings == nullptr) {
                return false;
            }
            restoreOptimizer(r);
            *ended = true;
            return true;
        case IOBJ_JOB_TEXT:
            // The form's job text is skipped, so it does not alter the settings of the job being
            // printed.
            return true;
        case IOBJ_PAGE_TEXT:
            return edt_iobj_read_formdata_iobjpageiqijl(r.em, r.form, body, length) == TRUE;
        case IOBJ_DRAWING_DATA:
            // Drawing data go through the optimiser set up by the form's page start.
            return r.form->settings != nullptr &&
                   edt_iobj_read_formdata_iobjicdc(r.em, r.form, body, length) == TRUE;
        default:
            POSTLOG_Exception("edt_iobj_read_formdata", __FILE__, __LINE__, kTagError);
            return false;
    }
}

// Frees the storages and settings before the structure that holds their pointers, then clears
// em->formData so that a later call finds nothing to free.
void dropFormData(EDITMODULE* em) {
    EDTFORMDATA* form = em->formData;
    if (form == nullptr) {
        return;
    }
    closeStorage(form->pageText);
    closeStorage(form->pageData);
    edit_free(em, form->settings);
    edit_free(em, form);
    em->formData = nullptr;
}

// The single way out for failures of the whole read. `reader` is null when the failure comes
// before a reader exists; the optimiser cannot have been changed by then.
BOOL failFormData(EDITMODULE* em, FormReader* reader, const char* reason) {
    POSTLOG_Exception("edt_iobj_read_formdata", __FILE__, __LINE__, reason);
    edit_errlog(em, EDT_LOG_ERROR, "edt_iobj_read_formdata\r\n");
    if (reader != nullptr) {
        restoreOptimizer(*reader);
    }
    if (em->global != nullptr) {
        em->global->FORMOVERLAY = QIJL_OFF;
    }
    dropFormData(em);
    return FALSE;
}

}  // namespace

BOOL edt_iobj_set_mergeheader(EDITMODULE* em, BYTE* header, const char* signature,
                              const char* iqijlVersion, const char* icdcVersion,
                              const char* driverName, GLOBALQIJL* global, const char* jobName) {
    if (em == nullptr || header == nullptr || signature == nullptr || iqijlVersion == nullptr ||
        icdcVersion == nullptr || driverName == nullptr || global == nullptr ||
        jobName == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    // Zeroing all 456 bytes first supplies the NUL and padding of every field, as well as the two
    // zero numbers at the end.
    std::memset(header, 0, EDT_FILE_HEADER_SIZE);
    // The sizes must match the header's offsets: 32, 16, 16, 64 and 64 bytes end at 192, where the
    // job name begins. A text that does not fit stops the filling, so after FALSE the header may
    // be partly written.
    if (!putText(header + EDT_HEADER_SIGNATURE, 32, signature) ||
        !putText(header + EDT_HEADER_IQIJLVER, 16, iqijlVersion) ||
        !putText(header + EDT_HEADER_ICDCVER, 16, icdcVersion) ||
        !putText(header + EDT_HEADER_DRIVERNAME, 64, driverName) ||
        !putText(header + EDT_HEADER_MACHINEID, 64, global->MACHINEID)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return FALSE;
    }
    putJobName(header + EDT_HEADER_JOBNAME, jobName);
    return TRUE;
}

BOOL edt_iobj_read_formdata_iobjstartpage(EDITMODULE* em, EDTFORMDATA* form) {
    if (em == nullptr || form == nullptr || em->global == nullptr || em->currJob == nullptr ||
        em->currJob->settings == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    // A repeated page start replaces the settings of the one before.
    edit_free(em, form->settings);
    form->settings = static_cast<PAGEQIJL*>(edit_alloc(em, sizeof(PAGEQIJL)));
    if (form->settings == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    PAGEQIJL* page = form->settings;
    // The settings are parsed from the page text gathered so far, so the form's page text items
    // have to come before its page start in the file.
    if (PJL_ReadPageIQIJL(em->parser, form->pageText, nullptr, page) != 0) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return FALSE;
    }
    page->formPage = 1;
    // Set after the parse, so the job's form offsets replace any that the form's own text gave.
    page->xOffset = em->global->FORMXOFFSET;
    page->yOffset = em->global->FORMYOFFSET;
    OPTIMIZESETUP setup;
    edt_iobj_fill_optimize_setup(em, page, &setup);
    setup.mode = kFormOptimizeMode;
    setup.store = 1;
    // This changes the module's own state, not just the set-up; readItem has saved the old value
    // before the call.
    em->storeData = 1;
    if (!optimizeWriteInit(em, &setup)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return FALSE;
    }
    return TRUE;
}

BOOL edt_iobj_read_formdata_iobjpageiqijl(EDITMODULE* em, EDTFORMDATA* form, const BYTE* body,
                                          DWORD length) {
    if (em == nullptr || form == nullptr || form->pageText == nullptr ||
        (body == nullptr && length != 0)) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    // Page text is appended, so text split over several items ends up joined in file order.
    const bool copied = copyInPieces(body, length, [&](const BYTE* piece, DWORD n) {
        return VSTOR_Write(form->pageText, piece, n) != 0;
    });
    if (!copied) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    }
    return copied ? TRUE : FALSE;
}

BOOL edt_iobj_read_formdata_iobjicdc(EDITMODULE* em, EDTFORMDATA* form, const BYTE* body,
                                     DWORD length) {
    if (em == nullptr || form == nullptr || form->pageData == nullptr || em->options == nullptr ||
        (body == nullptr && length != 0)) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    const bool optimize = !iobj::on(em->options->option.NOOPTIMIZE);
    const bool copied = copyInPieces(body, length, [&](const BYTE* piece, DWORD n) {
        if (optimize) {
            // optimizeWrite returns 1 on success, 0 on an error and -1 when it has no memory for a
            // record; both of the latter count as failure. It keeps its framing between calls, so
            // a drawing record may be cut anywhere between two pieces or items.
            const int taken = optimizeWrite(em, form->pageData, piece, n);
            return taken != 0 && taken != -1;
        }
        return VSTOR_Write(form->pageData, piece, n) != 0;
    });
    if (!copied) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    }
    return copied ? TRUE : FALSE;
}

BOOL edt_iobj_read_formdata(EDITMODULE* em) {
    if (em == nullptr || em->global == nullptr || em->conf == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    // Form data from an earlier read are released before their pointer is overwritten.
    dropFormData(em);
    if (!edt_is_local_file_path(em->global->FORMFILENAME)) {
        return failFormData(em, nullptr, POSTLOG_TRUE_EXCEPTION);
    }
    // Hung on the module at once, so that failFormData can free it from any later step.
    em->formData = static_cast<EDTFORMDATA*>(edit_alloc(em, sizeof(EDTFORMDATA)));
    if (em->formData == nullptr) {
        return failFormData(em, nullptr, POSTLOG_NULL_EXCEPTION);
    }
    em->formData->flag = 1;
    FormReader reader{em, em->formData};
    if (!makeFormStorages(em, em->formData) || !openView(reader, em->global->FORMFILENAME)) {
        return failFormData(em, &reader, POSTLOG_FALSE_EXCEPTION);
    }
    bool ended = false;
    // Each pass either fails or moves forward by at least an item header, so the loop ends on any
    // file. Items after the page end are not read.
    while (!ended) {
        if (!readItem(reader, &ended)) {
            return failFormData(em, &reader, POSTLOG_FALSE_EXCEPTION);
        }
    }
    return TRUE;
}

bool edt_merge_write_copy_name(const char* path, char* copy) {
    // snprintf returns the length it needed, so a cut name shows as n >= MAX_PATH. With MAX_PATH
    // at 260, a path of 255 characters just fits with the four added and 256 does not. `copy` must
    // have room for MAX_PATH characters.
    const int n = std::snprintf(copy, MAX_PATH, "%s.~wr", path);
    return n > 0 && n < static_cast<int>(MAX_PATH);
}

bool edt_is_local_file_path(const char* path) {
    // The tests run left to right and stop at the first mismatch, so a path shorter than three
    // characters is not read beyond its NUL. Network paths fail at the first test because they
    // begin with a backslash.
    if (path == nullptr || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' ||
        path[2] != '\\') {
        return false;
    }
    std::string component;
    for (const char* c = path + 3;; ++c) {
        if (*c == '\\' || *c == '\0') {
            // A doubled separator is one; a device, or a folder for a file, is no file.
            if (isDeviceName(component) || (*c == '\0' && component.empty())) {
                return false;
            }
            if (*c == '\0') {
                return true;
            }
            component.clear();
            continue;
        }
        // The NUL was handled above; strchr would otherwise match it as the end of its list.
        // Refusing ":" here rules out a second colon, as in "C:\a.frm:x".
        if (static_cast<unsigned char>(*c) < 0x20 || std::strchr("/:*?\"<>|", *c) != nullptr) {
            return false;
        }
        component += *c;
    }
}
