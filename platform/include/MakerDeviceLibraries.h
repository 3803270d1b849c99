// The maker's device libraries as their callers see them: the device-communication library
// tonvexcb.dll (device management, MIB reads, the bidirectional port, direct SNMP) and the
// device-management library DVLApi64.dll (device management by printer name). Function
// types of the exports, the records the device-information functions hand out, and the codes
// their callers rely on. Texts are narrow unless the type says otherwise.
#pragma once

#include <cstddef>

#include <windows.h>

extern "C" {

// ---- Device management (both libraries) ----------------------------------------------------
typedef DWORD (*PMGetWinPrnAddr_t)(LPCSTR printerName, DWORD reserved, DWORD size, LPSTR address,
                                   DWORD flags);
typedef DWORD (*PMDevOpen_t)(LPCSTR address, DWORD port, DWORD flags, HANDLE* device);
typedef DWORD (*PMDevOpenEx_t)(LPCSTR address, DWORD port, DWORD flags, HANDLE* device,
                               DWORD version, LPCSTR community);
typedef DWORD (*PMDevClose_t)(HANDLE device, DWORD flags);
typedef DWORD (*PMDevConnectInfo_t)(HANDLE device, DWORD reserved, DWORD flags, DWORD* state);
// category: passed in holding a preset, comes back holding the category to ask for.
typedef DWORD (*PMDevGetCategory_t)(HANDLE device, DWORD kind, DWORD flags, DWORD* category);
typedef DWORD (*PMDevGetInfo_t)(HANDLE device, DWORD category, DWORD reserved, DWORD level,
                                DWORD index, DWORD flags, void** block);
typedef DWORD (*PMDevFreeInfo_t)(void* block, DWORD level, DWORD reserved, DWORD kind);
typedef DWORD (*PMDevGetFuncCategory_t)(HANDLE device, DWORD function, DWORD kind, DWORD flags,
                                        DWORD* category);
typedef DWORD (*PMDevGetFuncInfo_t)(HANDLE device, DWORD function, DWORD category, DWORD reserved,
                                    DWORD level, DWORD index, DWORD flags, void** block);
typedef DWORD (*PMDevFreeFuncInfo_t)(DWORD function, void* block, DWORD level, DWORD flags);
typedef DWORD (*PMDevGetMediaTypeList_t)(HANDLE device, DWORD kind, DWORD index, DWORD flags,
                                         void** list);
typedef DWORD (*PMDevFreeMediaTypeList_t)(void* list, DWORD flags);

// ---- MIB reads of tonvexcb.dll (non-zero / 1 on success) ------------------------------------
typedef BOOL (*MIBLoadModule_t)(HANDLE* mib);
typedef BOOL (*MIBUnloadModule_t)(HANDLE mib);
typedef BOOL (*MIBSetupCommunication_t)(HANDLE mib, LPCSTR address, LPCSTR community, LPCSTR oid,
                                        DWORD reserved, DWORD flags);
typedef BOOL (*MIBRequestValue_t)(HANDLE mib, DWORD pduType, LPSTR buffer, DWORD size, DWORD flags);
typedef BOOL (*MIBRequestdwValue_t)(HANDLE mib, DWORD pduType, DWORD* value, DWORD flags);
// The number of values under the identifier set up, found with requests of up to
// maxRepetitions values each, at most maxRequests of them.
typedef DWORD (*GetValueNum_t)(HANDLE mib, DWORD maxRepetitions, DWORD maxRequests);
// buffers: the address of a pointer to an array of count buffer addresses, each size bytes.
typedef BOOL (*MIBRequestValueEX_t)(HANDLE mib, LPSTR** buffers, DWORD size, DWORD count);
typedef BOOL (*MIBRequestdwValueEX_t)(HANDLE mib, DWORD* values, DWORD count);
typedef BOOL (*MIBEndCommunication_t)(HANDLE mib);

// ---- Bidirectional port of tonvexcb.dll -----------------------------------------------------
typedef BOOL (*VelmoInitializeBidiApiV2W_t)(void* entries);
typedef BOOL (*VelmoOpenPort2ExW_t)(LPCWSTR printerName, HANDLE* port, DWORD* status, DWORD version,
                                    LPCWSTR community);

typedef BOOL (*VelmoClosePort_t)(HANDLE port);
// function: filled with the handle of the requested function.
typedef BOOL (*VelmoRequest_t)(HANDLE port, HANDLE* function, DWORD functionId, DWORD* result);
typedef BOOL (*VelmoModelName_t)(HANDLE port, DWORD reserved, LPWSTR name, DWORD size);
// -1 on failure; for 32-bit data otherwise the number of values. sizeOut gets the data size.
typedef LONG (*VelmoGetData_t)(HANDLE function, DWORD valueId, void* buffer, DWORD size,
                               DWORD* sizeOut);
typedef DWORD (*VelmoLastError_t)();

// ---- Direct SNMP of tonvexcb.dll ------------------------------------------------------------
typedef HANDLE (*QSnmpCreateSession_t)(LPCSTR address, LPCSTR community, DWORD retries,
                                       DWORD timeoutMs);
typedef BOOL (*QSnmpCloseSession_t)(HANDLE session);
typedef BOOL (*QSnmpRequestszValue_t)(HANDLE session, DWORD pduType, LPCSTR* oids, DWORD oidCount,
                                      LPSTR* values, DWORD valueSize, DWORD valueCount,
                                      DWORD* returned, DWORD nonRepeaters, DWORD maxRepetitions);
typedef BOOL (*QSnmpRequestdwValue_t)(HANDLE session, DWORD pduType, LPCSTR* oids, DWORD oidCount,
                                      DWORD* values, DWORD valueCount, DWORD* returned,
                                      DWORD nonRepeaters, DWORD maxRepetitions);
typedef BOOL (*QSnmpRequestqwValue_t)(HANDLE session, DWORD pduType, LPCSTR* oids, DWORD oidCount,
                                      ULONGLONG* values, DWORD valueCount, DWORD* returned,
                                      DWORD nonRepeaters, DWORD maxRepetitions);

}  // extern "C"

// SNMP PDU types.
constexpr DWORD SNMP_PDU_GET_REQUEST = 0xA0;
constexpr DWORD SNMP_PDU_GETNEXT_REQUEST = 0xA1;
constexpr DWORD SNMP_PDU_GETBULK_REQUEST = 0xA5;

// Answers of the device-management functions that callers tell apart.
constexpr DWORD PMDEV_OK = 0;
constexpr DWORD PMDEV_NOT_ENOUGH_MEMORY = 12;  // temporary
constexpr DWORD PMDEV_NO_ADDRESS = 50;         // DVLApi64.dll: the printer has no address
constexpr DWORD PMDEV_TIMEOUT = 1053;          // temporary
constexpr DWORD PMDEV_CANCELLED = 1223;        // temporary
constexpr DWORD PMDEV_RETRY = 1237;            // temporary

// The 112-byte entry table VelmoInitializeBidiApiV2W fills; only five entries are used.
struct VelmoBidiApi_S {
    void* reserved0[2];
    VelmoClosePort_t closePort;  // 16
    VelmoRequest_t request;      // 24
    void* reserved1[1];
    VelmoModelName_t modelName;  // 40
    void* reserved2[1];
    VelmoGetData_t getData;  // 56
    void* reserved3[4];
    VelmoLastError_t lastError;  // 96
    void* reserved4[1];
};
static_assert(sizeof(VelmoBidiApi_S) == 112, "VelmoBidiApi_S size");
static_assert(offsetof(VelmoBidiApi_S, closePort) == 16, "closePort");
static_assert(offsetof(VelmoBidiApi_S, request) == 24, "request");
static_assert(offsetof(VelmoBidiApi_S, modelName) == 40, "modelName");
static_assert(offsetof(VelmoBidiApi_S, getData) == 56, "getData");
static_assert(offsetof(VelmoBidiApi_S, lastError) == 96, "lastError");

// ---- Records of the device-information functions --------------------------------------------
// A list: a count and an array of pointers to its entries.
struct PMDevList_S {
    DWORD count;
    DWORD reserved;
    void** entries;
};
static_assert(sizeof(PMDevList_S) == 16 && offsetof(PMDevList_S, entries) == 8, "PMDevList_S");

struct PMDevGeneral_S {
    LPSTR modelName;
    BYTE reserved[8];
    DWORD memorySize;  // bytes
    DWORD reserved2;
};
static_assert(offsetof(PMDevGeneral_S, memorySize) == 16, "PMDevGeneral_S");

// A tray of tonvexcb.dll.
struct PMDevTray_S {
    LPSTR name;
    BYTE reserved[24];
    DWORD firstDimension;   // millimetres
    DWORD secondDimension;  // millimetres
    BYTE reserved2[56];
    DWORD mediaType;  // single-bit media type value
    DWORD reserved3;
    BYTE* mediaBitmap;   // 256 bytes
    BYTE* customBitmap;  // 256 bytes
    DWORD reserved4;
    DWORD flags;  // bit 0 the tray flag, 0x100 a custom paper size
};
static_assert(offsetof(PMDevTray_S, firstDimension) == 32, "PMDevTray_S first");
static_assert(offsetof(PMDevTray_S, secondDimension) == 36, "PMDevTray_S second");
static_assert(offsetof(PMDevTray_S, mediaType) == 96, "PMDevTray_S media type");
static_assert(offsetof(PMDevTray_S, mediaBitmap) == 104, "PMDevTray_S bitmap");
static_assert(offsetof(PMDevTray_S, customBitmap) == 112, "PMDevTray_S custom bitmap");
static_assert(offsetof(PMDevTray_S, flags) == 124, "PMDevTray_S flags");

// A tray of DVLApi64.dll: no custom bitmap.
struct PMDevManagementTray_S {
    LPSTR name;
    BYTE reserved[24];
    DWORD firstDimension;
    DWORD secondDimension;
    BYTE reserved2[48];
    DWORD mediaType;
    DWORD reserved3;
    BYTE* mediaBitmap;
    DWORD reserved4;
    DWORD flags;
};
static_assert(offsetof(PMDevManagementTray_S, firstDimension) == 32, "management tray first");
static_assert(offsetof(PMDevManagementTray_S, secondDimension) == 36, "management tray second");
static_assert(offsetof(PMDevManagementTray_S, mediaType) == 88, "management tray media type");
static_assert(offsetof(PMDevManagementTray_S, mediaBitmap) == 96, "management tray bitmap");
static_assert(offsetof(PMDevManagementTray_S, flags) == 108, "management tray flags");

struct PMDevOption_S {
    DWORD code;
};

struct PMDevColor_S {
    DWORD colorants;
};

struct PMDevPlugin_S {
    LPSTR name;
    BYTE reserved[8];
    DWORD status;  // 1: installed and active
};
static_assert(offsetof(PMDevPlugin_S, status) == 16, "PMDevPlugin_S");

struct PMDevPluginList_S {
    BYTE reserved[16];
    DWORD count;
    DWORD reserved2;
    void** entries;
};
static_assert(offsetof(PMDevPluginList_S, count) == 16, "PMDevPluginList_S count");
static_assert(offsetof(PMDevPluginList_S, entries) == 24, "PMDevPluginList_S entries");

// The block PMDevGetInfo hands out (level 4).
struct PMDevInfo_S {
    PMDevGeneral_S* general;
    PMDevList_S* trays;  // entries: PMDevTray_S or PMDevManagementTray_S
    BYTE reserved[32];
    PMDevList_S* options;         // entries: PMDevOption_S
    PMDevList_S* genericOptions;  // entries: PMDevOption_S
    PMDevColor_S* color;
    BYTE reserved2[16];
    PMDevPluginList_S* plugins;  // may be null
};
static_assert(offsetof(PMDevInfo_S, trays) == 8, "PMDevInfo_S trays");
static_assert(offsetof(PMDevInfo_S, options) == 48, "PMDevInfo_S options");
static_assert(offsetof(PMDevInfo_S, genericOptions) == 56, "PMDevInfo_S generic options");
static_assert(offsetof(PMDevInfo_S, color) == 64, "PMDevInfo_S color");
static_assert(offsetof(PMDevInfo_S, plugins) == 88, "PMDevInfo_S plugins");

struct PMDevSecurity_S {
    BYTE reserved[8];
    DWORD state;  // 1: no secure printing
};
static_assert(offsetof(PMDevSecurity_S, state) == 8, "PMDevSecurity_S");

// The block PMDevGetFuncInfo hands out for level 1.
struct PMDevFuncInfo1_S {
    BYTE reserved[72];
    PMDevSecurity_S* security;
};
static_assert(offsetof(PMDevFuncInfo1_S, security) == 72, "PMDevFuncInfo1_S");

struct PMDevFunction_S {
    BYTE reserved[16];
    LPSTR name;
};
static_assert(offsetof(PMDevFunction_S, name) == 16, "PMDevFunction_S");

// The block PMDevGetFuncInfo hands out for level 3.
struct PMDevFuncInfo3_S {
    BYTE reserved[16];
    PMDevList_S* functions;  // entries: PMDevFunction_S
};
static_assert(offsetof(PMDevFuncInfo3_S, functions) == 16, "PMDevFuncInfo3_S");

struct PMDevMediaType_S {
    LPSTR name;     // in the entry's character set
    DWORD charset;  // IANA character-set number
    BYTE reserved[12];
    DWORD base;  // 0 a base type, else the 1-based position of the type it is based on
    DWORD mediaType;
    BYTE* mediaBitmap;
    BYTE* customBitmap;
};
static_assert(offsetof(PMDevMediaType_S, charset) == 8, "PMDevMediaType_S charset");
static_assert(offsetof(PMDevMediaType_S, base) == 24, "PMDevMediaType_S base");
static_assert(offsetof(PMDevMediaType_S, mediaType) == 28, "PMDevMediaType_S media type");
static_assert(offsetof(PMDevMediaType_S, mediaBitmap) == 32, "PMDevMediaType_S bitmap");
static_assert(offsetof(PMDevMediaType_S, customBitmap) == 40, "PMDevMediaType_S custom");

// PMDevGetMediaTypeList's list: entries are PMDevMediaType_S.
typedef PMDevList_S PMDevMediaTypeList_S;
