// Classification of the running system, the kind predicates and the platform names.
#include "installer/support/Environment.h"

#include "installer/support/DetailLog.h"

// Zero until kGetOsVersionCheck has run, and zero equals no kind, so every kind predicate answers
// FALSE before that.
DWORD CEnvironment::OsKindFlags = 0;
// Set by kGetOsVersionCheck and read by kCheckClusterService; kIsServer asks the system again
// instead of reading it.
BOOL CEnvironment::m_bServer = FALSE;
// At most one of m_bX86 and m_bAMD64 is TRUE; both are FALSE for another processor architecture.
BOOL CEnvironment::m_bX86 = FALSE;
BOOL CEnvironment::m_bAMD64 = FALSE;
BOOL CEnvironment::m_bWOW64 = FALSE;

namespace {

// Bits that lie beside the kind and must be masked off before a comparison: 0x1010080 without them
// is 0x80, kOsKindWin7.
constexpr DWORD kExtraBits = kOsKindServer | kOsKindTerminalService;

DWORD kind() {
    return CEnvironment::OsKindFlags & ~kExtraBits;
}

// Compares whole values, not bits, so a caller has to list each kind it accepts; a newer kind is
// not implied by an older one.
bool kindIsOneOf(std::initializer_list<DWORD> kinds) {
    for (DWORD k : kinds)
        if (kind() == k)
            return true;
    return false;
}

// The error code is read before the line is written, because a written line resets the thread's
// last error. With level logging on, asking any predicate can therefore lose an error code the
// caller has not saved yet.
BOOL answer(const char* name, BOOL result) {
    kWriteDetailLogLevel("CEnvironment::%s() return %s (1) LastError=%u\n", name,
                         result ? "TRUE" : "FALSE", GetLastError());
    return result;
}

// The kind of a platform id and version; 0 for a platform the installer does not know.
DWORD kindOf(DWORD platformId, DWORD major, DWORD minor) {
    // The 9x line is told apart by minor version alone: 4.0 is Windows 95, 4.10 is Windows 98, and
    // any other minor, such as 4.90, counts as Windows Me.
    if (platformId == VER_PLATFORM_WIN32_WINDOWS)
        return minor == 0 ? kOsKindWin95 : minor == 10 ? kOsKindWin98 : kOsKindWinMe;
    if (platformId != VER_PLATFORM_WIN32_NT)
        return 0;
    if (major == 4)
        return kOsKindWinNT4;
    // The second version query refines 6.1 and later.
    if (major == 6)
        return kOsKindWinVista;
    if (major >= 7)
        return kOsKindWin7;
    // Reached by 5.x: 5.0 gives Windows 2000, while 5.1 and 5.2 both give the XP kind.
    return minor == 0 ? kOsKindWin2000 : kOsKindWinXP;
}

// GetVersionExA tells the two structure forms apart by the size member, so it has to be set after
// the clearing and before the call. The cast works because the extended structure begins with the
// fields of the basic one.
bool versionEx(OSVERSIONINFOEXA& info) {
    info = {};
    info.dwOSVersionInfoSize = sizeof info;
    return GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info)) != FALSE;
}

void classifyProcessor(const SYSTEM_INFO& info) {
    switch (info.wProcessorArchitecture) {
        case PROCESSOR_ARCHITECTURE_INTEL:
            CEnvironment::m_bX86 = TRUE;
            CEnvironment::m_bAMD64 = FALSE;
            break;
        case PROCESSOR_ARCHITECTURE_AMD64:
            CEnvironment::m_bX86 = FALSE;
            CEnvironment::m_bAMD64 = TRUE;
            break;
        default:
            CEnvironment::m_bX86 = FALSE;
            CEnvironment::m_bAMD64 = FALSE;
            break;
    }
}

}  // namespace

// Works in stages: basic version, kind, extended version, processor, WOW64, then the two extra
// bits. Each stage relies on the state stored by the one before, since the predicates called here
// read OsKindFlags. It also returns FALSE for systems older than Windows 2000 and for a WOW64
// process; the kind found so far then stays in OsKindFlags, so kIsWin9x and the like still answer
// correctly after such a refusal.
BOOL CEnvironment::kGetOsVersionCheck() {
    OsKindFlags = 0;
    m_bServer = FALSE;
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    // The basic structure is asked for first because the oldest systems reject the size of the
    // extended one; that is queried only after kIsWin2k has ruled them out.
    if (!GetVersionExA(&info)) {
        kWriteDetailLog("CEnvironment::kGetOsVersionCheck() return FALSE (1) LastError=%u\n",
                        GetLastError());
        return FALSE;
    }
    kWriteDetailLog(
        "CEnvironment::kGetOsVersionCheck dwPlatformId=[%u] dwMajorVersion=[%u] "
        "dwMinorVersion=[%u]\n",
        info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
    OsKindFlags = kindOf(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
    if (OsKindFlags == 0) {
        kWriteDetailLog("CEnvironment::kGetOsVersionCheck() return FALSE (3) LastError=%u\n",
                        GetLastError());
        return FALSE;
    }
    if (!kIsWin2k()) {
        kWriteDetailLog(
            "CEnvironment::kGetOsVersionCheck() return FALSE (4) LastError=%u "
            "OsKindFlags=[%08X]\n",
            GetLastError(), OsKindFlags);
        return FALSE;
    }
    OSVERSIONINFOEXA ex;
    if (!versionEx(ex)) {
        kWriteDetailLog(
            "CEnvironment::kGetOsVersionCheck() return FALSE LastError=%u "
            "GetVersionEx(OSVERSIONINFOEX) fail.\n",
            GetLastError());
        return FALSE;
    }
    kWriteDetailLog(
        "CEnvironment::kGetOsVersionCheck dwMajorVersion=[%u] dwMinorVersion=[%u] "
        "wProductType=[%u]\n",
        ex.dwMajorVersion, ex.dwMinorVersion, ex.wProductType);
    // Anything but a workstation counts, so a domain controller is a server too.
    if (ex.dwPlatformId == VER_PLATFORM_WIN32_NT && ex.dwMajorVersion >= 5 &&
        ex.wProductType != VER_NT_WORKSTATION)
        m_bServer = TRUE;
    // Splits major version 6, which kindOf reports as Vista as a whole: 6.0 stays Vista, while
    // 6.1, 6.2 and 10.0 all become kOsKindWin7. That kind therefore means "6.1 or later".
    if (ex.dwMajorVersion == 6 && ex.dwMinorVersion == 0)
        OsKindFlags = kOsKindWinVista;
    else if ((ex.dwMajorVersion == 6 && ex.dwMinorVersion >= 1) || ex.dwMajorVersion >= 7)
        OsKindFlags = kOsKindWin7;

    // Defaults that the Windows 2000 kind keeps, as the native query below is made only from XP
    // on.
    m_bX86 = TRUE;
    m_bAMD64 = FALSE;
    m_bWOW64 = FALSE;
    if (kIsWinXP()) {
        SYSTEM_INFO system = {};
        if (!kGetNativeSystemInfo(&system)) {
            kWriteDetailLog("CEnvironment::kGetOsVersionCheck() return FALSE (5) LastError=%u\n",
                            GetLastError());
            return FALSE;
        }
        classifyProcessor(system);
    }
    // m_bAMD64 describes the machine, not the process, so a 32-bit process on 64-bit Windows gets
    // here and is refused. classifyProcessor must have run before, because kIsWow64Process answers
    // FALSE at once when m_bAMD64 is not set.
    if (m_bAMD64 && kIsWow64Process()) {
        kWriteDetailLog("CEnvironment::kGetOsVersionCheck detected a WOW64 process\n");
        return FALSE;
    }
    // The extra bits go in last. kind() masks them, so kIsServer still sees the right kind once
    // the terminal services bit is set.
    if (kIsInstallTerminalService())
        OsKindFlags |= kOsKindTerminalService;
    if (kIsServer())
        OsKindFlags |= kOsKindServer;
    kWriteDetailLog(
        "CEnvironment::kGetOsVersionCheck() return TRUE LastError=%u OsKindFlags=[%08X]\n",
        GetLastError(), OsKindFlags);
    return TRUE;
}

BOOL CEnvironment::kIsWin9x() {
    return answer("kIsWin9x", kindIsOneOf({kOsKindWin95, kOsKindWin98, kOsKindWinMe}));
}

// TRUE for NT 4 only, not for the later systems of the NT line.
BOOL CEnvironment::kIsWinnt() {
    return answer("kIsWinnt", kind() == kOsKindWinNT4);
}

// Means Windows 2000 or later; kIsWinXP is open-ended in the same way, whereas kIsWinVista and
// kIsWin7 each match a single kind.
BOOL CEnvironment::kIsWin2k() {
    return answer("kIsWin2k",
                  kindIsOneOf({kOsKindWin2000, kOsKindWinXP, kOsKindWinVista, kOsKindWin7}));
}

BOOL CEnvironment::kIsWinXP() {
    return answer("kIsWinXP", kindIsOneOf({kOsKindWinXP, kOsKindWinVista, kOsKindWin7}));
}

BOOL CEnvironment::kIsWinVista() {
    return answer("kIsWinVista", kind() == kOsKindWinVista);
}

BOOL CEnvironment::kIsWin7() {
    return answer("kIsWin7", kind() == kOsKindWin7);
}

BOOL CEnvironment::kIsWinVistaLater() {
    if (kIsWinVista()) {
        kWriteDetailLogLevel("CEnvironment::kIsWinVistaLater() return TRUE (1) LastError=%u\n",
                             GetLastError());
        return TRUE;
    }
    if (kIsWin7()) {
        kWriteDetailLogLevel("CEnvironment::kIsWinVistaLater() return TRUE (2) LastError=%u\n",
                             GetLastError());
        return TRUE;
    }
    return FALSE;
}

// Takes the product type from a fresh version query. Before Windows 2000, or when the query fails,
// the answer is FALSE.
BOOL CEnvironment::kIsServer() {
    if (!kIsWin2k())
        return FALSE;
    OSVERSIONINFOEXA ex;
    if (!versionEx(ex)) {
        kWriteDetailLogLevel("CEnvironment::kIsServer() return FALSE (1) LastError=%u\n",
                             GetLastError());
        return FALSE;
    }
    const BOOL server = ex.wProductType != VER_NT_WORKSTATION;
    kWriteDetailLogLevel("CEnvironment::kIsServer() return %s (%d) LastError=%u\n",
                         server ? "TRUE" : "FALSE", server ? 2 : 3, GetLastError());
    return server;
}

BOOL CEnvironment::kIsInstallTerminalService() {
    if (kIsWin2k()) {
        OSVERSIONINFOEXA ex;
        // versionEx stands first so that the fields are read only after a successful query. The
        // product type is tested as well because a workstation can carry the terminal suite bit
        // too.
        const BOOL terminal = versionEx(ex) && ex.wProductType != VER_NT_WORKSTATION &&
                              (ex.wSuiteMask & VER_SUITE_TERMINAL);
        kWriteDetailLogLevel(
            "CEnvironment::kIsInstallTerminalService() return %s (%d) "
            "LastError=%u\n",
            terminal ? "TRUE" : "FALSE", terminal ? 1 : 2, GetLastError());
        return terminal;
    }
    if (kIsWinnt()) {
        // NT 4 is asked through the product suite list in the registry instead of the suite mask.
        const BOOL terminal = kValidateProductSuite("Terminal Server");
        kWriteDetailLogLevel(
            "CEnvironment::kIsInstallTerminalService() return %s (3) "
            "LastError=%u\n",
            terminal ? "TRUE" : "FALSE", GetLastError());
        return terminal;
    }
    kWriteDetailLogLevel(
        "CEnvironment::kIsInstallTerminalService() return FALSE (4) LastError=%u\n",
        GetLastError());
    return FALSE;
}

BOOL CEnvironment::kIsX86() {
    return answer("kIsX86", m_bX86);
}

BOOL CEnvironment::kIsAMD64() {
    return answer("kIsAMD64", m_bAMD64);
}

BOOL CEnvironment::kIsWOW64() {
    return answer("kIsWOW64", m_bWOW64);
}

namespace {

CString named(const char* operation, const char* result) {
    kWriteDetailLogLevel("CEnvironment::%s() return [%s]\n", operation, result);
    return CString(result);
}

}  // namespace

// Everything that is not AMD64 gets the x86 name, including a system that has not been classified
// yet; kGetEnvironment falls back in the same way.
CString CEnvironment::kGetPerentDriverPlatform() {
    return named("kGetPerentDriverPlatform", m_bAMD64 ? "NTamd64" : "NTx86");
}

CString CEnvironment::kGetEnvironment() {
    if (kIsWin9x())
        return named("kGetEnvironment", "Windows 4.0");
    return named("kGetEnvironment", m_bAMD64 ? "Windows x64" : "Windows NT x86");
}

// Ignores case and gives an empty string for an unknown name. Two environments share "NTx86", so
// the way back through kConvPlatformToEnv needs a version to choose between them.
CString CEnvironment::kConvEnvToPlatform(CString strEnv) {
    kWriteDetailLogLevel("  strEnv=[%s]\n", strEnv.GetString());
    if (strEnv.CompareNoCase("Windows 4.0") == 0 || strEnv.CompareNoCase("Windows NT x86") == 0)
        return named("kConvEnvToPlatform", "NTx86");
    if (strEnv.CompareNoCase("Windows x64") == 0)
        return named("kConvEnvToPlatform", "NTamd64");
    return named("kConvEnvToPlatform", "");
}

// The version matters only for "NTx86": 0 gives "Windows 4.0", and any other value, such as 3,
// gives "Windows NT x86". An unknown platform is logged whatever the level and yields an empty
// string.
CString CEnvironment::kConvPlatformToEnv(CString strPlatform, DWORD dwVersion) {
    kWriteDetailLogLevel("  strPlatform=[%s] dwVersion=[%u]\n", strPlatform.GetString(), dwVersion);
    if (strPlatform.CompareNoCase("NTx86") == 0)
        return named("kConvPlatformToEnv", dwVersion == 0 ? "Windows 4.0" : "Windows NT x86");
    if (strPlatform.CompareNoCase("NTamd64") == 0)
        return named("kConvPlatformToEnv", "Windows x64");
    kWriteDetailLog(
        "kConvPlatformToEnv : Invalid parameter detect. strPlatform=[%s] "
        "dwVersion=[%d]\n",
        strPlatform.GetString(), static_cast<int>(dwVersion));
    return CString();
}
