// The machine's memory totals, from the host unless the machine setting fixes the physical
// total.
#include <sys/sysinfo.h>

#include <windows.h>

#include "platform/core/faults.h"
#include "platform/core/root.h"

extern "C" BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX buffer) {
    // The caller must set dwLength first; a wrong size fails before anything is written.
    if (!buffer || buffer->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (platform::faults::hit("GlobalMemoryStatusEx", L"")) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    struct sysinfo info = {};
    ::sysinfo(&info);
    // The host counts memory in blocks of mem_unit bytes; a zero unit is taken as one byte.
    const ULONGLONG unit = info.mem_unit ? info.mem_unit : 1;
    ULONGLONG total = ULONGLONG(info.totalram) * unit;
    ULONGLONG available = ULONGLONG(info.freeram) * unit;
    // A setting of 0 or none keeps the host's total.
    total = platform::machineSettingNumber(L"TotalPhysicalMemory", 0) ?: total;
    // A fixed total may be below what the host has free. Without this cap the load below would go
    // under zero.
    if (available > total)
        available = total;
    // With 16 GB in total and 4 GB available this gives 100 - 25 = 75; a total of zero gives 0.
    buffer->dwMemoryLoad = total ? DWORD(100 - available * 100 / total) : 0;
    buffer->ullTotalPhys = total;
    buffer->ullAvailPhys = available;
    buffer->ullTotalPageFile = total + ULONGLONG(info.totalswap) * unit;
    buffer->ullAvailPageFile = available + ULONGLONG(info.freeswap) * unit;
    buffer->ullTotalVirtual = 0x7FFFFFFE0000ull;
    buffer->ullAvailVirtual = buffer->ullTotalVirtual;
    buffer->ullAvailExtendedVirtual = 0;
    return TRUE;
}
