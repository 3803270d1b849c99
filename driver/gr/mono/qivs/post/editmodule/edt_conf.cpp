// The edit module's configuration: output procedures of the chosen binding, printer and port
// name, the spool folder and the spool-file switches. The spool folder comes from printer data
// or the registry, that is from outside: it is read bounded, must be a folder path that does
// not climb with "..", and must take a file before it is used.
#include "driver/gr/mono/qivs/post/editmodule/edt_conf.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

// A value of this length plus its terminator still fits the MAX_PATH buffers of the callers, so
// the plain string copies below stay within bounds.
constexpr DWORD kSpoolDirBytes = 256;  // longest folder value read from printer data or registry
const char kSpoolDirValue[] = "SpoolDirectory";
const char kSpoolDirKey[] = "SOFTWARE\\VELMO\\QIVSDrv";
const char kSystemDrive[] = "%SYSTEMDRIVE%";
constexpr size_t kSystemDriveLength = sizeof(kSystemDrive) - 1;  // 13
const char kProbeFile[] = "qivsdum";
// Bytes of the first buffer for a printer's level-2 record (a larger one is asked for again).
const DWORD kPrinterInfoFirstTry = 1024;

// An export bound by name, as the procedure type the caller knows it by.
template <typename Proc>
Proc boundProc(HMODULE module, const char* name) {
    // Gives null when the module lacks the export, so callers test the pointer before they use it.
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Copies text into a field of size bytes, cut so that a double-byte character is never split.
void copyCut(char* field, size_t size, const char* text) {
    size_t n = 0;
    while (text[n] != '\0') {
        const size_t step = IsDBCSLeadByte(static_cast<BYTE>(text[n])) && text[n + 1] ? 2 : 1;
        if (n + step >= size) {
            break;
        }
        n += step;
    }
    std::memcpy(field, text, n);
    field[n] = '\0';
}

// A folder value of at most 256 bytes: no ".." component, no empty text.
bool isPlainFolder(const char* folder) {
    if (folder[0] == '\0') {
        return false;
    }
    const char* part = folder;
    while (true) {
        const char* end = part;
        while (*end != '\0' && *end != '\\' && *end != '/') {
            ++end;
        }
        // Only a component that is exactly two dots is refused; a name such as "a..b" passes. Both
        // kinds of slash separate components.
        if (end - part == 2 && part[0] == '.' && part[1] == '.') {
            return false;
        }
        if (*end == '\0') {
            return true;
        }
        part = end + 1;
    }
}

// The printer data value SpoolDirectory, used only as REG_SZ.
bool spoolDirFromPrinterData(HANDLE printer, char* out) {
    // The buffer is zeroed and one byte longer than the size passed on, so the text is terminated
    // even when the stored data is not. A value that does not fit makes the call fail and counts
    // as absent.
    char value[kSpoolDirBytes + 1] = {};
    DWORD type = 0;
    DWORD needed = 0;
    if (GetPrinterDataA(printer, const_cast<LPSTR>(kSpoolDirValue), &type,
                        reinterpret_cast<LPBYTE>(value), kSpoolDirBytes,
                        &needed) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return false;
    }
    std::strcpy(out, value);
    return out[0] != '\0';
}

// The registry value SpoolDirectory under the maker's key.
bool spoolDirFromRegistry(char* out) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSpoolDirKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    char value[kSpoolDirBytes + 1] = {};
    DWORD type = 0;
    DWORD size = kSpoolDirBytes;
    const LSTATUS rc = RegQueryValueExA(key, kSpoolDirValue, nullptr, &type,
                                        reinterpret_cast<LPBYTE>(value), &size);
    // Closed before the result is examined, so no return below can leave the key open.
    RegCloseKey(key);
    // REG_EXPAND_SZ is accepted too, but its variables are not expanded here; expandSystemDrive
    // later handles a leading %SYSTEMDRIVE% and nothing else.
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return false;
    }
    std::strcpy(out, value);
    return out[0] != '\0';
}

// Replaces a leading %SYSTEMDRIVE% (any case) by the variable, or by the Windows folder's
// first element; false when the result would not fit.
bool expandSystemDrive(const EDTCONF* conf, char* folder) {
    for (size_t i = 0; i < kSystemDriveLength; ++i) {
        // A shorter text differs at its terminator at the latest, so the loop never reads past its
        // end.
        if (std::toupper(static_cast<unsigned char>(folder[i])) != kSystemDrive[i]) {
            return true;
        }
    }
    char drive[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA("SYSTEMDRIVE", drive, sizeof drive);
    // Zero means the variable is not set, and a length of the buffer size or more means it did not
    // fit. Either way the drive is taken from the Windows folder, "C:\Windows" giving "C:", so
    // edt_conf_sysinit has to have filled that field before.
    if (length == 0 || length >= sizeof drive) {
        copyCut(drive, sizeof drive, conf->windowsDir);
        if (char* slash = std::strchr(drive, '\\')) {
            *slash = '\0';
        }
    }
    // Built in a second buffer because the tail being appended still lies in folder.
    char joined[MAX_PATH];
    const int n = std::snprintf(joined, sizeof joined, "%s%s", drive, folder + kSystemDriveLength);
    if (n < 0 || static_cast<size_t>(n) >= sizeof joined) {
        return false;
    }
    std::strcpy(folder, joined);
    return true;
}

// The configured folder, from printer data or else the registry; empty when there is none.
void configuredSpoolDir(EDITMODULE* em, EDTCONF* conf, char* folder) {
    folder[0] = '\0';
    // The registry is asked only when the printer has no usable value. A printer value that is
    // refused further down does not fall back to the registry.
    if (!spoolDirFromPrinterData(em->printer, folder) && !spoolDirFromRegistry(folder)) {
        folder[0] = '\0';
        return;
    }
    // Expansion comes first, so the component check sees the text as it will be used, including
    // what the variable brought in.
    if (!expandSystemDrive(conf, folder) || !isPlainFolder(folder)) {
        edit_errlog(em, EDT_LOG_WARNING, "edt_set_spool_dir(): spool folder refused: %s", folder);
        folder[0] = '\0';
    }
}

// The maker's folder under the common application data: "...\VELMO\temp\".
bool defaultSpoolDir(char* folder) {
    char common[MAX_PATH] = {};
    if (FAILED(
            SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common))) {
        return false;
    }
    const int n = std::snprintf(folder, MAX_PATH, "%s\\VELMO\\temp\\", common);
    if (n < 0 || n >= MAX_PATH) {
        return false;
    }
    SECURITY_ATTRIBUTES sa = {sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    const int rc = SHCreateDirectoryExA(nullptr, folder, &sa);
    // SHCreateDirectoryExA also creates missing parent folders, and a folder that is already there
    // counts as success.
    return rc == ERROR_SUCCESS || rc == ERROR_ALREADY_EXISTS;
}

// A 32-bit printer data value; 0 when it is missing or short.
DWORD printerDword(HANDLE printer, const wchar_t* name) {
    DWORD value = 0;
    DWORD type = 0;
    DWORD needed = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&value),
                        sizeof value, &needed) != ERROR_SUCCESS ||
        needed != sizeof value) {
        return 0;
    }
    return value;
}

// Printer and port name from a level-2 record of either binding.
void takeNames(EDTCONF* conf, const BYTE* info) {
    // The record's layout depends on which procedure filled it: the spoolss binding uses
    // GetPrinterW and so yields wide text, the other one GetPrinterA. The mode must therefore be
    // the same as when edt_conf_set_print_proc ran.
    if (conf->bindMode == EDT_BIND_SPOOLSS) {
        const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(info);
        const UINT cp = GetACP();
        auto convert = [cp](const wchar_t* wide, char* field, size_t size) {
            // Converted whole into a scratch buffer, then cut to the field.
            char text[1024] = {};
            std::wstring cut(wide != nullptr ? wide : L"");
            // At most 511 characters are kept, so that at two bytes each they take 1022 bytes and
            // leave room for the terminator. Should the conversion fail all the same, the name
            // becomes empty.
            if (cut.size() > sizeof text / 2 - 1) {
                cut.resize(sizeof text / 2 - 1);
            }
            if (WideCharToMultiByte(cp, 0, cut.c_str(), -1, text, sizeof text, nullptr, nullptr) <=
                0) {
                text[0] = '\0';
            }
            copyCut(field, size, text);
        };
        convert(p2->pPortName, conf->portName, sizeof conf->portName);
        convert(p2->pPrinterName, conf->printerName, sizeof conf->printerName);
        return;
    }
    const auto* p2 = reinterpret_cast<const PRINTER_INFO_2A*>(info);
    copyCut(conf->portName, sizeof conf->portName, p2->pPortName != nullptr ? p2->pPortName : "");
    copyCut(conf->printerName, sizeof conf->printerName,
            p2->pPrinterName != nullptr ? p2->pPrinterName : "");
}

}  // namespace

// Fills the Windows folder and derives the TEMP folder in the root of its drive, so "C:\Windows"
// leads to "C:\TEMP". Returns 1 on success and -1 on failure. It belongs before edt_conf_init,
// whose spool folder step may fall back on windowsDir.
int edt_conf_sysinit(EDTCONF* conf) {
    if (conf == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return -1;
    }
    const UINT n = GetWindowsDirectoryA(conf->windowsDir, sizeof conf->windowsDir);
    // A result as large as the buffer means the path did not fit. The field is emptied so that no
    // partial text is used later.
    if (n == 0 || n >= sizeof conf->windowsDir) {
        conf->windowsDir[0] = '\0';
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return -1;
    }
    std::strcpy(conf->sysTempDir, conf->windowsDir);
    if (!PathStripToRootA(conf->sysTempDir) || !PathAppendA(conf->sysTempDir, "TEMP")) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return -1;
    }
    return 1;
}

// Chooses the write and query procedures for the binding; 0 is success here. With spoolss the
// library handle stays in conf, because the two pointers are valid only while the library is
// loaded.
int edt_conf_set_print_proc(EDTCONF* conf) {
    if (conf == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return -1;
    }
    if (conf->bindMode != EDT_BIND_SPOOLSS) {
        conf->library = nullptr;
        conf->writeProc = &WritePrinter;
        conf->getPrinterProc = &GetPrinterA;
        return 0;
    }
    conf->library = LoadLibraryA("spoolss.dll");
    if (conf->library != nullptr) {
        conf->writeProc = boundProc<PRNWRITEPROC>(conf->library, "WritePrinter");
        conf->getPrinterProc = boundProc<EDTGETPRINTERPROC>(conf->library, "GetPrinterW");
    }
    // The library is tested first, since the pointers are not assigned when loading failed. On
    // failure all three fields end up null, which edt_get_printer_info recognises and refuses.
    if (conf->library == nullptr || conf->writeProc == nullptr || conf->getPrinterProc == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        if (conf->library != nullptr) {
            FreeLibrary(conf->library);
        }
        conf->library = nullptr;
        conf->writeProc = nullptr;
        conf->getPrinterProc = nullptr;
        return -1;
    }
    return 0;
}

int edt_get_printer_info(EDITMODULE* em, EDTCONF* conf) {
    if (em == nullptr || conf == nullptr || conf->getPrinterProc == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return -1;
    }
    // A printer's level-2 texts fit a small buffer: the first call mostly fills it, and only a
    // larger record is asked for again at its size.
    DWORD size = kPrinterInfoFirstTry;
    auto* info = static_cast<BYTE*>(edit_alloc(em, size));
    if (info == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return -1;
    }
    DWORD needed = 0;
    BOOL got = conf->getPrinterProc(em->printer, 2, info, size, &needed);
    // A needed size above the one offered tells a short buffer from other errors, which are not
    // tried again. The second call is the last: if the record has grown in between, the function
    // fails.
    if (!got && needed > size) {
        edit_free(em, info);
        size = needed;
        info = static_cast<BYTE*>(edit_alloc(em, size));
        if (info == nullptr) {
            POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
            return -1;
        }
        got = conf->getPrinterProc(em->printer, 2, info, size, &needed);
    }
    if (!got) {
        edit_free(em, info);
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return -1;
    }
    // The names in the record point into the same buffer, so they have to be copied out before it
    // is freed.
    takeNames(conf, info);
    edit_free(em, info);
    return 0;
}

int edt_create_spool_dir(EDITMODULE* em, EDTCONF* conf) {
    if (em == nullptr || conf == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    SECURITY_ATTRIBUTES sa = {sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    // The result is ignored on purpose: an existing folder is reported as an error too, and the
    // probe file below decides whether the folder can be used.
    SHCreateDirectoryExA(nullptr, conf->spoolDir, &sa);
    char probe[MAX_PATH];
    const int n = std::snprintf(probe, sizeof probe, "%s\\%s", conf->spoolDir, kProbeFile);
    if (n < 0 || static_cast<size_t>(n) >= sizeof probe) {
        return 0;
    }
    HANDLE file = CreateFileA(probe, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    // The handle must be closed before the deletion, because the file was opened without delete
    // sharing and DeleteFileA would fail on it.
    CloseHandle(file);
    DeleteFileA(probe);
    return 1;
}

// Tries the configured folder, then the default one. Missing arguments give -1; every other
// outcome returns 1, even when no folder could be set, so a spool folder problem does not stop
// edt_conf_init.
int edt_set_spool_dir(EDITMODULE* em, EDTCONF* conf) {
    if (em == nullptr || conf == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        if (em != nullptr) {
            edit_errlog(em, EDT_LOG_ERROR, "edt_get_spool_dir()");
        }
        return -1;
    }
    char folder[MAX_PATH];
    configuredSpoolDir(em, conf, folder);
    if (folder[0] != '\0') {
        char kept[MAX_PATH];
        // edt_create_spool_dir tests the folder held in conf, so the candidate has to be put there
        // first. The earlier value is kept aside and restored when the probe fails.
        std::strcpy(kept, conf->spoolDir);
        std::strcpy(conf->spoolDir, folder);
        if (edt_create_spool_dir(em, conf) == 1) {
            return 1;
        }
        std::strcpy(conf->spoolDir, kept);
    }
    // The default folder is used without a probe file. If it cannot be created either, spoolDir
    // keeps the value it had on entry.
    if (defaultSpoolDir(folder) && folder[0] != '\0') {
        std::strcpy(conf->spoolDir, folder);
    } else {
        edit_errlog(em, EDT_LOG_WARNING, "edt_get_spool_dir(): not write spool file.");
    }
    return 1;
}

int edt_conf_init(EDITMODULE* em, EDTCONF* conf) {
    if (em == nullptr || conf == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return -1;
    }
    // The order matters: the printer query needs the procedure bound just before it, and the first
    // failure skips the rest. The success values differ, 0 for the first two steps and 1 for the
    // last.
    if (edt_conf_set_print_proc(conf) != 0 || edt_get_printer_info(em, conf) != 0 ||
        edt_set_spool_dir(em, conf) != 1) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        edit_errlog(em, EDT_LOG_ERROR, "edt_conf_init()\r\n");
        return -1;
    }
    // Only the low byte is kept, so a stored 256 reads as 0. A missing value also gives 0.
    conf->QMFSave = static_cast<BYTE>(printerDword(em->printer, L"QMFSave") & 0xFF);
    conf->QDFSave = static_cast<BYTE>(printerDword(em->printer, L"QDFSave") & 0xFF);
    conf->DiskLimit = printerDword(em->printer, L"DiskLimit");
    return 1;
}

// With names null the files are only counted and slots is ignored. Otherwise the search ends when
// slots names are filled, so the result never exceeds slots. Names longer than 31 bytes are cut to
// fit. Zero is returned for no match as well as for a failed search.
DWORD edt_search_files(const char* folder, const char* pattern, char (*names)[32], DWORD slots) {
    if (folder == nullptr || pattern == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    char searchPath[MAX_PATH];
    const int n = std::snprintf(searchPath, sizeof searchPath, "%s\\%s", folder, pattern);
    if (n < 0 || static_cast<size_t>(n) >= sizeof searchPath) {
        return 0;
    }
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(searchPath, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return 0;
    }
    DWORD count = 0;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            // In a do-while loop this jumps to the condition, so the search still moves on to the
            // next entry. It also passes over "." and "..".
            continue;
        }
        if (names != nullptr) {
            if (count >= slots) {
                break;
            }
            copyCut(names[count], sizeof names[count], found.cFileName);
        }
        ++count;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}

bool edt_get_disk_free_space(const char* folder, ULONGLONG* freeBytes) {
    if (folder == nullptr || freeBytes == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return false;
    }
    *freeBytes = 0;
    typedef BOOL (*GETDISKFREEEXPROC)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    // The extended call is looked up at run time so that the older one can step in where it is not
    // exported. Loading and freeing balance each other and leave the module's count as it was.
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    auto getFreeEx =
        kernel != nullptr ? boundProc<GETDISKFREEEXPROC>(kernel, "GetDiskFreeSpaceExA") : nullptr;
    bool ok = false;
    if (getFreeEx != nullptr) {
        ULARGE_INTEGER available = {};
        ok = getFreeEx(folder, &available, nullptr, nullptr) != FALSE;
        *freeBytes = available.QuadPart;
    } else {
        char root[MAX_PATH];
        copyCut(root, sizeof root, folder);
        // The older call expects the root of a drive, so the folder is cut down to it.
        PathStripToRootA(root);
        DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
        ok = GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                               &clusters) != FALSE;
        *freeBytes = static_cast<ULONGLONG>(bytesPerSector) * freeClusters * sectorsPerCluster;
    }
    if (kernel != nullptr) {
        FreeLibrary(kernel);
    }
    return ok;
}
