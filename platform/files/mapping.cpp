// File mappings over the open file's descriptor: a view is a shared mmap of the file, so
// writes through it reach the file as they do on Windows.
#include <sys/mman.h>

#include <map>
#include <mutex>

#include "platform/core/faults.h"
#include "platform/files/filesystem.h"

namespace platform {
namespace {

// Shares ownership of the file object, as views are mapped later through its descriptor. size is
// the limit that views are checked against.
class MappingObject : public KernelObject {
  public:
    std::shared_ptr<FileObject> file;
    uint64_t size = 0;
    bool writable = false;
};

struct View {
    // Unmapping is given only an address, so the length for munmap has to be remembered here.
    size_t length;
    std::shared_ptr<MappingObject> mapping;  // keeps the file open while the view is out
};

std::mutex& viewLock() {
    static std::mutex m;
    return m;
}

// Keyed by the address mmap returned. Callers must hold viewLock for as long as they use the map
// or an iterator into it.
std::map<const void*, View>& views() {
    static std::map<const void*, View> v;
    return v;
}

HANDLE createMapping(HANDLE file, DWORD protect, DWORD sizeHigh, DWORD sizeLow) {
    // No fault record is asked for, so a hit always gives this one error.
    if (faults::hit("CreateFileMapping", L"")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto object = fileObject(file);
    if (!object || object->fd < 0 || object->isDirectory) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // PAGE_READWRITE alone makes a writable mapping; other protections are treated as read-only.
    const bool writable = protect == PAGE_READWRITE;
    if (writable && !(object->kinds & kWrite)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    struct stat st;
    if (::fstat(object->fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    uint64_t size = (uint64_t(sizeHigh) << 32) | sizeLow;
    // A size of 0 means the file's present size. An empty file leaves nothing to map, hence the
    // error below.
    if (size == 0)
        size = static_cast<uint64_t>(st.st_size);
    if (size == 0) {
        SetLastError(ERROR_FILE_INVALID);
        return nullptr;
    }
    // Touching a mapped page wholly beyond the file's end raises SIGBUS, so the file is first
    // grown to the mapping's size. A read-only mapping may not grow it and fails instead.
    if (size > static_cast<uint64_t>(st.st_size)) {
        if (!writable || ::ftruncate(object->fd, static_cast<off_t>(size)) != 0) {
            SetLastError(writable ? ERROR_DISK_FULL : ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    auto mapping = std::make_shared<MappingObject>();
    mapping->file = object;
    mapping->size = size;
    mapping->writable = writable;
    return makeHandle(mapping);
}

}  // namespace
}  // namespace platform

using namespace platform;

// The security attributes and the name are not used: two calls with the same name make two
// separate mappings.
extern "C" HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect,
                                     DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCSTR) {
    return createMapping(file, protect, maximumSizeHigh, maximumSizeLow);
}

extern "C" HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect,
                                     DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCWSTR) {
    return createMapping(file, protect, maximumSizeHigh, maximumSizeLow);
}

extern "C" LPVOID MapViewOfFile(HANDLE handle, DWORD desiredAccess, DWORD offsetHigh,
                                DWORD offsetLow, SIZE_T bytes) {
    auto mapping = lookupHandleAs<MappingObject>(handle);
    if (!mapping) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const uint64_t offset = (uint64_t(offsetHigh) << 32) | offsetLow;
    const bool write = (desiredAccess & FILE_MAP_WRITE) != 0;
    // The offset is compared with the size before the subtraction, which therefore cannot wrap.
    // mmap also requires the offset to be a multiple of the page size.
    if ((write && !mapping->writable) || offset >= mapping->size ||
        offset % static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)) != 0 ||
        (bytes && bytes > mapping->size - offset)) {
        SetLastError(write && !mapping->writable ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Zero bytes means the rest of the mapping: size 10000 at offset 4096 gives 5904.
    const size_t length = bytes ? bytes : static_cast<size_t>(mapping->size - offset);
    void* view = ::mmap(nullptr, length, write ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED,
                        mapping->file->fd, static_cast<off_t>(offset));
    if (view == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(viewLock());
    // The entry's reference to the mapping lets the view outlive the mapping's handle.
    views()[view] = View{length, mapping};
    return view;
}

extern "C" BOOL UnmapViewOfFile(LPCVOID view) {
    // Held across munmap and the erase: once the address is free, another thread's mmap could
    // return it, and its new entry would be the one erased.
    std::unique_lock<std::mutex> lock(viewLock());
    // Only the exact address from MapViewOfFile is found, not one inside the view.
    auto it = views().find(view);
    if (it == views().end()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    ::munmap(const_cast<void*>(view), it->second.length);
    // Moved out so that the last reference, whose release may close the file, is dropped after the
    // lock is released.
    View released = std::move(it->second);
    views().erase(it);
    lock.unlock();
    return TRUE;
}
