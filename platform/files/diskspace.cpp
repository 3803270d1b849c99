// Free disk space. Tests set the machine setting "DiskFreeBytes" to stand for every disk's free
// space (a spool folder's housekeeping is tested without filling a disk); otherwise the Linux
// file system of the folder answers.
#include <sys/statvfs.h>

#include <cwchar>
#include <string>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/module/module.h"

namespace {

// Both figures are in bytes. The free figure can come from the machine setting while the total
// comes from the file system, so the two need not fit together.
struct DiskFigures {
    unsigned long long freeBytes = 0;
    unsigned long long totalBytes = 0;
};

// Leaves wide untouched when text is null or can't be measured, so a caller's default survives.
bool toWide(LPCSTR text, std::wstring& wide) {
    if (!text)
        return false;
    // A length of -1 makes the count include the terminator: "abc" gives 4, four characters are
    // written, and the last resize cuts the string to 3.
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return false;
    wide.resize(static_cast<size_t>(length));
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length) - 1);
    return true;
}

// Puts the failures under one error, ERROR_PATH_NOT_FOUND, including an empty folder name. The
// folder must exist even when the setting supplies the free space, because statvfs runs first.
bool figuresOf(LPCWSTR folder, DiskFigures& out) {
    std::string host;
    if (!folder || !*folder || !platform::toHostPath(folder, host)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    struct statvfs fs {};
    if (statvfs(host.c_str(), &fs) != 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // Block counts are in units of f_frsize. The cast widens before the multiplication: 1000000
    // blocks of 4096 give 4096000000 bytes.
    out.totalBytes = static_cast<unsigned long long>(fs.f_blocks) * fs.f_frsize;
    // f_bavail leaves out the blocks reserved for the superuser, so this is what an ordinary
    // process can use.
    out.freeBytes = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
    const std::wstring set = platform::machineSetting(L"DiskFreeBytes");
    // The setting is read as a decimal number of bytes; text that doesn't start with a number
    // counts as 0 bytes free.
    if (!set.empty())
        out.freeBytes = std::wcstoull(set.c_str(), nullptr, 10);
    return true;
}

void put(PULARGE_INTEGER out, unsigned long long value) {
    if (out)
        out->QuadPart = value;
}

}  // namespace

extern "C" {

BOOL GetDiskFreeSpaceExW(LPCWSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                         PULARGE_INTEGER totalNumberOfBytes,
                         PULARGE_INTEGER totalNumberOfFreeBytes) {
    DiskFigures f;
    // A null folder means drive C, while an empty one is passed on and refused by figuresOf.
    if (!figuresOf(directoryName ? directoryName : L"C:\\", f))
        return FALSE;
    // No quota is taken into account, so the caller's free space and the disk's free space are the
    // same figure.
    put(freeBytesAvailableToCaller, f.freeBytes);
    put(totalNumberOfBytes, f.totalBytes);
    put(totalNumberOfFreeBytes, f.freeBytes);
    return TRUE;
}

BOOL GetDiskFreeSpaceExA(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                         PULARGE_INTEGER totalNumberOfBytes,
                         PULARGE_INTEGER totalNumberOfFreeBytes) {
    std::wstring wide = L"C:\\";
    // A null name skips the conversion and keeps the drive C default.
    if (directoryName && !toWide(directoryName, wide)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return GetDiskFreeSpaceExW(wide.c_str(), freeBytesAvailableToCaller, totalNumberOfBytes,
                               totalNumberOfFreeBytes);
}

BOOL GetDiskFreeSpaceA(LPCSTR rootPathName, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                       LPDWORD numberOfFreeClusters, LPDWORD totalNumberOfClusters) {
    std::wstring wide = L"C:\\";
    if (rootPathName && !toWide(rootPathName, wide)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DiskFigures f;
    if (!figuresOf(wide.c_str(), f))
        return FALSE;
    // The geometry is fixed at 8 sectors of 512 bytes, 4096 per cluster, whatever the real block
    // size. 10000000 bytes become 2441 clusters, with the remainder dropped.
    constexpr unsigned long long kSector = 512, kSectors = 8, kCluster = kSector * kSectors;
    auto clusters = [](unsigned long long bytes) {
        const unsigned long long n = bytes / kCluster;
        // Capped so the count can't wrap in a DWORD: 20 TiB would be 5368709120 clusters and is
        // reported as 4294967295.
        return static_cast<DWORD>(n > 0xFFFFFFFFull ? 0xFFFFFFFFull : n);
    };
    if (sectorsPerCluster)
        *sectorsPerCluster = static_cast<DWORD>(kSectors);
    if (bytesPerSector)
        *bytesPerSector = static_cast<DWORD>(kSector);
    if (numberOfFreeClusters)
        *numberOfFreeClusters = clusters(f.freeBytes);
    if (totalNumberOfClusters)
        *totalNumberOfClusters = clusters(f.totalBytes);
    return TRUE;
}

}  // extern "C"

namespace {
// A static object, so the registration runs during static initialisation without a call. The casts
// drop the signatures, so the compiler won't notice when one no longer fits its name.
platform::SystemModuleRegistrar g_kernel32(
    L"kernel32.dll", {{"GetDiskFreeSpaceExA", reinterpret_cast<void*>(&GetDiskFreeSpaceExA)},
                      {"GetDiskFreeSpaceExW", reinterpret_cast<void*>(&GetDiskFreeSpaceExW)},
                      {"GetDiskFreeSpaceA", reinterpret_cast<void*>(&GetDiskFreeSpaceA)}});
}  // namespace
