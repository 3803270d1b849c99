// Callback blocks the host module hands to the capability database when it creates an
// object; the database copies them and calls back through them later. Both sides include
// this header, so the layout is fixed here.
#pragma once

#include <cstddef>

#include <windows.h>

extern "C" {

// Printer data of the host under the scope "capsdb_scope", always binary.
// write: (context, value name, data, size in bytes) -> 1 on success; null when the host's
// printer handle may not write. read: (context, value name, buffer, buffer size, size
// needed out) -> 1 on success; the size needed is stored also when the buffer is null or too
// small.
typedef BOOL (*CDB_WriteDataFunc)(void* context, LPCWSTR name, const void* data, DWORD size);
typedef BOOL (*CDB_ReadDataFunc)(void* context, LPCWSTR name, void* buffer, DWORD size,
                                 DWORD* needed);

struct CDB_DataAccess_S {
    void* context;
    CDB_WriteDataFunc write;
    CDB_ReadDataFunc read;
};

}  // extern "C"

static_assert(sizeof(CDB_DataAccess_S) == 24, "CDB_DataAccess_S size");
static_assert(offsetof(CDB_DataAccess_S, context) == 0, "CDB_DataAccess_S::context");
static_assert(offsetof(CDB_DataAccess_S, write) == 8, "CDB_DataAccess_S::write");
static_assert(offsetof(CDB_DataAccess_S, read) == 16, "CDB_DataAccess_S::read");
