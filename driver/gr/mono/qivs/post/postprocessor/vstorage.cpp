/*
 * Stores bytes behind a table of function pointers, with one set of functions for a global memory
 * block and one for a Windows file. A create function allocates the object and fills the table;
 * the public calls check the object and jump through it, and conversion from memory to file swaps
 * the table in place. The position sits in the memory record for one kind and in the system's file
 * pointer for the other. Both kinds share the view_open flag: mapping raises it, unmapping lowers
 * it, and the other table functions refuse to run in between, so a mapped address stays valid
 * until it is handed back.
 */
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"

#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

// Failure report of the enclosing routine; answers 0 (or null) for it.
#define VSTOR_FAIL(reason) (POSTLOG_EXCEPTION(reason), 0)

namespace {

// ---- memory implementation ----

// Bytes the block holds now.
DWORD memCapacity(const VSTORMEM* mem) {
    // The capacity is asked of the allocator each time and kept nowhere, so it cannot drift from
    // the real block. It is separate from mem->size, which counts only the bytes in use.
    return mem->data ? static_cast<DWORD>(GlobalSize(mem->data)) : 0;
}

// Grows the block to hold end bytes: the old capacity plus the fewest whole units that hold it.
// The old data stays when growth fails.
bool memReserve(VSTORMEM* mem, uint64_t end) {
    const DWORD capacity = memCapacity(mem);
    if (end <= capacity)
        return true;
    // Rounds the shortfall up to whole units. With capacity 1024, end 2500 and unit 1024 this
    // gives (1476 + 1023) / 1024 = 2 units, so the block grows to 3072 bytes. The sums are 64 bits
    // wide so that a size beyond a DWORD is caught below and does not wrap.
    const uint64_t units = (end - capacity + mem->unit - 1) / mem->unit;
    const uint64_t grown = capacity + units * mem->unit;
    if (grown > 0xFFFFFFFFu)
        return false;
    // GMEM_MOVEABLE lets the fixed block move when it cannot grow in place, so any address taken
    // from mem->data before this call may be stale afterwards.
    HGLOBAL block = mem->data ? GlobalReAlloc(mem->data, static_cast<SIZE_T>(grown), GMEM_MOVEABLE)
                              : GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(grown));
    if (!block)
        return false;
    // The pointer is replaced only after success; a failed reallocation leaves the old block valid
    // and still owned by the record.
    mem->data = static_cast<BYTE*>(block);
    return true;
}

int memWrite(VSTOR* obj, const void* data, DWORD length) {
    VSTORMEM* mem = obj->mem;
    if (obj->view_open || !mem || (!data && length))
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
    // The end is computed in 64 bits, so a position near 4 GB plus a length cannot wrap to a small
    // offset and pass the check.
    const uint64_t end = uint64_t(mem->position) + length;
    if (end > 0xFFFFFFFFu || !memReserve(mem, end))
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
    if (length)
        std::memcpy(mem->data + mem->position, data, length);
    mem->position = static_cast<DWORD>(end);
    // Size only ever rises here. With 10 bytes stored and the position at 4, writing 3 bytes moves
    // the position to 7 and leaves the size at 10.
    if (mem->position > mem->size)
        mem->size = mem->position;
    return 1;
}

int memRead(VSTOR* obj, void* buffer, DWORD length) {
    VSTORMEM* mem = obj->mem;
    if (!buffer)
        return VSTOR_FAIL(POSTLOG_NULL_EXCEPTION);
    // A read is all or nothing: with 10 bytes stored and the position at 8, asking for 3 fails,
    // copies nothing and leaves the position at 8.
    if (obj->view_open || !mem || uint64_t(mem->position) + length > mem->size)
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
    std::memcpy(buffer, mem->data + mem->position, length);
    mem->position += length;
    return 1;
}

void* memMapView(VSTOR* obj) {
    VSTORMEM* mem = obj->mem;
    if (obj->view_open || !mem)
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION), nullptr;
    mem->position = 0;
    // A store that has no block yet answers null without a report. view_open stays 0 in that case,
    // so no UnmapView is due.
    if (!mem->data)
        return nullptr;
    obj->view_open = 1;
    return mem->data;
}

int memUnmapView(VSTOR* obj, void* view) {
    if (!view)
        return VSTOR_FAIL(POSTLOG_NULL_EXCEPTION);
    // The view is the block itself, so lowering the flag is all it takes to end it. The address is
    // tested for null but not compared with the block.
    obj->view_open = 0;
    return 1;
}

DWORD memGetDataSize(VSTOR* obj) {
    if (obj->view_open)
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
    // 0 is also the answer for empty data; only the refusal above leaves a log entry.
    return obj->mem ? obj->mem->size : 0;
}

// The new position for a move, or false for an unknown origin.
bool movedPosition(int64_t position, int64_t size, LONG distance, DWORD origin, int64_t& out) {
    switch (origin) {
        case VSTOR_FROM_START:
            out = distance;
            return true;
        case VSTOR_FROM_CURRENT:
            // Signed 64-bit arithmetic keeps a move before the start visible: position 10 with
            // distance -20 gives -10, which memSetPosition can then refuse.
            out = position + distance;
            return true;
        case VSTOR_FROM_END:
            out = size + distance;
            return true;
        default:
            return false;
    }
}

int memSetPosition(VSTOR* obj, LONG distance, DWORD origin) {
    VSTORMEM* mem = obj->mem;
    if (obj->view_open || !mem)
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
    int64_t position = 0;
    if (!movedPosition(mem->position, mem->size, distance, origin, position))
        return VSTOR_FAIL("from");
    // Positions beyond the data are accepted up to the DWORD limit. A read of one or more bytes
    // from there fails, while a write extends the size to its own end.
    if (position < 0 || position > 0xFFFFFFFFll)
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
    mem->position = static_cast<DWORD>(position);
    return 1;
}

int memClear(VSTOR* obj) {
    if (obj->view_open || !obj->mem)
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
    // The block is kept, so data written after a clear reuses the capacity already allocated.
    obj->mem->position = 0;
    obj->mem->size = 0;
    return 1;
}

int memEnd(VSTOR* obj) {
    if (obj->view_open)
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
    // Clearing obj->mem makes a second End harmless and lets the other memory functions recognise
    // an ended object. The object itself is freed by VSTOR_DeleteObj.
    if (obj->mem) {
        if (obj->mem->data)
            GlobalFree(obj->mem->data);
        GlobalFree(obj->mem);
        obj->mem = nullptr;
    }
    obj->unit = 0;
    obj->unit_count = 0;
    return 1;
}

// ---- file implementation ----

bool fileMove(VSTOR* obj, LONGLONG distance, DWORD method) {
    LARGE_INTEGER move;
    move.QuadPart = distance;
    return SetFilePointerEx(obj->file, move, nullptr, method) != FALSE;
}

int fileWrite(VSTOR* obj, const void* data, DWORD length) {
    if (obj->view_open || (!data && length))
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
    DWORD written = 0;
    // A short write counts as a failure, although the file pointer has moved by the bytes that did
    // go out.
    if (!WriteFile(obj->file, data, length, &written, nullptr) || written != length)
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
    return 1;
}

int fileRead(VSTOR* obj, void* buffer, DWORD length) {
    if (!buffer)
        return VSTOR_FAIL(POSTLOG_NULL_EXCEPTION);
    DWORD read = 0;
    // ReadFile succeeds with 0 bytes at the end of the file, so the count must be tested too. A
    // request for 0 bytes therefore fails as well. A shorter read passes, and the caller is not
    // told its length.
    if (obj->view_open || !ReadFile(obj->file, buffer, length, &read, nullptr) || read == 0)
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
    return 1;
}

void* fileMapView(VSTOR* obj) {
    if (obj->view_open || !fileMove(obj, 0, FILE_BEGIN))
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION), nullptr;
    // Both sizes are 0, so the mapping spans the file as it is now. Windows refuses to map an
    // empty file, so MapView fails for one; VSTOR_Append tests the size first for that reason.
    HANDLE mapping = CreateFileMappingA(obj->file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    if (!mapping)
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION), nullptr;
    void* view = MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0);
    if (!view) {
        CloseHandle(mapping);
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION), nullptr;
    }
    // The mapping handle is kept until fileUnmapView closes it, and openFile refuses an object
    // that still holds one.
    obj->mapping = mapping;
    obj->view_open = 1;
    return view;
}

int fileUnmapView(VSTOR* obj, void* view) {
    if (!view)
        return VSTOR_FAIL(POSTLOG_NULL_EXCEPTION);
    const BOOL unmapped = UnmapViewOfFile(view);
    // The handle is closed and the flag lowered even when unmapping failed, so the object can be
    // used again; only the answer carries the failure.
    if (obj->mapping)
        CloseHandle(obj->mapping);
    obj->mapping = nullptr;
    obj->view_open = 0;
    return unmapped ? 1 : VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
}

DWORD fileGetDataSize(VSTOR* obj) {
    LARGE_INTEGER size;
    if (obj->view_open || !GetFileSizeEx(obj->file, &size))
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
    return static_cast<DWORD>(size.QuadPart);
}

int fileSetPosition(VSTOR* obj, LONG distance, DWORD origin) {
    if (obj->view_open)
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
    // Translates origins 1 to 3 to the Windows constants. Entry 0 is a filler that the range check
    // below keeps out of reach.
    static const DWORD methods[] = {0, FILE_BEGIN, FILE_CURRENT, FILE_END};
    if (origin < VSTOR_FROM_START || origin > VSTOR_FROM_END)
        return VSTOR_FAIL("from");
    if (!fileMove(obj, distance, methods[origin]))
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
    return 1;
}

int fileClear(VSTOR* obj) {
    // SetEndOfFile cuts at the file pointer, so the move to the start has to come first; without
    // it the bytes before the pointer would survive.
    if (obj->view_open || !fileMove(obj, 0, FILE_BEGIN) || !SetEndOfFile(obj->file))
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
    return 1;
}

int fileEnd(VSTOR* obj) {
    if (obj->view_open)
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
    // The file must be closed before it is deleted, because it was opened without sharing and the
    // open handle would block DeleteFileA.
    if (obj->file != INVALID_HANDLE_VALUE)
        CloseHandle(obj->file);
    obj->file = INVALID_HANDLE_VALUE;
    // A file that is already gone counts as deleted. When deletion fails, the flag and the name
    // stay set, so another End call tries again without closing the handle twice.
    if (obj->delete_at_end && obj->name_length &&
        GetFileAttributesA(obj->name) != INVALID_FILE_ATTRIBUTES) {
        if (!DeleteFileA(obj->name))
            return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
    }
    if (obj->delete_at_end) {
        std::memset(obj->name, 0, sizeof obj->name);
        obj->name_length = 0;
    }
    return 1;
}

// ---- shared ----

int writeCStringA(VSTOR* obj, const char* text) {
    if (!text)
        return VSTOR_FAIL(POSTLOG_NULL_EXCEPTION);
    // The terminating NUL is stored as well: "abc" takes 4 bytes. Going through the table makes
    // this function serve both kinds of object.
    return obj->ops.Write(obj, text, static_cast<DWORD>(std::strlen(text) + 1));
}

// A wide string goes out as UTF-16 units, its NUL included.
int writeCStringW(VSTOR* obj, const WCHAR* text) {
    if (!text)
        return VSTOR_FAIL(POSTLOG_NULL_EXCEPTION);
    size_t units = 0;
    while (text[units])
        ++units;
    // The units are first laid out as bytes so that the stored form does not depend on the width
    // of WCHAR; "AB" becomes 6 bytes.
    BYTE* bytes = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, (units + 1) * 2));
    if (!bytes)
        return VSTOR_FAIL(POSTLOG_NULL_EXCEPTION);
    for (size_t i = 0; i <= units; ++i) {
        const unsigned unit = static_cast<unsigned>(text[i]) & 0xFFFF;
        // Low byte first: 0x0041 is stored as 41 00.
        bytes[2 * i] = static_cast<BYTE>(unit);
        bytes[2 * i + 1] = static_cast<BYTE>(unit >> 8);
    }
    const int written = obj->ops.Write(obj, bytes, static_cast<DWORD>((units + 1) * 2));
    GlobalFree(bytes);
    return written;
}

// Entries are matched to slots by position alone. Clear and End have the same signature, so
// swapping them would still compile.
const VSTOROPS kMemoryOps = {memWrite,     writeCStringA,  writeCStringW,  memRead,  memMapView,
                             memUnmapView, memGetDataSize, memSetPosition, memClear, memEnd};
const VSTOROPS kFileOps = {fileWrite,     writeCStringA,   writeCStringW,   fileRead,  fileMapView,
                           fileUnmapView, fileGetDataSize, fileSetPosition, fileClear, fileEnd};

VSTOR* newObject() {
    auto* obj = static_cast<VSTOR*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(VSTOR)));
    if (!obj)
        return nullptr;
    obj->heap = GetProcessHeap();
    // The zeroed memory already means no view, no memory record and an empty table, but a closed
    // file is marked by INVALID_HANDLE_VALUE, so that field needs its own value.
    obj->file = INVALID_HANDLE_VALUE;
    return obj;
}

// Opens the named file for the object (read and write, no sharing, kept when it exists).
bool openFile(VSTOR* obj, const char* name) {
    const size_t length = name ? strnlen(name, VSTOR_NAME_SIZE) : 0;
    // A name of 259 characters still fits with its NUL; one of 260 is refused, as is a null or
    // empty one.
    if (length == 0 || length >= VSTOR_NAME_SIZE || obj->mapping)
        return false;
    HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // The object is changed only once the file is open, so a failed open leaves it as it was.
    obj->file = file;
    std::memcpy(obj->name, name, length);
    obj->name[length] = '\0';
    obj->name_length = static_cast<DWORD>(length);
    // From here on, ending the object deletes the file, even one that existed before, unless
    // VSTOR_DetachFile clears the flag first.
    obj->delete_at_end = 1;
    obj->ops = kFileOps;
    return true;
}

// Writes the memory data into the object's newly opened file. An existing file is emptied
// first, so that none of its old bytes stay behind the data.
bool carryOver(VSTOR* obj, const VSTORMEM* mem) {
    // The file pointer of a freshly opened file is at 0, so this cuts away the whole content.
    if (!SetEndOfFile(obj->file))
        return false;
    if (!mem || mem->size == 0)
        return true;
    DWORD written = 0;
    return WriteFile(obj->file, mem->data, mem->size, &written, nullptr) && written == mem->size;
}

}  // namespace

// unitCount only reserves capacity; the new object holds 0 bytes of data either way. The first
// argument is not used.
VSTOR* VSTOR_CreateMemory(DWORD, DWORD unitCount) {
    VSTOR* obj = newObject();
    auto* mem = obj ? static_cast<VSTORMEM*>(GlobalAlloc(GPTR, sizeof(VSTORMEM))) : nullptr;
    if (!mem) {
        if (obj)
            HeapFree(GetProcessHeap(), 0, obj);
        return VSTOR_FAIL(POSTLOG_NULL_EXCEPTION), nullptr;
    }
    mem->unit = VSTOR_GROWTH_UNIT;
    if (unitCount) {
        // The product is formed in 64 bits: 4194304 units of 1024 bytes make exactly 2^32, which
        // would wrap to 0 in a DWORD and is refused instead.
        const uint64_t bytes = uint64_t(unitCount) * VSTOR_GROWTH_UNIT;
        mem->data = bytes <= 0xFFFFFFFFu
                        ? static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(bytes)))
                        : nullptr;
        if (!mem->data) {
            GlobalFree(mem);
            HeapFree(GetProcessHeap(), 0, obj);
            return VSTOR_FAIL(POSTLOG_NULL_EXCEPTION), nullptr;
        }
    }
    obj->type = VSTOR_TYPE_MEMORY;
    obj->mem = mem;
    obj->unit = VSTOR_GROWTH_UNIT;
    obj->unit_count = unitCount;
    obj->ops = kMemoryOps;
    return obj;
}

VSTOR* VSTOR_CreateFile(const char* name) {
    VSTOR* obj = newObject();
    if (!obj)
        return VSTOR_FAIL(POSTLOG_NULL_EXCEPTION), nullptr;
    // On success openFile has already filled in the handle, the name and the table, so only the
    // type is left to set.
    if (!openFile(obj, name)) {
        HeapFree(GetProcessHeap(), 0, obj);
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION), nullptr;
    }
    obj->type = VSTOR_TYPE_FILE;
    return obj;
}

int VSTOR_ConvertMemToFile(VSTOR* obj, const char* name) {
    if (!obj || !name)
        return VSTOR_FAIL(POSTLOG_NULL_EXCEPTION);
    if (obj->type != VSTOR_TYPE_MEMORY || obj->view_open)
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
    VSTORMEM* mem = obj->mem;
    if (!openFile(obj, name)) {
        obj->ops = kMemoryOps;
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
    }
    // The memory is released only after the file holds all of it, so a failure up to here loses no
    // data.
    if (!carryOver(obj, mem)) {
        // The memory data stays the object's; the half-written file goes.
        CloseHandle(obj->file);
        DeleteFileA(obj->name);
        obj->file = INVALID_HANDLE_VALUE;
        std::memset(obj->name, 0, sizeof obj->name);
        obj->name_length = 0;
        obj->delete_at_end = 0;
        // openFile switched the table to the file functions; without this the object would keep
        // its memory data but work on a closed handle.
        obj->ops = kMemoryOps;
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
    }
    if (mem) {
        if (mem->data)
            GlobalFree(mem->data);
        GlobalFree(mem);
        obj->mem = nullptr;
    }
    obj->type = VSTOR_TYPE_FILE;
    return 1;
}

int VSTOR_DeleteObj(VSTOR* obj) {
    if (!obj || !obj->ops.End)
        return VSTOR_FAIL(POSTLOG_NULL_EXCEPTION);
    // End fails while a view is out or when the file cannot be deleted. The second call below runs
    // with the flag lowered and repeats a failed deletion; its answer is the one returned.
    int ended = obj->ops.End(obj);
    if (!ended) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        // A view still out is given up so that the object's memory and file are released.
        if (obj->view_open && obj->mapping) {
            CloseHandle(obj->mapping);
            obj->mapping = nullptr;
        }
        obj->view_open = 0;
        ended = obj->ops.End(obj);
    }
    HeapFree(obj->heap, 0, obj);
    return ended;
}

DWORD VSTOR_GetStorageType(VSTOR* obj) {
    if (!obj)
        return VSTOR_FAIL(POSTLOG_NULL_EXCEPTION);
    // The memory type is 0 as well, so only the log tells a null object from a memory object.
    return obj->type;
}

const char* VSTOR_GetFileNamePtr(VSTOR* obj) {
    if (!obj)
        return VSTOR_FAIL(POSTLOG_NULL_EXCEPTION), nullptr;
    // The pointer leads into the object, so it dies with it.
    return obj->type == VSTOR_TYPE_FILE ? obj->name : nullptr;
}

int VSTOR_DetachFile(VSTOR* obj) {
    if (!obj)
        return VSTOR_FAIL(POSTLOG_NULL_EXCEPTION);
    if (obj->type != VSTOR_TYPE_FILE || obj->view_open)
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
    if (obj->file != INVALID_HANDLE_VALUE)
        CloseHandle(obj->file);
    obj->file = INVALID_HANDLE_VALUE;
    // fileEnd then has nothing to close or delete. The object keeps its type and name, but later
    // file operations on it fail.
    obj->delete_at_end = 0;
    return 1;
}

// The public operations: each forwards to its slot of the object's table.
#define VSTOR_FORWARD(slot, ...)                   \
    if (!obj || !obj->ops.slot)                    \
        return VSTOR_FAIL(POSTLOG_NULL_EXCEPTION); \
    return obj->ops.slot(obj, ##__VA_ARGS__)

int VSTOR_Write(VSTOR* obj, const void* data, DWORD length) {
    VSTOR_FORWARD(Write, data, length);
}

int VSTOR_WriteCStringA(VSTOR* obj, const char* text) {
    VSTOR_FORWARD(WriteCStringA, text);
}

int VSTOR_WriteCStringW(VSTOR* obj, const WCHAR* text) {
    VSTOR_FORWARD(WriteCStringW, text);
}

int VSTOR_Read(VSTOR* obj, void* buffer, DWORD length) {
    VSTOR_FORWARD(Read, buffer, length);
}

void* VSTOR_MapView(VSTOR* obj) {
    // Written out because the forwarding macro answers an int 0, which does not convert to a
    // pointer.
    if (!obj || !obj->ops.MapView)
        return VSTOR_FAIL(POSTLOG_NULL_EXCEPTION), nullptr;
    return obj->ops.MapView(obj);
}

int VSTOR_UnmapView(VSTOR* obj, void* view) {
    VSTOR_FORWARD(UnmapView, view);
}

DWORD VSTOR_GetDataSize(VSTOR* obj) {
    VSTOR_FORWARD(GetDataSize);
}

int VSTOR_SetPosition(VSTOR* obj, LONG distance, DWORD origin) {
    VSTOR_FORWARD(SetPosition, distance, origin);
}

int VSTOR_ClearData(VSTOR* obj) {
    VSTOR_FORWARD(Clear);
}

// Copies through a view of the source, so no second buffer is needed. A non-empty object cannot be
// appended to itself: its own view makes the write fail.
int VSTOR_Append(VSTOR* destination, VSTOR* source) {
    if (!destination || !source)
        return VSTOR_FAIL(POSTLOG_NULL_EXCEPTION);
    if (!VSTOR_SetPosition(destination, 0, VSTOR_FROM_END))
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
    // The size has to be taken before mapping, since GetDataSize fails while a view is out.
    const DWORD size = VSTOR_GetDataSize(source);
    if (size == 0)
        return 1;
    if (!VSTOR_SetPosition(source, 0, VSTOR_FROM_START))
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
    void* view = VSTOR_MapView(source);
    if (!view)
        return VSTOR_FAIL(POSTLOG_NULL_EXCEPTION);
    const int written = VSTOR_Write(destination, view, size);
    // The view is released before the write result is looked at, so a failed write does not leave
    // the source locked.
    const int released = VSTOR_UnmapView(source, view);
    if (!written || !released)
        return VSTOR_FAIL(POSTLOG_FALSE_EXCEPTION);
    return 1;
}
