// The machine's sessions and processes (the terminal-services and process-status libraries,
// reached as the virtual modules "wtsapi32.dll" and "psapi.dll"), the system version, and the
// debugger output and message boxes, which are recorded for tests and never block.
//
// Machine settings read here:
//   "Sessions"   "id:state:user;..." (state as a number or a name such as "Active"); by
//                default session 0 "Services" is disconnected and session 1 "Console" is
//                active with the interactive user (connected without a user when nobody is
//                logged on),
//   "Processes"  "id:image:owner;..." added to the processes always there (the idle process
//                0, "System" 4, "services.exe", "spoolsv.exe", the desktop shell
//                "Explorer.EXE" owned by the explorer owner when there is one, and the
//                calling process),
//   "OsVersion"  "major.minor.build" (default "10.0.19045"), "ProductType" (default 1),
//                "CSDVersion" (default empty).
#pragma once

#include <string>
#include <vector>

#include "platform/core/types.h"

// Terminal services.
typedef enum _WTS_CONNECTSTATE_CLASS {
    WTSActive,
    WTSConnected,
    WTSConnectQuery,
    WTSShadow,
    WTSDisconnected,
    WTSIdle,
    WTSListen,
    WTSReset,
    WTSDown,
    WTSInit
} WTS_CONNECTSTATE_CLASS;

typedef enum _WTS_INFO_CLASS {
    WTSInitialProgram,
    WTSApplicationName,
    WTSWorkingDirectory,
    WTSOEMId,
    WTSSessionId,
    WTSUserName,
    WTSWinStationName,
    WTSDomainName,
    WTSConnectState,
    WTSClientBuildNumber,
    WTSClientName
} WTS_INFO_CLASS;

typedef struct _WTS_SESSION_INFOW {
    DWORD SessionId;
    LPWSTR pWinStationName;
    WTS_CONNECTSTATE_CLASS State;
} WTS_SESSION_INFOW, *PWTS_SESSION_INFOW;

#define WTS_CURRENT_SERVER_HANDLE (static_cast<HANDLE>(nullptr))

// Processes.
constexpr DWORD PROCESS_TERMINATE = 0x0001;
constexpr DWORD PROCESS_VM_READ = 0x0010;
constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;
constexpr DWORD PROCESS_ALL_ACCESS = 0x001FFFFF;

// Versions. The service-pack text is UTF-16, so that the records have their Windows sizes.
typedef struct _OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char16_t szCSDVersion[128];
} OSVERSIONINFOW, *LPOSVERSIONINFOW;
static_assert(sizeof(OSVERSIONINFOW) == 276, "OSVERSIONINFOW");

typedef struct _OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char16_t szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
} OSVERSIONINFOEXW, *LPOSVERSIONINFOEXW;
static_assert(sizeof(OSVERSIONINFOEXW) == 284, "OSVERSIONINFOEXW");

constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr BYTE VER_NT_WORKSTATION = 1;
constexpr BYTE VER_NT_DOMAIN_CONTROLLER = 2;
constexpr BYTE VER_NT_SERVER = 3;

// Message boxes.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_APPLMODAL = 0x0;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_TOPMOST = 0x40000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

extern "C" {
BOOL WTSEnumerateSessionsW(HANDLE server, DWORD reserved, DWORD version,
                           PWTS_SESSION_INFOW* sessionInfo, DWORD* count);
BOOL WTSQuerySessionInformationW(HANDLE server, DWORD sessionId, WTS_INFO_CLASS infoClass,
                                 LPWSTR* buffer, DWORD* bytesReturned);
void WTSFreeMemory(PVOID memory);
BOOL ProcessIdToSessionId(DWORD processId, DWORD* sessionId);
DWORD WTSGetActiveConsoleSessionId();

HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
BOOL EnumProcesses(DWORD* processIds, DWORD size, DWORD* bytesReturned);
BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD size, LPDWORD needed);
DWORD GetModuleBaseNameW(HANDLE process, HMODULE module, LPWSTR baseName, DWORD size);

BOOL GetVersionExW(LPOSVERSIONINFOW versionInformation);

void OutputDebugStringW(LPCWSTR text);
void OutputDebugStringA(LPCSTR text);
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// ieframe.dll: S_OK and whether the process runs in Internet Explorer's protected mode.
HRESULT IEIsProtectedModeProcess(BOOL* result);
// The calling thread's active window; the stand-in machine has no windows yet, so null.
HWND GetActiveWindow();
}

namespace platform {

// Blocks handed out by the terminal-services calls and not yet freed.
size_t outstandingSessionBlocks();

// What the debugger would have shown, in order.
std::vector<std::wstring> recordedDebugOutput();

struct MessageBoxRecord {
    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT type;
};
std::vector<MessageBoxRecord> recordedMessageBoxes();
// The answers of the next message boxes, in order; once they are used up every box answers
// IDOK. Cleared, with the records, for every test.
void scriptMessageBoxAnswers(const std::vector<int>& answers);

}  // namespace platform
