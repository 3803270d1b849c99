/*
 * Finds the user a module works for, along with system folders and the Windows version.
 * getEffectiveUserName goes from the calling thread to the terminal sessions and then to the shell
 * process, moving on while the answer is empty. GetUserNameW reports the identity the thread has
 * at that moment, so names behind a token are read by impersonating it for a short while. The
 * session and process functions are looked up at run time in libraries of the system folder, and a
 * missing one makes that step answer empty.
 */
#include <vector>

#include <windows.h>

#include "common/foundation/DllFile.h"
#include "common/foundation/ProcCast.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/SystemUtil.h"

namespace {

constexpr DWORD kUserNameSize = 257;
constexpr DWORD kPathSize = 260;

typedef BOOL (*EnumerateSessionsFn)(HANDLE, DWORD, DWORD, PWTS_SESSION_INFOW*, DWORD*);
typedef BOOL (*QuerySessionFn)(HANDLE, DWORD, WTS_INFO_CLASS, LPWSTR*, DWORD*);
typedef void (*FreeMemoryFn)(PVOID);
typedef BOOL (*EnumProcessesFn)(DWORD*, DWORD, DWORD*);
typedef BOOL (*EnumProcessModulesFn)(HANDLE, HMODULE*, DWORD, LPDWORD);
typedef DWORD (*GetModuleBaseNameFn)(HANDLE, HMODULE, LPWSTR, DWORD);

// The user name while the thread acts as the token's user.
std::wstring userNameAs(HANDLE token) {
    // Stays empty when the token cannot be impersonated.
    std::wstring name;
    if (ImpersonateLoggedOnUser(token)) {
        name = SystemUtil::getUserName();
        // getUserName lets no exception out, so this line is reached whenever the impersonation
        // succeeded. It ends impersonation altogether; the thread goes on with the identity of the
        // process.
        RevertToSelf();
    }
    return name;
}

// Process ids, the buffer grown in steps of 256 while the call fails or fills it whole.
bool processIds(EnumProcessesFn enumProcesses, std::vector<DWORD>& ids) {
    // EnumProcesses does not tell when the buffer was too small. With 300 processes the first pass
    // fills all 1024 bytes and is repeated; the second, with room for 512 ids, returns 1200 bytes,
    // which is 300 ids. The search gives up before 65536 ids.
    for (size_t room = 256; room < 65536; room += 256) {
        ids.assign(room, 0);
        DWORD bytes = 0;
        DWORD size = static_cast<DWORD>(room * sizeof(DWORD));
        if (!enumProcesses(ids.data(), size, &bytes))
            continue;
        // A full buffer may have cut the list short: try again with more room.
        if (bytes == size)
            continue;
        ids.resize(bytes / 4);
        return true;
    }
    return false;
}

}  // namespace

std::wstring SystemUtil::getEffectiveUserName() {
    try {
        std::wstring name = getThreadUserName();
        // The system account is replaced rather than kept as a last resort: when the later steps
        // find nobody, the answer is empty and not "system".
        if (name.empty() || StringUtil::toLowerAscii(name) == L"system") {
            name = getActiveSessionUserName();
        }
        if (name.empty())
            name = getExplorerOwnerName();
        return name;
    } catch (...) {
        return std::wstring();
    }
}

std::wstring SystemUtil::getEffectiveUserName(bool processUser) {
    try {
        return processUser ? getUserName() : getEffectiveUserName();
    } catch (...) {
        return std::wstring();
    }
}

bool SystemUtil::isThreadImpersonating() {
    HANDLE token = nullptr;
    // The call fails for a thread without a token of its own, the usual case. A token that refuses
    // one of the three rights also counts as not impersonating.
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY | TOKEN_IMPERSONATE | TOKEN_DUPLICATE,
                         FALSE, &token) ||
        !token) {
        return false;
    }
    // This starting value decides the answer when the query below fails: the thread then counts as
    // impersonating.
    TOKEN_TYPE type = TokenImpersonation;
    DWORD size = 0;
    GetTokenInformation(token, TokenType, &type, sizeof type, &size);
    CloseHandle(token);
    return type == TokenImpersonation;
}

std::wstring SystemUtil::getThreadUserName() {
    try {
        // While the thread impersonates, GetUserNameW already names the impersonated user, so no
        // token has to be handled here.
        if (isThreadImpersonating())
            return getUserName();
        HANDLE token = nullptr;
        // Asking for TOKEN_QUERY alone can succeed where the wider request in
        // isThreadImpersonating was refused.
        if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token) && token) {
            std::wstring name = userNameAs(token);
            CloseHandle(token);
            return name;
        }
        return getUserName();
    } catch (...) {
        return std::wstring();
    }
}

std::wstring SystemUtil::getUserName() {
    try {
        wchar_t buffer[kUserNameSize] = {};
        // Goes in as the room in characters, closing zero included; a name that does not fit makes
        // the call fail.
        DWORD size = kUserNameSize;
        if (!GetUserNameW(buffer, &size))
            return std::wstring();
        return buffer;
    } catch (...) {
        return std::wstring();
    }
}

std::wstring SystemUtil::getActiveSessionUserName() {
    try {
        auto library = DllFile::load(getSystemDirectory() + L"\\wtsapi32.dll");
        if (!library)
            return std::wstring();
        HMODULE module = library->getHandle();
        auto enumerate =
            procCast<EnumerateSessionsFn>(GetProcAddress(module, "WTSEnumerateSessionsW"));
        auto query =
            procCast<QuerySessionFn>(GetProcAddress(module, "WTSQuerySessionInformationW"));
        auto release = procCast<FreeMemoryFn>(GetProcAddress(module, "WTSFreeMemory"));
        // All three are needed before the first call, since whatever the queries allocate must go
        // back through WTSFreeMemory.
        if (!enumerate || !query || !release)
            return std::wstring();

        PWTS_SESSION_INFOW sessions = nullptr;
        DWORD count = 0;
        if (!enumerate(WTS_CURRENT_SERVER_HANDLE, 0, 1, &sessions, &count))
            return std::wstring();
        std::wstring name;
        for (DWORD i = 0; i < count; ++i) {
            LPWSTR buffer = nullptr;
            DWORD bytes = 0;
            bool active = false;
            if (query(WTS_CURRENT_SERVER_HANDLE, sessions[i].SessionId, WTSConnectState, &buffer,
                      &bytes)) {
                // For WTSConnectState the buffer holds a number, not text, despite its pointer
                // type.
                active = buffer && *reinterpret_cast<INT*>(buffer) == WTSActive;
            }
            if (buffer)
                release(buffer);
            if (!active)
                continue;
            // Cleared because the old buffer is already released; if the next query failed without
            // setting it, it would be released twice.
            buffer = nullptr;
            bool named = query(WTS_CURRENT_SERVER_HANDLE, sessions[i].SessionId, WTSUserName,
                               &buffer, &bytes) &&
                         buffer;
            if (named)
                name = buffer;
            if (buffer)
                release(buffer);
            // The first active session that yields a name buffer ends the search, even if the name
            // in it is empty. The caller then sees an empty answer and tries its next step.
            if (named)
                break;
        }
        release(sessions);
        return name;
    } catch (...) {
        return std::wstring();
    }
}

std::wstring SystemUtil::getExplorerOwnerName() {
    try {
        auto library = DllFile::load(getSystemDirectory() + L"\\psapi.dll");
        if (!library)
            return std::wstring();
        HMODULE module = library->getHandle();
        auto enumProcesses = procCast<EnumProcessesFn>(GetProcAddress(module, "EnumProcesses"));
        auto enumModules =
            procCast<EnumProcessModulesFn>(GetProcAddress(module, "EnumProcessModules"));
        auto baseName = procCast<GetModuleBaseNameFn>(GetProcAddress(module, "GetModuleBaseNameW"));
        if (!enumProcesses || !enumModules || !baseName)
            return std::wstring();

        std::vector<DWORD> ids;
        if (!processIds(enumProcesses, ids))
            return std::wstring();
        HANDLE explorer = nullptr;
        for (DWORD id : ids) {
            // Processes that the caller may not open with full access are passed over, so the
            // shell is found only if its process grants that.
            HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, id);
            if (!process)
                continue;
            HMODULE first = nullptr;
            DWORD needed = 0;
            wchar_t name[kPathSize] = {};
            // The first module of a process is its program file, so room for one handle is enough.
            bool match = enumModules(process, &first, sizeof first, &needed) &&
                         baseName(process, first, name, kPathSize) > 0 &&
                         StringUtil::toLowerAscii(name) == L"explorer.exe";
            if (match) {
                // The matching handle stays open past the loop for its token and is closed at the
                // end; the others are closed as the loop goes.
                explorer = process;
                break;
            }
            CloseHandle(process);
        }
        if (!explorer)
            return std::wstring();
        std::wstring owner;
        HANDLE token = nullptr;
        if (OpenProcessToken(explorer, TOKEN_QUERY | TOKEN_IMPERSONATE | TOKEN_DUPLICATE, &token) &&
            token) {
            owner = userNameAs(token);
            CloseHandle(token);
        }
        CloseHandle(explorer);
        return owner;
    } catch (...) {
        return std::wstring();
    }
}

std::wstring SystemUtil::getSystemDirectory() {
    try {
        wchar_t buffer[kPathSize] = {};
        UINT length = GetSystemDirectoryW(buffer, kPathSize);
        // When the buffer is too small the call returns the size it needs, so a length beyond the
        // buffer does not describe its contents.
        if (length == 0 || length >= kPathSize)
            return std::wstring();
        std::wstring folder(buffer, length);
        // Callers append a backslash and a file name themselves.
        if (!folder.empty() && folder.back() == L'\\')
            folder.pop_back();
        return folder;
    } catch (...) {
        return std::wstring();
    }
}

std::wstring SystemUtil::getCommonAppDataFolder() {
    try {
        wchar_t buffer[kPathSize] = {};
        if (!SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_COMMON_APPDATA, TRUE)) {
            return std::wstring();
        }
        return buffer;
    } catch (...) {
        return std::wstring();
    }
}

OsVersion SystemUtil::getOsVersion() {
    // Returned as constructed when the version cannot be read.
    OsVersion version;
    try {
        OSVERSIONINFOW info = {};
        info.dwOSVersionInfoSize = sizeof info;
        if (!GetVersionExW(&info))
            return version;
        version.majorVersion = info.dwMajorVersion;
        version.minorVersion = info.dwMinorVersion;
        if (info.dwMajorVersion == 5 && info.dwMinorVersion == 0) {
            // GetVersionExW tells the longer structure from the shorter by its size field, which
            // must therefore be set before the call. If this second call fails, productType keeps
            // its initial value.
            OSVERSIONINFOEXW ex = {};
            ex.dwOSVersionInfoSize = sizeof ex;
            if (GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex))) {
                version.productType = ex.wProductType;
            }
        } else {
            version.productType = 1;
        }
    } catch (...) {
    }
    return version;
}
