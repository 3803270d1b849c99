// The system checks that ask the registry, the process token, the service control manager and
// the optional kernel functions.
#include <cstring>
#include <memory>
#include <vector>

#include "installer/support/DetailLog.h"
#include "installer/support/Environment.h"

namespace {

constexpr DWORD kServiceBufferSize = 0xC000;
constexpr char kClusterServiceName[] = "ClusSvc";

// The error code goes into the first line, because writing that line resets the thread's last
// error. The exit point tells which step of kValidateProductSuite gave up.
BOOL suiteFailure(int exitPoint, LPCSTR suite) {
    kWriteDetailLog("CEnvironment::kValidateProductSuite() return FALSE (%d) LastError=%u\n",
                    exitPoint, GetLastError());
    kWriteDetailLog("  lpszSuiteToValidate=[%s]\n", suite ? suite : "(null)");
    return FALSE;
}

struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};

}  // namespace

// Reads the ProductSuite list in two calls, one for its size and one for its data, then looks for
// an entry equal to the given name, case included. A null name matches nothing and gives FALSE.
BOOL CEnvironment::kValidateProductSuite(LPCSTR lpszSuiteToValidate) {
    HKEY opened = nullptr;
    LSTATUS rc = RegOpenKeyA(HKEY_LOCAL_MACHINE,
                             "System\\CurrentControlSet\\Control\\ProductOptions", &opened);
    if (rc != ERROR_SUCCESS) {
        // Registry functions return their error instead of setting the thread's last error, so it
        // is stored for suiteFailure to log.
        SetLastError(static_cast<DWORD>(rc));
        return suiteFailure(1, lpszSuiteToValidate);
    }
    std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser> key(opened);
    DWORD type = 0, size = 0;
    rc = RegQueryValueExA(key.get(), "ProductSuite", nullptr, &type, nullptr, &size);
    // An empty value also ends here; rc is then ERROR_SUCCESS, so the log shows error 0.
    if (rc != ERROR_SUCCESS || size == 0) {
        SetLastError(static_cast<DWORD>(rc));
        return suiteFailure(2, lpszSuiteToValidate);
    }
    // One NUL more than stored, so that a list without its final empty entry still ends.
    std::vector<char> list(size + 2, '\0');
    rc = RegQueryValueExA(key.get(), "ProductSuite", nullptr, &type,
                          reinterpret_cast<LPBYTE>(list.data()), &size);
    // size still holds the first answer, so a value that has grown between the two calls fails
    // here with ERROR_MORE_DATA instead of overrunning the buffer. The type test keeps the walk
    // below to real string lists.
    if (rc != ERROR_SUCCESS || type != REG_MULTI_SZ) {
        SetLastError(static_cast<DWORD>(rc));
        return suiteFailure(4, lpszSuiteToValidate);
    }
    BOOL found = FALSE;
    // Each step skips one string and its NUL; an empty entry ends the list. With the two spare
    // NULs even a stored "ABC" lacking any terminator ends properly: 3 bytes in a buffer of 5, and
    // the step of 4 lands on the last NUL.
    for (const char* entry = list.data(); *entry && !found; entry += std::strlen(entry) + 1)
        found = lpszSuiteToValidate && std::strcmp(entry, lpszSuiteToValidate) == 0;
    kWriteDetailLog("CEnvironment::kValidateProductSuite() return %s LastError=%u\n",
                    found ? "TRUE" : "FALSE", GetLastError());
    kWriteDetailLog("  lpszSuiteToValidate=[%s]\n",
                    lpszSuiteToValidate ? lpszSuiteToValidate : "(null)");
    return found;
}

namespace {

// Several failures share exit point 3, so the reason text is what tells them apart in the log.
BOOL administratorsAnswer(BOOL result, int exitPoint, const char* reason) {
    kWriteDetailLog("CEnvironment::kCheckAdministrators() return %s (%d) LastError=%u %s\n",
                    result ? "TRUE" : "FALSE", exitPoint, GetLastError(), reason);
    return result;
}

struct HandleCloser {
    void operator()(void* handle) const { CloseHandle(handle); }
};

// A SID from AllocateAndInitializeSid has to be released with FreeSid.
struct SidFreer {
    void operator()(void* sid) const { FreeSid(sid); }
};

}  // namespace

// Compares each group SID in the process token with the built-in Administrators SID. A step that
// fails answers FALSE, so that result can also mean that the membership could not be determined.
BOOL CEnvironment::kCheckAdministrators() {
    // Windows 9x has no process tokens or administrators group, so every user there passes.
    if (kIsWin9x())
        return administratorsAnswer(TRUE, 1, "Windows 9x.");
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened))
        return administratorsAnswer(FALSE, 2, "OpenProcessToken fail.");
    std::unique_ptr<void, HandleCloser> token(opened);
    DWORD size = 0;
    // The call without a buffer is meant to fail and only reports the size needed; success would
    // leave nothing to read and is treated as a failure.
    if (GetTokenInformation(token.get(), TokenGroups, nullptr, 0, &size))
        return administratorsAnswer(FALSE, 3, "GetTokenInformation succeeded without a buffer.");
    // Has to follow the sizing call directly, since a log line in between could reset the error
    // code.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return administratorsAnswer(FALSE, 3, "GetTokenInformation fail.");
    if (size == 0)
        return administratorsAnswer(FALSE, 3, "GetTokenInformation size is 0.");
    // The SID pointers in the group entries point into this same buffer, so it has to stay alive
    // and unmoved until the loop is done.
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token.get(), TokenGroups, buffer.data(), size, &size))
        return administratorsAnswer(FALSE, 3, "GetTokenInformation fail.");
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID made = nullptr;
    // Two sub-authorities, 32 for the built-in domain and 544 for its administrators, give
    // S-1-5-32-544, which is the same on every machine and in every display language.
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                  0, 0, 0, 0, 0, &made))
        return administratorsAnswer(FALSE, 3, "AllocateAndInitializeSid fail.");
    std::unique_ptr<void, SidFreer> administrators(made);
    // Every group counts, deny-only ones too: the attributes are not looked at.
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    const SID_AND_ATTRIBUTES* entries = groups->Groups;
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        if (EqualSid(entries[i].Sid, administrators.get()))
            return administratorsAnswer(TRUE, 4, "Administrators.");
    }
    return administratorsAnswer(FALSE, 5, "not Administrators.");
}

namespace {

const char* stateName(DWORD state) {
    switch (state) {
        case SERVICE_STOPPED:
            return "SERVICE_STOPPED";
        case SERVICE_START_PENDING:
            return "SERVICE_START_PENDING";
        case SERVICE_STOP_PENDING:
            return "SERVICE_STOP_PENDING";
        case SERVICE_RUNNING:
            return "SERVICE_RUNNING";
        case SERVICE_CONTINUE_PENDING:
            return "SERVICE_CONTINUE_PENDING";
        case SERVICE_PAUSE_PENDING:
            return "SERVICE_PAUSE_PENDING";
        case SERVICE_PAUSED:
            return "SERVICE_PAUSED";
        default:
            return "None";
    }
}

// Whether one batch of entries holds the cluster service.
bool batchHoldsCluster(const ENUM_SERVICE_STATUSA* entries, DWORD count) {
    for (DWORD i = 0; i < count; ++i) {
        if (_stricmp(entries[i].lpServiceName, kClusterServiceName) == 0) {
            kWriteDetailLog("DisplayName:[%s],ServiceName:[%s], Status:[%s]\n",
                            entries[i].lpDisplayName, entries[i].lpServiceName,
                            stateName(entries[i].ServiceStatus.dwCurrentState));
            return true;
        }
    }
    return false;
}

}  // namespace

// Depends on m_bServer, so kGetOsVersionCheck has to run first; without it the answer is 0. The
// list is read batch by batch to its end even after a match, and a failure in a later batch turns
// the result into 99.
int CEnvironment::kCheckClusterService() {
    if (kIsWin9x() || !m_bServer) {
        kWriteDetailLog("CEnvironment::kCheckClusterServer Cluster Service none \n");
        return 0;
    }
    // Records hold pointers, so the buffer is kept in pointer-aligned units.
    std::vector<ENUM_SERVICE_STATUSA> buffer(kServiceBufferSize / sizeof(ENUM_SERVICE_STATUSA));
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
    if (!manager) {
        kWriteDetailLog(
            "CEnvironment::kCheckClusterService() return [99] (2) LastError=%u "
            "OpenSCManager fail.\n",
            GetLastError());
        return 99;
    }
    int result = 0;
    // Carries the position in the list from one call to the next; it must start at 0 and must not
    // be reset inside the loop.
    DWORD resume = 0;
    for (;;) {
        std::memset(buffer.data(), 0, kServiceBufferSize);
        DWORD needed = 0, returned = 0;
        // All states are asked for, so a stopped cluster service counts as installed too.
        const BOOL done =
            EnumServicesStatusA(manager, SERVICE_WIN32, SERVICE_STATE_ALL, buffer.data(),
                                kServiceBufferSize, &needed, &returned, &resume);
        // Saved at once, because the log line in batchHoldsCluster may reset the thread's last
        // error.
        const DWORD error = done ? ERROR_SUCCESS : GetLastError();
        // ERROR_MORE_DATA is no failure: the entries returned so far are valid and the loop
        // fetches the rest.
        if (!done && error != ERROR_MORE_DATA) {
            kWriteDetailLog(
                "CEnvironment::kCheckClusterService() return [99] (3) LastError=%u "
                "EnumServicesStatus fail.\n",
                error);
            CloseServiceHandle(manager);
            return 99;
        }
        if (batchHoldsCluster(buffer.data(), returned))
            result = 1;
        if (done)
            break;
    }
    CloseServiceHandle(manager);
    kWriteDetailLogLevel("CEnvironment::kCheckClusterService() return [%d] (1) LastError=%u\n",
                         result, GetLastError());
    return result;
}

// Asks for the real processor, since GetSystemInfo describes an x86 one to a 32-bit process on x64
// Windows. Before XP it returns TRUE and leaves the structure untouched, so the caller has to
// supply its own defaults.
BOOL CEnvironment::kGetNativeSystemInfo(SYSTEM_INFO* pSystemInfo) {
    if (!kIsWinXP()) {
        kWriteDetailLogLevel("CEnvironment::kGetNativeSystemInfo() return TRUE (1) LastError=%u\n",
                             GetLastError());
        return TRUE;
    }
    HMODULE kernel = LoadLibraryA("Kernel32.dll");
    if (!kernel) {
        kWriteDetailLog(
            "CEnvironment::kGetNativeSystemInfo() return FALSE (2) LastError=%u "
            "LoadLibrary fail.\n",
            GetLastError());
        return FALSE;
    }
    using GetNativeSystemInfoFunc = void (*)(LPSYSTEM_INFO);
    // Bound at run time because older systems lack the function, and a static import would keep
    // the whole module from loading there.
    auto getInfo = reinterpret_cast<GetNativeSystemInfoFunc>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "GetNativeSystemInfo")));
    if (!getInfo) {
        kWriteDetailLog(
            "CEnvironment::kGetNativeSystemInfo() return FALSE (3) LastError=%u "
            "GetProcAddress fail.\n",
            GetLastError());
        FreeLibrary(kernel);
        return FALSE;
    }
    // Filled locally first, so the caller's structure changes only on success and a null pointer
    // is accepted.
    SYSTEM_INFO info = {};
    getInfo(&info);
    FreeLibrary(kernel);
    if (pSystemInfo)
        *pSystemInfo = info;
    return TRUE;
}

// Stores its finding in m_bWOW64, from which kIsWOW64 later answers. It needs m_bAMD64 from the
// processor classification and returns FALSE at once without it.
BOOL CEnvironment::kIsWow64Process() {
    if (m_bAMD64 != TRUE)
        return FALSE;
    HMODULE kernel = LoadLibraryA("Kernel32.dll");
    if (!kernel) {
        kWriteDetailLog(
            "CEnvironment::kIsWow64Process() return FALSE (1) LastError=%u "
            "LoadLibrary fail.\n",
            GetLastError());
        return FALSE;
    }
    using IsWow64ProcessFunc = BOOL (*)(HANDLE, PBOOL);
    auto isWow64 = reinterpret_cast<IsWow64ProcessFunc>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")));
    if (!isWow64) {
        kWriteDetailLog(
            "CEnvironment::kIsWow64Process() return FALSE (2) LastError=%u "
            "GetProcAddress fail.\n",
            GetLastError());
        FreeLibrary(kernel);
        return FALSE;
    }
    // Starts from the stored value, which changes only when the query succeeds; after a failed
    // query the previous answer is returned.
    BOOL answer = m_bWOW64;
    if (isWow64(GetCurrentProcess(), &answer))
        m_bWOW64 = answer;
    FreeLibrary(kernel);
    return m_bWOW64 == TRUE;
}
