#include <cstdio>
#include <cstring>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/testing/Recorder.h"

extern "C" BOOL GetVersionExW(LPOSVERSIONINFOW info) {
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    unsigned major = 10, minor = 0, build = 19045;
    std::string text = platform::toUtf8(platform::machineSetting(L"OsVersion", L"10.0.19045"));
    std::sscanf(text.c_str(), "%u.%u.%u", &major, &minor, &build);
    std::memset(reinterpret_cast<BYTE*>(info) + sizeof(DWORD), 0, size - sizeof(DWORD));
    info->dwMajorVersion = major;
    info->dwMinorVersion = minor;
    info->dwBuildNumber = build;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    platform::copyToUtf16(info->szCSDVersion, 128, platform::machineSetting(L"CSDVersion", L""));
    if (size == sizeof(OSVERSIONINFOEXW)) {
        auto* ex = reinterpret_cast<LPOSVERSIONINFOEXW>(info);
        ex->wProductType = static_cast<BYTE>(platform::machineSettingNumber(L"ProductType", 1));
    }
    return TRUE;
}

extern "C" BOOL GetVersionExA(LPOSVERSIONINFOA info) {
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(info ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    OSVERSIONINFOW wide = {};
    wide.dwOSVersionInfoSize = sizeof wide;
    if (!GetVersionExW(&wide))
        return FALSE;
    info->dwMajorVersion = wide.dwMajorVersion;
    info->dwMinorVersion = wide.dwMinorVersion;
    info->dwBuildNumber = wide.dwBuildNumber;
    info->dwPlatformId = wide.dwPlatformId;
    const std::wstring csd = platform::fromUtf16z(wide.szCSDVersion, 128);
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    WideCharToMultiByte(CP_ACP, 0, csd.c_str(), -1, info->szCSDVersion,
                        sizeof info->szCSDVersion - 1, nullptr, nullptr);
    return TRUE;
}
