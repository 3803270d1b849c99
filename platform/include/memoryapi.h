// Global memory blocks and file mappings.
#pragma once

#include <winnt.h>

// Global memory: every block is fixed, so the handle is the block's address and GlobalLock
// answers it; GlobalReAlloc may move a block unless it is asked not to.
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

typedef HANDLE HGLOBAL;

extern "C" {
// Null (ERROR_NOT_ENOUGH_MEMORY) when the block cannot be had; fault point "GlobalAlloc".
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block at its new size (null, the old block kept, on failure); fault point "GlobalAlloc".
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
// Null on success.
HGLOBAL GlobalFree(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
}

// File mappings of open files: a view is shared with the file, so writes through it reach
// the file.
constexpr DWORD PAGE_NOACCESS = 0x01;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD PAGE_WRITECOPY = 0x08;
constexpr DWORD PAGE_EXECUTE = 0x10;
constexpr DWORD PAGE_EXECUTE_READ = 0x20;
constexpr DWORD PAGE_EXECUTE_READWRITE = 0x40;
constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD FILE_MAP_READ = 0x0004;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

extern "C" {
// A mapping of maximumSize bytes (the file's size when both halves are 0); a read-write
// mapping larger than the file extends it. Null for an empty file mapped at its size, or an
// unusable handle. Fault point "CreateFileMapping".
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect,
                          DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCSTR name);
HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect,
                          DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCWSTR name);
// A view of bytes bytes from the offset (the rest of the mapping for 0); null on failure.
LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow,
                     SIZE_T bytes);
BOOL UnmapViewOfFile(LPCVOID view);
}

extern "C" {
// Sets the protection of the pages of [address, address + size) and answers the first page's
// old one; the range must lie in mapped memory (else ERROR_INVALID_ADDRESS).
BOOL VirtualProtect(LPVOID address, SIZE_T size, DWORD newProtect, PDWORD oldProtect);
// Writes into memory of the current process (the only one it reaches): the whole range must be
// writable, else ERROR_NOACCESS and nothing is written. An entry of a module's import view
// (ImageDirectoryEntryToData) written so also redirects the module's calls through it.
BOOL WriteProcessMemory(HANDLE process, LPVOID baseAddress, LPCVOID buffer, SIZE_T size,
                        SIZE_T* written);
}
