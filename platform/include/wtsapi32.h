// Terminal services (the virtual module "wtsapi32.dll"): the machine's sessions.
//
// Machine setting "Sessions": "id:state:user;..." (state as a number or a name such as
// "Active"); by default session 0 "Services" is disconnected and session 1 "Console" is
// active with the interactive user (connected without a user when nobody is logged on).
#pragma once

#include <windef.h>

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

extern "C" {
BOOL WTSEnumerateSessionsW(HANDLE server, DWORD reserved, DWORD version,
                           PWTS_SESSION_INFOW* sessionInfo, DWORD* count);
BOOL WTSQuerySessionInformationW(HANDLE server, DWORD sessionId, WTS_INFO_CLASS infoClass,
                                 LPWSTR* buffer, DWORD* bytesReturned);
void WTSFreeMemory(PVOID memory);
BOOL ProcessIdToSessionId(DWORD processId, DWORD* sessionId);
DWORD WTSGetActiveConsoleSessionId();
}
