// VSTOR: a byte store with one read and write position whose data lives in a growable memory
// block or in a file, behind one table of operations. The edit module keeps its spool data in
// such objects and turns memory objects into file objects when they grow too large.
//
// Every operation answers 1 (or a pointer, or a size) on success and 0 (or null) on failure,
// and logs each failure. While a view is out (MapView), every operation but UnmapView fails.
#pragma once

#include <cstdint>

#include <windows.h>

constexpr DWORD VSTOR_TYPE_MEMORY = 0;
constexpr DWORD VSTOR_TYPE_FILE = 1;
constexpr DWORD VSTOR_GROWTH_UNIT = 1024;
// SetPosition origins.
constexpr DWORD VSTOR_FROM_START = 1;
constexpr DWORD VSTOR_FROM_CURRENT = 2;
constexpr DWORD VSTOR_FROM_END = 3;
// File names are shorter than this.
constexpr size_t VSTOR_NAME_SIZE = 260;

struct VSTOR;

// The memory buffer record of a memory object.
struct VSTORMEM {
    DWORD unit;
    DWORD size;      // bytes of data
    DWORD position;  // read and write position
    BYTE* data;      // GlobalAlloc block of whole units; null while nothing is allocated
};

// The operation table, in this order.
struct VSTOROPS {
    int (*Write)(VSTOR* obj, const void* data, DWORD length);
    int (*WriteCStringA)(VSTOR* obj, const char* text);
    int (*WriteCStringW)(VSTOR* obj, const WCHAR* text);
    int (*Read)(VSTOR* obj, void* buffer, DWORD length);
    void* (*MapView)(VSTOR* obj);
    int (*UnmapView)(VSTOR* obj, void* view);
    DWORD (*GetDataSize)(VSTOR* obj);
    int (*SetPosition)(VSTOR* obj, LONG distance, DWORD origin);
    int (*Clear)(VSTOR* obj);
    int (*End)(VSTOR* obj);
};

struct VSTOR {
    DWORD type;
    HANDLE heap;
    VSTORMEM* mem;
    DWORD view_open;
    DWORD unit;
    DWORD unit_count;
    DWORD delete_at_end;
    HANDLE file;     // INVALID_HANDLE_VALUE while closed
    HANDLE mapping;  // while a file view is out
    char name[VSTOR_NAME_SIZE];
    DWORD name_length;
    VSTOROPS ops;
};

// A memory object whose first block holds unitCount units (none for 0); null on failure.
VSTOR* VSTOR_CreateMemory(DWORD ignored, DWORD unitCount);
// A file object on the named file, created when missing and kept with its content when not;
// opened without sharing at position 0. Null on failure.
VSTOR* VSTOR_CreateFile(const char* name);
// Turns a memory object into a file object on the named file, carrying its data over; the
// position is then behind the data.
int VSTOR_ConvertMemToFile(VSTOR* obj, const char* name);
// Ends the object and frees it (also when End fails).
int VSTOR_DeleteObj(VSTOR* obj);
DWORD VSTOR_GetStorageType(VSTOR* obj);
// The file name of a file object; null for a memory object.
const char* VSTOR_GetFileNamePtr(VSTOR* obj);
// Closes the file of a file object and keeps it when the object ends.
int VSTOR_DetachFile(VSTOR* obj);

int VSTOR_Write(VSTOR* obj, const void* data, DWORD length);
int VSTOR_WriteCStringA(VSTOR* obj, const char* text);
int VSTOR_WriteCStringW(VSTOR* obj, const WCHAR* text);
// Reads exactly length bytes of a memory object (a file object may read fewer, not none).
int VSTOR_Read(VSTOR* obj, void* buffer, DWORD length);
// The whole data from its start; the position becomes 0.
void* VSTOR_MapView(VSTOR* obj);
int VSTOR_UnmapView(VSTOR* obj, void* view);
DWORD VSTOR_GetDataSize(VSTOR* obj);
int VSTOR_SetPosition(VSTOR* obj, LONG distance, DWORD origin);
int VSTOR_ClearData(VSTOR* obj);
// Appends the whole data of source to the end of destination.
int VSTOR_Append(VSTOR* destination, VSTOR* source);
