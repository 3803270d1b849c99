/*
 * Answers the version, processor and Wow64 queries from the machine settings, with Windows
 * 10.0.19045 on AMD64 as the default. GetVersionExA checks the caller's record itself and then
 * gets its numbers through GetVersionExW, so both forms read the settings in one place. Nothing is
 * kept between calls, so a changed setting shows in the next answer. The registrar at the end ties
 * these functions to their names under kernel32.dll.
 */
#include <cstdio>
#include <cstring>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/module/module.h"
#include "platform/testing/Recorder.h"

extern "C" BOOL GetVersionExW(LPOSVERSIONINFOW info) {
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The caller's size field is the only sign of which record it passed. It has to be checked
    // before anything is written, or a plain record could be written past its end.
    DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    unsigned major = 10, minor = 0, build = 19045;
    std::string text = platform::toUtf8(platform::machineSetting(L"OsVersion", L"10.0.19045"));
    // Parts are read from the left until one doesn't match, and the rest keep their defaults:
    // "6.1" gives 6, 1 and build 19045.
    std::sscanf(text.c_str(), "%u.%u.%u", &major, &minor, &build);
    // Everything after the size field is cleared, so fields without a setting, such as the service
    // pack numbers, read as 0 while the caller's size stays in place.
    std::memset(reinterpret_cast<BYTE*>(info) + sizeof(DWORD), 0, size - sizeof(DWORD));
    info->dwMajorVersion = major;
    info->dwMinorVersion = minor;
    info->dwBuildNumber = build;
    info->dwPlatformId =
        static_cast<DWORD>(platform::machineSettingNumber(L"PlatformId", VER_PLATFORM_WIN32_NT));
    platform::copyToUtf16(info->szCSDVersion, 128, platform::machineSetting(L"CSDVersion", L""));
    // These fields lie beyond the end of the plain record, so they may be touched only for the
    // larger size.
    if (size == sizeof(OSVERSIONINFOEXW)) {
        auto* ex = reinterpret_cast<LPOSVERSIONINFOEXW>(info);
        ex->wProductType = static_cast<BYTE>(platform::machineSettingNumber(L"ProductType", 1));
        ex->wSuiteMask = static_cast<WORD>(platform::machineSettingNumber(L"SuiteMask", 0));
    }
    return TRUE;
}

extern "C" BOOL GetVersionExA(LPOSVERSIONINFOA info) {
    const DWORD size = info ? info->dwOSVersionInfoSize : 0;
    if (!info || (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA))) {
        SetLastError(info ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The extended form is requested whatever the caller passed, so its extra fields are ready if
    // the caller's record has room for them.
    OSVERSIONINFOEXW wide = {};
    wide.dwOSVersionInfoSize = sizeof wide;
    if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&wide)))
        return FALSE;
    if (size == sizeof(OSVERSIONINFOEXA)) {
        auto* ex = reinterpret_cast<LPOSVERSIONINFOEXA>(info);
        ex->wServicePackMajor = wide.wServicePackMajor;
        ex->wServicePackMinor = wide.wServicePackMinor;
        ex->wSuiteMask = wide.wSuiteMask;
        ex->wProductType = wide.wProductType;
        ex->wReserved = 0;
    }
    info->dwMajorVersion = wide.dwMajorVersion;
    info->dwMinorVersion = wide.dwMinorVersion;
    info->dwBuildNumber = wide.dwBuildNumber;
    info->dwPlatformId = wide.dwPlatformId;
    const std::wstring csd = platform::fromUtf16z(wide.szCSDVersion, 128);
    // The text is cleared first and the conversion may use all but its last byte, so a NUL remains
    // at the end however long the setting is.
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    WideCharToMultiByte(CP_ACP, 0, csd.c_str(), -1, info->szCSDVersion,
                        sizeof info->szCSDVersion - 1, nullptr, nullptr);
    return TRUE;
}

namespace {

// The machine's processor: setting "ProcessorArchitecture" (PROCESSOR_ARCHITECTURE_AMD64 by
// default).
void fillSystemInfo(LPSYSTEM_INFO info) {
    std::memset(info, 0, sizeof *info);
    info->wProcessorArchitecture = static_cast<WORD>(
        platform::machineSettingNumber(L"ProcessorArchitecture", PROCESSOR_ARCHITECTURE_AMD64));
    info->dwPageSize = 4096;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFFFFFEFFFFull);
    // The mask has one bit for each processor, so it has to change together with the count below.
    info->dwActiveProcessorMask = 1;
    info->dwNumberOfProcessors = 1;
    info->dwAllocationGranularity = 65536;
}

}  // namespace

extern "C" void GetNativeSystemInfo(LPSYSTEM_INFO info) {
    if (info)
        fillSystemInfo(info);
}

extern "C" void GetSystemInfo(LPSYSTEM_INFO info) {
    if (info)
        fillSystemInfo(info);
}

// The process handle is only checked for null and not looked up, so the setting answers alike for
// every process.
extern "C" BOOL IsWow64Process(HANDLE process, PBOOL wow64) {
    if (!process || !wow64) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *wow64 = platform::machineSettingNumber(L"Wow64", 0) != 0 ? TRUE : FALSE;
    return TRUE;
}

namespace {
platform::SystemModuleRegistrar g_kernel32(
    L"kernel32.dll", {{"GetNativeSystemInfo", reinterpret_cast<void*>(&GetNativeSystemInfo)},
                      {"GetSystemInfo", reinterpret_cast<void*>(&GetSystemInfo)},
                      {"IsWow64Process", reinterpret_cast<void*>(&IsWow64Process)},
                      {"GetVersionExA", reinterpret_cast<void*>(&GetVersionExA)},
                      {"GetVersionExW", reinterpret_cast<void*>(&GetVersionExW)}});
}  // namespace
