// The job-information lookup: what only the host knows about a job, written into the reader's
// working GLOBALQIJL at its first job text: a track ID from the maker's track-ID library, the
// computer's name, the user's login name and the computer's address. Every step is optional:
// what cannot be had leaves its field as it was. The values are outside input for the job
// header, so they are copied with bounded copies and never written to the log.
#include "driver/gr/mono/qivs/post/qijllib/qijlconf.h"

#include <TrackIdLibrary.h>
#include <windows.h>
#include <winsock.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/foundation/ModuleIni.h"
#include "common/foundation/ProcCast.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_writer.h"
#include "driver/gr/mono/qivs/post/qijllib/readqijl.h"

namespace {

constexpr DWORD kTrackIdUseDefault = 1;
constexpr size_t kDriverDataKeySize = 1024;
constexpr char kDriverDataKey[] =
    "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\%s\\PrinterDriverData";
constexpr char kTrackIdUse[] = "TrackIDUse";

constexpr size_t kTrackIdCharacters = 21;  // TRACKID less its NUL
constexpr DWORD kComputerNameSize = 16;
constexpr DWORD kUserNameSize = 257;
constexpr size_t kComputerNameBytes = 64;
constexpr size_t kLoginNameBytes = 20;
constexpr int kHostNameSize = 256;
constexpr WORD kSocketsVersion = MAKEWORD(1, 1);

// --- the track ID ---------------------------------------------------------------------------

// The value of TrackIDUse in the key; the default when the key or a 32-bit value is missing.
DWORD readTrackIdUse(const char* key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return kTrackIdUseDefault;
    DWORD use = kTrackIdUseDefault;
    DWORD size = sizeof use;
    const LSTATUS rc = RegQueryValueExA(opened, kTrackIdUse, nullptr, nullptr,
                                        reinterpret_cast<BYTE*>(&use), &size);
    RegCloseKey(opened);
    return rc == ERROR_SUCCESS && size == sizeof use ? use : kTrackIdUseDefault;
}

// Copies the characters the library made; one that claims more than the buffer holds is read
// no further than the buffer.
void takeTrackId(GLOBALQIJL& g, const char* id, DWORD length, size_t capacity) {
    const size_t n = std::min({static_cast<size_t>(length), capacity, kTrackIdCharacters});
    std::memcpy(g.TRACKID, id, n);
    g.TRACKID[n] = '\0';
}

void makeTrackId(PJLPARSER* parser) {
    HMODULE library = LoadTrackID(parser);
    if (!library)
        return;
    auto make = procCast<TIMakeTrackIDProc>(GetProcAddress(library, "TIMakeTrackID"));
    if (make) {
        char id[TI_TRACKID_SIZE];
        DWORD length = TI_TRACKID_SIZE;
        if (make(0, id, &length) == 0)
            takeTrackId(parser->global, id, length, sizeof id);
    }
    FreeLibrary(library);
}

// --- the host -------------------------------------------------------------------------------

void readComputerName(GLOBALQIJL& g) {
    char name[kComputerNameSize] = {};
    DWORD size = kComputerNameSize;
    if (GetComputerNameA(name, &size))
        pjl_copy_string(g.host_computer_name, kComputerNameBytes, name);
}

void readLoginName(GLOBALQIJL& g) {
    char name[kUserNameSize] = {};
    DWORD size = kUserNameSize;
    if (GetUserNameA(name, &size))
        pjl_copy_string(g.host_login_name, kLoginNameBytes, name);
}

// The first address of the host's own name, dotted; nothing when the name does not resolve.
void writeHostAddress(GLOBALQIJL& g, LPFN_GETHOSTNAME getHostName,
                      LPFN_GETHOSTBYNAME getHostByName) {
    char name[kHostNameSize] = {};
    if (getHostName(name, kHostNameSize) != 0)
        return;
    const hostent* host = getHostByName(name);
    if (!host || !host->h_addr_list || !host->h_addr_list[0] || host->h_length < 4)
        return;
    const auto* a = reinterpret_cast<const unsigned char*>(host->h_addr_list[0]);
    std::snprintf(g.ipAddress, sizeof g.ipAddress, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
}

void readIpAddress(GLOBALQIJL& g) {
    HMODULE sockets = LoadLibraryA("WSOCK32.DLL");
    if (!sockets)
        return;
    auto startup = procCast<LPFN_WSASTARTUP>(GetProcAddress(sockets, "WSAStartup"));
    auto getHostName = procCast<LPFN_GETHOSTNAME>(GetProcAddress(sockets, "gethostname"));
    auto getHostByName = procCast<LPFN_GETHOSTBYNAME>(GetProcAddress(sockets, "gethostbyname"));
    auto cleanup = procCast<LPFN_WSACLEANUP>(GetProcAddress(sockets, "WSACleanup"));
    WSADATA data;
    if (startup && getHostName && getHostByName && cleanup &&
        startup(kSocketsVersion, &data) == 0) {
        writeHostAddress(g, getHostName, getHostByName);
        cleanup();
    }
    FreeLibrary(sockets);
}

}  // namespace

DWORD pjl_chk_trackiduse(PJLPARSER* parser, const char* printerName) {
    if (!parser || !printerName) {
        POSTLOG_Exception("pjl_chk_trackiduse", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return kTrackIdUseDefault;
    }
    char* key = static_cast<char*>(HeapAlloc(parser->heap, HEAP_ZERO_MEMORY, kDriverDataKeySize));
    if (!key) {
        POSTLOG_Exception("pjl_chk_trackiduse", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return kTrackIdUseDefault;
    }
    // A name too long for the key would name another key once cut: it is refused.
    DWORD use = kTrackIdUseDefault;
    const int n = std::snprintf(key, kDriverDataKeySize, kDriverDataKey, printerName);
    if (n < 0 || static_cast<size_t>(n) >= kDriverDataKeySize)
        POSTLOG_Exception("pjl_chk_trackiduse", __FILE__, __LINE__, POSTLOG_TRUE_EXCEPTION);
    else
        use = readTrackIdUse(key);
    HeapFree(parser->heap, 0, key);
    return use;
}

HMODULE LoadTrackID(PJLPARSER* parser) {
    if (!parser || !parser->module) {
        POSTLOG_Exception("LoadTrackID", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    const std::wstring path =
        ModuleIni::getPath(parser->module, ModuleIniKeys::TrackID_DllName, ModuleIniKeys::gr_scope);
    if (path.empty()) {
        POSTLOG_Exception("LoadTrackID", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    HMODULE library = LoadLibraryW(path.c_str());
    if (!library)
        POSTLOG_Exception("LoadTrackID", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
    return library;
}

int getQIVSJobInfo(PJLPARSER* parser) {
    if (!parser) {
        POSTLOG_Exception("getQIVSJobInfo", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    GLOBALQIJL& g = parser->global;
    if (pjl_chk_trackiduse(parser, g.HOSTPRINTERNAME) == 0)
        std::memset(g.TRACKID, 0, sizeof g.TRACKID);
    else if (g.TRACKID[0] == '\0')
        makeTrackId(parser);  // a job text that gives a track ID keeps it
    readComputerName(g);
    readLoginName(g);
    readIpAddress(g);
    return 0;
}
