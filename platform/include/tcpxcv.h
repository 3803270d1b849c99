// The standard TCP/IP port monitor's exchange records for XcvData "GetConfigInfo": the request
// CONFIG_INFO_DATA_1 and the reply PORT_DATA_1, with Windows' sizes and offsets (the text
// fields are UTF-16 arrays).
#pragma once

#include <cstddef>

#include <windef.h>

// Fixes the byte layout of the request and the reply that pass through XcvData as raw buffers,
// along with the lengths and protocol codes they use. The lengths size the arrays of PORT_DATA_1,
// so changing one moves every later field; the static asserts then stop the build.
constexpr DWORD MAX_PORTNAME_LEN = 64;
constexpr DWORD MAX_NETWORKNAME_LEN = 49;
constexpr DWORD MAX_SNMP_COMMUNITY_STR_LEN = 33;
constexpr DWORD MAX_QUEUENAME_LEN = 33;
constexpr DWORD MAX_IPADDR_STR_LEN = 16;

constexpr DWORD PROTOCOL_RAWTCP_TYPE = 1;
constexpr DWORD PROTOCOL_LPR_TYPE = 2;

typedef struct _CONFIG_INFO_DATA_1 {
    BYTE Reserved[128];
    DWORD dwVersion;
} CONFIG_INFO_DATA_1, *PCONFIG_INFO_DATA_1;
static_assert(sizeof(CONFIG_INFO_DATA_1) == 132, "CONFIG_INFO_DATA_1");
static_assert(offsetof(CONFIG_INFO_DATA_1, dwVersion) == 128, "CONFIG_INFO_DATA_1.dwVersion");

typedef struct _PORT_DATA_1 {
    char16_t sztPortName[MAX_PORTNAME_LEN];
    DWORD dwVersion;
    DWORD dwProtocol;
    DWORD cbSize;
    DWORD dwReserved;
    char16_t sztHostAddress[MAX_NETWORKNAME_LEN];
    char16_t sztSNMPCommunity[MAX_SNMP_COMMUNITY_STR_LEN];
    // The two arrays before this field take 98 and 66 bytes, so it lands on 144 + 98 + 66 = 308,
    // already aligned for a DWORD.
    DWORD dwDoubleSpool;
    char16_t sztQueue[MAX_QUEUENAME_LEN];
    char16_t sztIPAddress[MAX_IPADDR_STR_LEN];
    // These bytes end at 410 + 540 = 950; two bytes of padding then bring dwPortNumber to 952.
    BYTE Reserved[540];
    DWORD dwPortNumber;
    DWORD dwSNMPEnabled;
    DWORD dwSNMPDevIndex;
} PORT_DATA_1, *PPORT_DATA_1;
static_assert(sizeof(PORT_DATA_1) == 964, "PORT_DATA_1");
static_assert(offsetof(PORT_DATA_1, dwVersion) == 128, "PORT_DATA_1.dwVersion");
static_assert(offsetof(PORT_DATA_1, sztHostAddress) == 144, "PORT_DATA_1.sztHostAddress");
static_assert(offsetof(PORT_DATA_1, sztSNMPCommunity) == 242, "PORT_DATA_1.sztSNMPCommunity");
static_assert(offsetof(PORT_DATA_1, dwDoubleSpool) == 308, "PORT_DATA_1.dwDoubleSpool");
static_assert(offsetof(PORT_DATA_1, sztQueue) == 312, "PORT_DATA_1.sztQueue");
static_assert(offsetof(PORT_DATA_1, sztIPAddress) == 378, "PORT_DATA_1.sztIPAddress");
static_assert(offsetof(PORT_DATA_1, dwPortNumber) == 952, "PORT_DATA_1.dwPortNumber");
static_assert(offsetof(PORT_DATA_1, dwSNMPDevIndex) == 960, "PORT_DATA_1.dwSNMPDevIndex");
