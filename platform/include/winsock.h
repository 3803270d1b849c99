// Windows sockets, as far as a program asks for its own host name and address. The virtual
// system module WSOCK32.DLL exports WSAStartup, gethostname, gethostbyname and WSACleanup by
// name only: callers bind them with GetProcAddress through the LPFN_ types below. It never
// touches the real network; it answers from machine settings:
//   "HostName"     the name gethostname gives (default: the machine's "ComputerName");
//   "HostAddress"  the IPv4 address, dotted, that gethostbyname gives for that name (default
//                  "127.0.0.1"; empty or not an address: the name does not resolve).
// Failures follow Windows: WSAStartup answers its error code, the others SOCKET_ERROR or null
// with the code in the thread's last error.
#pragma once

#include <windef.h>

constexpr int WSADESCRIPTION_LEN = 256;
constexpr int WSASYS_STATUS_LEN = 128;

// The 64-bit layout.
typedef struct WSAData {
    WORD wVersion;
    WORD wHighVersion;
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
} WSADATA, *LPWSADATA;
static_assert(sizeof(WSADATA) == 408, "WSADATA");

// Owned by the sockets layer, one per thread, valid until the thread's next lookup.
struct hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;  // addresses in network byte order, null-terminated
};
static_assert(sizeof(hostent) == 32, "hostent");

typedef int (*LPFN_WSASTARTUP)(WORD versionRequested, LPWSADATA data);
typedef int (*LPFN_WSACLEANUP)();
typedef int (*LPFN_GETHOSTNAME)(char* name, int nameLength);
typedef struct hostent* (*LPFN_GETHOSTBYNAME)(const char* name);

constexpr int SOCKET_ERROR = -1;

constexpr int WSAEFAULT = 10014;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;
