// The capability database module's exports as a host binds them with GetProcAddress: one
// function type per export, named after it. Everything the module returns goes back to it:
// record chains through CDB_ReleaseList, strings through CDB_ReleaseStream.
#pragma once

#include <cstdint>

#include "common/include/HookDispatcherIF.h"
#include "common/include/CdbRecords.h"
#include "common/include/HostBlocks.h"

extern "C" {

// Opaque to the host: it comes from CDB_CreateObject, is passed as the first argument of the calls
// that work on an object, and ends with CDB_ReleaseObject.
typedef void* CDB_ObjectHandle;

typedef CDB_ObjectHandle (*CDB_CreateObjectFunc)(const wchar_t* modelName,
                                                 const CDB_DataAccess_S* dataAccess,
                                                 const CDB_PrinterInfoAccess_S* printerInfo,
                                                 const wchar_t* userName, int32_t flag,
                                                 int32_t number, FeatureHookIF* featureHook);
typedef void (*CDB_ReleaseObjectFunc)(CDB_ObjectHandle object);
// The first record of a chain; follow next until it is null, and release through the first record.
typedef CDB_Name_S* (*CDB_GetNameListFunc)(CDB_ObjectHandle object);
// A bare string, not a record, so it goes back through CDB_ReleaseStream.
typedef wchar_t* (*CDB_GetItemCurrentValueFunc)(CDB_ObjectHandle object, const wchar_t* item);
// One record, not a chain. Its kindRecord has to be cast according to kind.
typedef CDB_Item_S* (*CDB_GetItemFunc)(CDB_ObjectHandle object, const wchar_t* item);
typedef wchar_t* (*CDB_GetDisplayStringFunc)(CDB_ObjectHandle object, const wchar_t* item,
                                             const wchar_t* option);
typedef CDB_ItemInfo_S* (*CDB_GetItemStaticInfoFunc)(CDB_ObjectHandle object, const wchar_t* item);
typedef CDB_DataItem_S* (*CDB_GetDataItemListFunc)(CDB_ObjectHandle object, const wchar_t* item);
typedef int32_t (*CDB_SetItemCurrentValueFunc)(CDB_ObjectHandle object, const wchar_t* item,
                                               const wchar_t* value, int32_t mode);
// Returns nothing, unlike the call for a single item, so a host has to read values back to see the
// outcome.
typedef void (*CDB_SetMultiItemCurrentValueFunc)(CDB_ObjectHandle object, const wchar_t* json);
typedef void (*CDB_ResetItemCurrentValueFunc)(CDB_ObjectHandle object, const wchar_t* item);
typedef void (*CDB_ResetMultiItemCurrentValueFunc)(CDB_ObjectHandle object, const wchar_t* json);
typedef int32_t (*CDB_DoUpdateNowFunc)(CDB_ObjectHandle object, int32_t unused);
typedef wchar_t* (*CDB_GetModelNameFunc)(CDB_ObjectHandle object);
// Takes void* because the record types share no base; the tag at offset 0 tells them apart.
typedef void (*CDB_ReleaseListFunc)(void* firstRecord);
typedef void (*CDB_ReleaseStreamFunc)(wchar_t* text);
// This and the next export take no object handle, only paths and names.
typedef int32_t (*CDB_UpdateExtPSZFunc)(const wchar_t* archivePath, const wchar_t* driverName);
typedef int32_t (*CDB_UpdateSSDFunc)(const wchar_t* archivePath, const wchar_t* targetPath);

}  // extern "C"
