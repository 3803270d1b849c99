// The network shares of the machine ("netapi32.dll"). The shares are the machine setting
// "Shares" ("name|path;name|path"); the setting "ServerService" "stopped" makes every call
// answer NERR_ServerNotStarted. Buffers come from the call and go back with NetApiBufferFree.
#pragma once

#include <windef.h>

typedef DWORD NET_API_STATUS;
typedef LPWSTR LMSTR;

constexpr NET_API_STATUS NERR_Success = 0;
constexpr NET_API_STATUS NERR_ServerNotStarted = 2114;
constexpr DWORD MAX_PREFERRED_LENGTH = 0xFFFFFFFF;
constexpr DWORD STYPE_DISKTREE = 0;

typedef struct _SHARE_INFO_502 {
    LMSTR shi502_netname;
    DWORD shi502_type;
    LMSTR shi502_remark;
    DWORD shi502_permissions;
    DWORD shi502_max_uses;
    DWORD shi502_current_uses;
    LMSTR shi502_path;
    LMSTR shi502_passwd;
    DWORD shi502_reserved;
    void* shi502_security_descriptor;
} SHARE_INFO_502, *PSHARE_INFO_502, *LPSHARE_INFO_502;

extern "C" {
// Local shares only, level 502, all at once (the resume handle is left at 0).
NET_API_STATUS NetShareEnum(LMSTR serverName, DWORD level, LPBYTE* buffer, DWORD preferredLength,
                            LPDWORD entriesRead, LPDWORD totalEntries, LPDWORD resumeHandle);
NET_API_STATUS NetApiBufferFree(LPVOID buffer);
}
