// Whether a candidate driver's files can be replaced now: pending spooler upgrades and driver
// modules loaded by other processes; the drivers-name file and the hexadecimal test.
#include <cstring>
#include <memory>
#include <vector>

#include <psapi.h>
#include <wincrt.h>

#include "installer/catalogue/CandidateDriver.h"
#include "installer/support/CommonFunction.h"
#include "installer/support/DetailLog.h"
#include "installer/support/Environment.h"
#include "installer/support/LoadedLibrary.h"
#include "installer/support/RegOperation.h"

namespace {

constexpr REGSAM kAllAccess = 0xF003F;
// The stride of a module handle array in bytes, used both for the first one-handle read and to
// turn a byte count into a handle count. The array itself is indexed as HMODULE, so this has to
// equal the pointer size of the build, which is 8 in a 64-bit process.
constexpr DWORD kModuleHandleSize = 8;
// Room for 256 process identifiers of four bytes each on the first pass.
constexpr DWORD kFirstProcessBufferBytes = 1024;

// Null becomes an empty string, so name comparisons and path splitting below get a real string.
const char* shown(LPCSTR text) {
    return text ? text : "";
}

// The last error is read before anything else, because the logging call may change it. The reason
// must not be null, since its first character decides whether a separating space is written.
void writeExit(const char* function, BOOL result, int exit, const char* reason = "") {
    const DWORD error = GetLastError();
    kWriteDetailLog("CCommonFunction::%s() return %s (%d) LastError=%u%s%s\n", function,
                    result ? "TRUE" : "FALSE", exit, error, *reason ? " " : "", reason);
}

// The subkey names of a pending-upgrade key; empty when it cannot be read.
void pendingNames(DWORD dwDriverVersion, CStringList& names) {
    // Only versions 2 and 3 have a key here. Any other version leaves the list empty, which the
    // caller treats as nothing pending.
    const char* key = dwDriverVersion == 2
                          ? "SYSTEM\\CurrentControlSet\\Control\\Print\\PendingUpgrades\\Version-2"
                      : dwDriverVersion == 3
                          ? "SYSTEM\\CurrentControlSet\\Control\\Print\\PendingUpgrades\\Version-3"
                          : nullptr;
    if (!key)
        return;
    CRegOperation reg(HKEY_LOCAL_MACHINE, key, FALSE, kAllAccess);
    // A key that cannot be opened also leaves the list empty, the same result as a key without
    // subkeys.
    if (!reg.m_hKey)
        return;
    DWORD count = 0, longest = 0;
    if (RegQueryInfoKeyA(reg.m_hKey, nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return;
    // The longest name is reported in characters without its terminator, while the ANSI call fills
    // bytes. Two bytes per character allow for double-byte code pages, and one more holds the
    // null: a longest name of 10 gives 21 bytes.
    std::vector<char> name(longest * 2 + 1);
    for (DWORD index = 0; index < count; ++index) {
        // The length is the buffer size going in and the name length coming out, so it is set
        // again on each pass. Otherwise a short name would shrink the room offered to the next
        // one.
        DWORD length = static_cast<DWORD>(name.size());
        // A name that cannot be read is skipped and the enumeration goes on with the next index.
        if (RegEnumKeyExA(reg.m_hKey, index, name.data(), &length, nullptr, nullptr, nullptr,
                          nullptr) == ERROR_SUCCESS)
            names.AddTail(CString(name.data(), static_cast<int>(length)));
    }
}

CString fileNameOf(LPCSTR path) {
    CString name;
    // Element 1 is name plus extension, so "C:\W\A.DLL" gives "A.DLL". The call also resets the
    // thread's last error to success, which shows in a log line written after it.
    CCommonFunction::kStdAfxGetPathElement(shown(path), 1, name);
    return name;
}

typedef BOOL (*EnumProcessesFn)(DWORD*, DWORD, DWORD*);
typedef BOOL (*EnumProcessModulesFn)(HANDLE, HMODULE*, DWORD, LPDWORD);
typedef DWORD (*GetModuleFileNameExFn)(HANDLE, HMODULE, LPSTR, DWORD);

// The entry points are bound at run time and start as null. All three must be set before
// processUsesCandidate or readProcessIds gets this structure.
struct Psapi {
    EnumProcessesFn enumProcesses = nullptr;
    EnumProcessModulesFn enumProcessModules = nullptr;
    GetModuleFileNameExFn getModuleFileNameEx = nullptr;
};

// Owns one block of the process heap and frees it on every return path. It is handed on by
// reference, because a copy would free the same block a second time.
struct HeapBlock {
    void* block = nullptr;
    ~HeapBlock() { reset(); }
    void reset() {
        if (block)
            HeapFree(GetProcessHeap(), 0, block);
        // Cleared so that the destructor, or the next reset, does not free the block again.
        block = nullptr;
    }
};

struct ProcessHolder {
    HANDLE handle;
    ~ProcessHolder() {
        // OpenProcess reports failure as null, so that value has nothing to close.
        if (handle)
            CloseHandle(handle);
    }
};

// The candidate's own files as the spooler knows them: its driver files by name and its
// four driver record entries by full path.
struct CandidateFiles {
    CStringList names;
    // Borrowed from the caller; the candidate has to outlive this object.
    const CCandidateDriver* candidate;

    // Matches in two ways, both ignoring case: by bare file name against the driver file list,
    // then by full path against the four record entries. The first ignores the folder, which is
    // acceptable only because the caller has already limited the paths to the driver folder.
    bool ownsModule(const CString& upperPath) const {
        const CString name = fileNameOf(upperPath);
        for (POSITION pos = names.GetHeadPosition(); pos;)
            if (name.CompareNoCase(names.GetNext(pos)) == 0)
                return true;
        for (const CString* entry : {&candidate->strDriverPath, &candidate->strConfigFile,
                                     &candidate->strHelpFile, &candidate->strDataFile})
            if (upperPath.CompareNoCase(*entry) == 0)
                return true;
        return false;
    }
};

// Reads the process identifiers, doubling the buffer while it comes back full. 0 on
// success, else the exit number.
int readProcessIds(const Psapi& psapi, HeapBlock& ids, DWORD& bytes) {
    // EnumProcesses does not say that its buffer was too small; it just fills it. A full buffer is
    // therefore read again at twice the size: 300 processes need 1200 bytes, so the pass with 1024
    // comes back full and the one with 2048 ends the loop. Exactly 256 processes also cost a
    // second pass.
    for (DWORD size = kFirstProcessBufferBytes;; size *= 2) {
        // Releases the block of the previous pass before its pointer is overwritten.
        ids.reset();
        ids.block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
        if (!ids.block)
            return 4;
        if (!psapi.enumProcesses(static_cast<DWORD*>(ids.block), size, &bytes))
            return 5;
        if (bytes != size)
            return 0;
    }
}

// Whether one process other than the spooler has one of the candidate's modules loaded
// from the driver folder. A process that cannot be read does not count.
bool processUsesCandidate(const Psapi& psapi, DWORD id, const CString& driverFolder,
                          const CandidateFiles& files) {
    // Listing modules and reading their paths needs both of these rights. Processes that refuse
    // them are passed over by the test below.
    ProcessHolder process{OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id)};
    if (!process.handle)
        return false;
    HMODULE program = nullptr;
    DWORD needed = 0;
    char programPath[MAX_PATH] = {};
    // The first module listed is the program itself, so room for one handle is enough to learn the
    // program's path. The same call reports in needed how many bytes the whole list takes, which
    // sizes the block below.
    if (!psapi.enumProcessModules(process.handle, &program, kModuleHandleSize, &needed) ||
        !psapi.getModuleFileNameEx(process.handle, program, programPath, MAX_PATH))
        return false;
    HeapBlock modules;
    modules.block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, needed ? needed : 1);
    if (!modules.block ||
        !psapi.enumProcessModules(process.handle, static_cast<HMODULE*>(modules.block), needed,
                                  &needed))
        return false;
    // Decided from the program's file name alone, ignoring case and folder.
    const bool spooler = fileNameOf(programPath).CompareNoCase("SPOOLSV.EXE") == 0;
    const HMODULE* handles = static_cast<const HMODULE*>(modules.block);
    // The byte count becomes a handle count: 400 bytes are 50 modules.
    for (DWORD i = 0; i < needed / kModuleHandleSize; ++i) {
        char path[MAX_PATH] = {};
        // One unreadable module path does not end the check of the others.
        if (!psapi.getModuleFileNameEx(process.handle, handles[i], path, MAX_PATH))
            continue;
        CString upper(path);
        // Find respects case, so this path and the driver folder are both upper-cased before they
        // are compared.
        upper.MakeUpper();
        if (upper.Find(driverFolder) < 0 || spooler)
            continue;
        if (files.ownsModule(upper))
            return true;
    }
    return false;
}

}  // namespace

BOOL CCommonFunction::kIsExistPendingUpgradesDriver(
    const CCandidateDriver& pCDE, const CList<DRIVER_INFO_3A>& lstPresentDrivers) {
    static const char kFunction[] = "kIsExistPendingUpgradesDriver";
    CStringList pending;
    // An empty list, whether nothing is pending or the key was unreadable, makes the loops below
    // find nothing and the result FALSE.
    pendingNames(pCDE.dwDriverVersion, pending);
    for (POSITION driverPos = lstPresentDrivers.GetHeadPosition(); driverPos;) {
        const DRIVER_INFO_3A& driver = lstPresentDrivers.GetNext(driverPos);
        for (POSITION pos = pending.GetHeadPosition(); pos;) {
            // Only a driver that is both installed and listed as pending goes on to the two tests
            // below.
            if (pending.GetNext(pos).CompareNoCase(shown(driver.pName)) != 0)
                continue;
            if (pCDE.strDriverName.CompareNoCase(shown(driver.pName)) == 0) {
                writeExit(kFunction, TRUE, 1);
                kWriteDetailLog("  pCDE->strDriverName=[%s]\n", pCDE.strDriverName.GetString());
                return TRUE;
            }
            // A pending driver with another name still blocks the candidate when both use the same
            // driver file. This comparison respects case, unlike the name tests.
            if (fileNameOf(driver.pDriverPath) == pCDE.strDriverFile) {
                writeExit(kFunction, TRUE, 2);
                kWriteDetailLog("  pCDE->strDriverFile=[%s]\n", pCDE.strDriverFile.GetString());
                return TRUE;
            }
        }
    }
    writeExit(kFunction, FALSE, 3);
    kWriteDetailLog("  pCDE->strDriverName=[%s]\n", pCDE.strDriverName.GetString());
    return FALSE;
}

BOOL CCommonFunction::kIsFileUsingExceptSpooler(const CCandidateDriver& pCDE) {
    static const char kFunction[] = "kIsFileUsingExceptSpooler";
    // FALSE is also the answer when the check does not apply or cannot be carried out, so it does
    // not prove that the files are free. The exit number in the log tells the cases apart.
    if (!CEnvironment::kIsWin2k()) {
        writeExit(kFunction, FALSE, 1, "detect not 2k OS.");
        kWriteDetailLog("  pCDE->strDriverName=[%s]\n", pCDE.strDriverName.GetString());
        return FALSE;
    }
    CandidateFiles files{{}, &pCDE};
    if (pCDE.pDriverFileList)
        for (POSITION pos = pCDE.pDriverFileList->GetHeadPosition(); pos;)
            files.names.AddTail(pCDE.pDriverFileList->GetNext(pos).strFileName);

    char folder[MAX_PATH] = {};
    DWORD needed = 0;
    // Null server and environment ask for the local machine and its current environment; level 1
    // returns the folder as plain text.
    GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder,
                               &needed);
    CString driverFolder(folder);
    driverFolder.MakeUpper();

    CLoadedLibrary library("psapi.dll");
    if (!library.handle) {
        writeExit(kFunction, FALSE, 2, "LoadLibrary fail.");
        kWriteDetailLog("  DI_MODULE_PSAPI=[%s]\n", "psapi.dll");
        kWriteDetailLog("  pCDE->strDriverName=[%s]\n", pCDE.strDriverName.GetString());
        return FALSE;
    }
    Psapi psapi;
    psapi.enumProcesses = library.bind<EnumProcessesFn>("EnumProcesses");
    psapi.enumProcessModules = library.bind<EnumProcessModulesFn>("EnumProcessModules");
    psapi.getModuleFileNameEx = library.bind<GetModuleFileNameExFn>("GetModuleFileNameExA");
    // The check needs all three functions. The pointer values logged below show which one was not
    // found, as a zero.
    if (!psapi.enumProcesses || !psapi.enumProcessModules || !psapi.getModuleFileNameEx) {
        writeExit(kFunction, FALSE, 3, "GetProcAddress fail.");
        kWriteDetailLog("  lpfEnumProcesses=[%I64X]\n",
                        reinterpret_cast<INT64>(psapi.enumProcesses));
        kWriteDetailLog("  lpfEnumProcessModules=[%I64X]\n",
                        reinterpret_cast<INT64>(psapi.enumProcessModules));
        kWriteDetailLog("  lpfGetModuleFileNameEx=[%I64X]\n",
                        reinterpret_cast<INT64>(psapi.getModuleFileNameEx));
        return FALSE;
    }
    HeapBlock ids;
    DWORD bytes = 0;
    // Zero means the list was read; otherwise 4 stands for a failed allocation and 5 for a failed
    // enumeration, and the reason text follows that number.
    if (const int exit = readProcessIds(psapi, ids, bytes)) {
        writeExit(kFunction, FALSE, exit,
                  exit == 4 ? "HeapAlloc returned NULL." : "EnumProcesses fail.");
        return FALSE;
    }
    const DWORD* list = static_cast<const DWORD*>(ids.block);
    // The first process found to use a candidate module settles the answer; the remaining ones are
    // not opened.
    for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i)
        if (processUsesCandidate(psapi, list[i], driverFolder, files))
            return TRUE;
    writeExit(kFunction, FALSE, 6);
    return FALSE;
}

BOOL CCommonFunction::kMakePrinterDriverNameFile(LPCSTR pszDriversNameIniFile, LPCSTR pszDriverName,
                                                 BOOL* lpbOverDriversNameKey) {
    static const char kFunction[] = "kMakePrinterDriverNameFile";
    const char* missing = !pszDriversNameIniFile   ? "pszDriversNameIniFile Is NULL."
                          : !pszDriverName         ? "pszDriverName Is NULL."
                          : !lpbOverDriversNameKey ? "lpbOverDriversNameKey Is NULL."
                                                   : nullptr;
    if (missing) {
        // Tests the arguments in the same order as the text above, so the number and the reason
        // name the same one when several are null.
        const int exit = !pszDriversNameIniFile ? 1 : !pszDriverName ? 2 : 3;
        kWriteDetailLog("CCommonFunction::%s() return FALSE (%d) %s\n", kFunction, exit, missing);
        return FALSE;
    }
    *lpbOverDriversNameKey = FALSE;
    kWriteDetailLog("CCommonFunction::kMakePrinterDriverNameFile() strDriversNameIniFile=%s\n",
                    pszDriversNameIniFile);
    CStringList keys;
    // Without a file the key list stays empty, and the name is written as DriverName01.
    if (kStdAfxFileIsExisted(pszDriversNameIniFile))
        kStdAfxEnumPrivateProfileKeys(pszDriversNameIniFile, "Drivers", keys);
    // Takes the lowest free number, so gaps are filled: with DriverName01 and DriverName03 present
    // the new key is DriverName02.
    unsigned n = 1;
    char key[32];
    for (;; ++n) {
        // Two digits are a minimum, not a limit: 7 gives DriverName07 and 100 gives DriverName100.
        sprintf_s(key, sizeof key, "DriverName%02u", n);
        bool taken = false;
        for (POSITION pos = keys.GetHeadPosition(); pos && !taken;)
            taken = std::strcmp(keys.GetNext(pos), key) == 0;
        if (!taken)
            break;
    }
    if (!WritePrivateProfileStringA("Drivers", key, pszDriverName, pszDriversNameIniFile)) {
        writeExit(kFunction, FALSE, 4, "WritePrivateProfileString fail.");
        return FALSE;
    }
    // The flag tells the caller that the key number has outgrown two digits. The entry is still
    // written and the result is still TRUE.
    if (n > 99)
        *lpbOverDriversNameKey = TRUE;
    return TRUE;
}

BOOL CCommonFunction::kIsHexString(LPCSTR pszTarget) {
    static const char kFunction[] = "kIsHexString";
    // A null or empty text passes the loop without a single test and returns TRUE, so callers that
    // need at least one digit must check the length themselves.
    CString upper(shown(pszTarget));
    upper.MakeUpper();
    const CString digits("0123456789ABCDEF");
    for (int i = 0; i < upper.GetLength(); ++i) {
        // Lower-case digits pass because of the upper-casing, but a prefix does not: "0x1F" fails
        // at the "X".
        if (digits.Find(upper.Mid(i, 1)) < 0) {
            writeExit(kFunction, FALSE, 1);
            kWriteDetailLog("  pszTarget=[%s]\n", shown(pszTarget));
            return FALSE;
        }
    }
    writeExit(kFunction, TRUE, 2);
    kWriteDetailLog("  pszTarget=[%s]\n", shown(pszTarget));
    return TRUE;
}
