#include <errno.h>
#include <unistd.h>

#include <cstring>

#include <windows.h>

#include "platform/core/faults.h"
#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/module/module.h"
#include "platform/security/security.h"
#include "platform/system/records.h"
#include "platform/testing/Recorder.h"

namespace platform {

namespace {

struct Process {
    DWORD id;
    std::wstring image;
    std::wstring owner;
};

std::vector<Process> processes() {
    std::vector<Process> out = {
        {0, L"[System Process]", L""},
        {4, L"System", L"SYSTEM"},
        {612, L"services.exe", L"SYSTEM"},
        {1480, L"spoolsv.exe", L"SYSTEM"},
    };
    std::wstring explorer = explorerOwnerName();
    if (!explorer.empty())
        out.push_back({3256, L"Explorer.EXE", explorer});
    for (const auto& r : settingRecords(machineSetting(L"Processes", L""), 3)) {
        try {
            out.push_back({static_cast<DWORD>(std::stoul(r[0])), r[1], r[2]});
        } catch (...) {
        }
    }
    out.push_back({static_cast<DWORD>(::getpid()),
                   fromUtf8(program_invocation_short_name) + L".exe", processUserName()});
    return out;
}

// The main module of a process, as its first module handle.
HMODULE mainModuleOf(DWORD id) {
    return reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x140000000ull + id * 0x10000ull));
}

}  // namespace

}  // namespace platform

using namespace platform;

extern "C" HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
    // The idle process cannot be opened at all, the kernel's process not by a program.
    if (processId == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (processId == 4) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    for (const auto& p : processes()) {
        if (p.id == processId) {
            auto object = std::make_shared<ProcessObject>();
            object->id = p.id;
            object->imageName = p.image;
            object->owner = p.owner;
            return makeHandle(object);
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

extern "C" BOOL EnumProcesses(DWORD* processIds, DWORD size, DWORD* bytesReturned) {
    if (!processIds || !bytesReturned) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    faults::Fault fault;
    if (faults::hit("EnumProcesses", L"", &fault)) {
        SetLastError(fault.error);
        return FALSE;
    }
    auto list = processes();
    // As on Windows, a buffer too small takes what fits and reports its own size.
    DWORD fits = size / sizeof(DWORD);
    DWORD n = 0;
    for (; n < list.size() && n < fits; ++n)
        processIds[n] = list[n].id;
    *bytesReturned = n * static_cast<DWORD>(sizeof(DWORD));
    return TRUE;
}

extern "C" BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD size, LPDWORD needed) {
    DWORD id = 0;
    if (process == GetCurrentProcess()) {
        id = static_cast<DWORD>(::getpid());
    } else if (auto p = lookupHandleAs<ProcessObject>(process)) {
        id = p->id;
    } else {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!needed) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    *needed = sizeof(HMODULE);
    if (modules && size >= sizeof(HMODULE))
        modules[0] = mainModuleOf(id);
    return TRUE;
}

extern "C" DWORD GetModuleBaseNameW(HANDLE process, HMODULE module, LPWSTR baseName, DWORD size) {
    std::wstring image;
    DWORD id = 0;
    if (process == GetCurrentProcess()) {
        id = static_cast<DWORD>(::getpid());
        for (const auto& p : processes())
            if (p.id == id)
                image = p.image;
    } else if (auto p = lookupHandleAs<ProcessObject>(process)) {
        id = p->id;
        image = p->imageName;
    } else {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (module && module != mainModuleOf(id)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!baseName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    size_t n = std::min<size_t>(image.size(), size - 1);
    std::copy(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n), baseName);
    baseName[n] = 0;
    return static_cast<DWORD>(n);
}

namespace {

platform::SystemModuleRegistrar g_psapi(
    L"psapi.dll", {{"EnumProcesses", reinterpret_cast<void*>(&EnumProcesses)},
                   {"EnumProcessModules", reinterpret_cast<void*>(&EnumProcessModules)},
                   {"GetModuleBaseNameW", reinterpret_cast<void*>(&GetModuleBaseNameW)}});

}  // namespace
