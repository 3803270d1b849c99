// VirtualProtect and WriteProcessMemory over the process's own mappings (/proc/self/maps and
// mprotect).
#include "platform/memory/protection.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <windows.h>

#include "platform/module/imageviews.h"
#include "platform/module/module.h"

namespace platform {

namespace {

uintptr_t pageSize() {
    static const uintptr_t size = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// The page-aligned span of a byte range; false when it wraps.
bool pageSpan(const void* address, size_t size, uintptr_t& begin, uintptr_t& end) {
    const auto at = reinterpret_cast<uintptr_t>(address);
    // An empty range touches no page, so it is refused along with one whose end passes the top of
    // the address space.
    if (size == 0 || at + size < at)
        return false;
    // With 4096-byte pages, address 0x1ff8 and size 16 give begin 0x1000 and end 0x3000: both
    // pages the range straddles. The masks rely on the page size being a power of two.
    begin = at & ~(pageSize() - 1);
    end = (at + size + pageSize() - 1) & ~(pageSize() - 1);
    // Rounding up can itself wrap to 0 for a range in the very last page; the comparison turns
    // that into a failure.
    return end > begin;
}

// Takes the permission field of a maps line, such as "r-xp"; the fourth character, private or
// shared, has no PROT_* bit and is ignored.
int protOfFlags(const char* flags) {
    return (flags[0] == 'r' ? PROT_READ : 0) | (flags[1] == 'w' ? PROT_WRITE : 0) |
           (flags[2] == 'x' ? PROT_EXEC : 0);
}

}  // namespace

bool pageProtection(const void* address, size_t size, int& common, int* first) {
    uintptr_t begin = 0;
    uintptr_t end = 0;
    if (!pageSpan(address, size, begin, end))
        return false;
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return false;
    uintptr_t covered = begin;  // the range is mapped up to here
    // Starts with every bit set, because each mapping met below can only take bits away.
    common = PROT_READ | PROT_WRITE | PROT_EXEC;
    char line[512];
    while (covered < end && std::fgets(line, sizeof(line), maps)) {
        unsigned long low = 0;
        unsigned long high = 0;
        char flags[5] = {};
        // The kernel lists mappings by ascending address, so one pass is enough: those ending at
        // or below the covered point lie before the range.
        if (std::sscanf(line, "%lx-%lx %4s", &low, &high, flags) != 3 || high <= covered)
            continue;
        if (low > covered)
            break;  // a hole
        const int prot = protOfFlags(flags);
        // covered equals begin only until the mapping holding the first page has been counted, so
        // later mappings leave *first alone.
        if (covered == begin && first)
            *first = prot;
        // A range over "rw-p" and then "r--p" ends up with PROT_READ alone.
        common &= prot;
        covered = high;
    }
    std::fclose(maps);
    // A hole or the end of the list leaves covered short of end; common then describes only the
    // part that was seen.
    return covered >= end;
}

bool writeThroughProtection(void* address, const void* data, size_t size) {
    int prot = 0;
    uintptr_t begin = 0;
    uintptr_t end = 0;
    if (!pageSpan(address, size, begin, end) || !pageProtection(address, size, prot))
        return false;
    if (prot & PROT_WRITE) {
        std::memcpy(address, data, size);
        return true;
    }
    void* pages = reinterpret_cast<void*>(begin);
    // Execute permission that the pages share is kept during the write, so code lying in them can
    // still run.
    if (::mprotect(pages, end - begin, prot | PROT_READ | PROT_WRITE) != 0)
        return false;
    std::memcpy(address, data, size);
    ::mprotect(pages, end - begin, prot);
    return true;
}

}  // namespace platform

namespace {

// Only the bare constants are accepted: one combined with a modifier bit matches no case and
// leaves prot unset.
bool protOfPageFlags(DWORD protect, int& prot) {
    switch (protect) {
        case PAGE_NOACCESS:
            prot = PROT_NONE;
            return true;
        case PAGE_READONLY:
            prot = PROT_READ;
            return true;
        case PAGE_READWRITE:
        // Write-copy has no PROT_* value of its own, so it becomes plain read-write and is later
        // reported back as PAGE_READWRITE.
        case PAGE_WRITECOPY:
            prot = PROT_READ | PROT_WRITE;
            return true;
        case PAGE_EXECUTE:
            prot = PROT_EXEC;
            return true;
        case PAGE_EXECUTE_READ:
            prot = PROT_READ | PROT_EXEC;
            return true;
        case PAGE_EXECUTE_READWRITE:
            prot = PROT_READ | PROT_WRITE | PROT_EXEC;
            return true;
        default:
            return false;
    }
}

// The page flags have no write-only form, so a mapping with PROT_WRITE alone is reported as
// readable too.
DWORD pageFlagsOfProt(int prot) {
    const bool write = prot & PROT_WRITE;
    if (prot & PROT_EXEC)
        return write                ? PAGE_EXECUTE_READWRITE
               : (prot & PROT_READ) ? PAGE_EXECUTE_READ
                                    : PAGE_EXECUTE;
    if (write)
        return PAGE_READWRITE;
    return (prot & PROT_READ) ? PAGE_READONLY : PAGE_NOACCESS;
}

}  // namespace

extern "C" BOOL VirtualProtect(LPVOID address, SIZE_T size, DWORD newProtect, PDWORD oldProtect) {
    int prot = 0;
    if (!oldProtect || !protOfPageFlags(newProtect, prot)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    uintptr_t begin = 0;
    uintptr_t end = 0;
    int common = 0;
    int first = 0;
    // The order matters: the first page's old protection has to be read before mprotect replaces
    // it.
    if (!address || !platform::pageSpan(address, size, begin, end) ||
        !platform::pageProtection(address, size, common, &first) ||
        ::mprotect(reinterpret_cast<void*>(begin), end - begin, prot) != 0) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    *oldProtect = pageFlagsOfProt(first);
    return TRUE;
}

extern "C" BOOL WriteProcessMemory(HANDLE process, LPVOID baseAddress, LPCVOID buffer, SIZE_T size,
                                   SIZE_T* written) {
    // Cleared ahead of the checks, so every refusal reports 0 bytes written.
    if (written)
        *written = 0;
    if (process != GetCurrentProcess()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Has to precede the protection checks, since pageSpan refuses an empty range.
    if (size == 0)
        return TRUE;
    int target = 0;
    int source = 0;
    // A read-only target is refused here, not unlocked as in writeThroughProtection; the caller
    // lifts the protection with VirtualProtect first. Both ranges are checked in full before the
    // copy, so a refusal leaves the target unchanged.
    if (!baseAddress || !buffer || !platform::pageProtection(baseAddress, size, target) ||
        !(target & PROT_WRITE) || !platform::pageProtection(buffer, size, source) ||
        !(source & PROT_READ)) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    // Source and target share one address space and may overlap, hence memmove.
    std::memmove(baseAddress, buffer, size);
    if (written)
        *written = size;
    // Runs after the copy because it reads the new import view entries back from memory and stores
    // them in the slots the module really calls through.
    platform::importViewWritten(baseAddress, size);
    return TRUE;
}

namespace {

platform::SystemModuleRegistrar g_kernel32(
    L"kernel32.dll", {{"VirtualProtect", reinterpret_cast<void*>(&VirtualProtect)},
                      {"WriteProcessMemory", reinterpret_cast<void*>(&WriteProcessMemory)}});

}  // namespace
