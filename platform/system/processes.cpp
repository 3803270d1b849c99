#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <windows.h>

#include "platform/core/faults.h"
#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/module/module.h"
#include "platform/security/security.h"
#include "platform/system/records.h"
#include "platform/testing/Recorder.h"
#include "platform/text/codepage.h"

namespace platform {

namespace {

struct Process {
    DWORD id;
    std::wstring image;
    std::wstring owner;
    std::vector<std::wstring> modules;  // loaded besides the program, full paths
};

// The owner field of a "Processes" record may carry the process's loaded modules behind it:
// "owner|C:\path\a.dll|C:\path\b.dll".
void splitOwnerAndModules(const std::wstring& field, Process& process) {
    size_t start = 0;
    size_t bar = field.find(L'|');
    process.owner = field.substr(0, bar);
    while (bar != std::wstring::npos) {
        start = bar + 1;
        bar = field.find(L'|', start);
        std::wstring module = field.substr(start, bar == std::wstring::npos ? bar : bar - start);
        if (!module.empty())
            process.modules.push_back(module);
    }
}

std::vector<Process> processes() {
    std::vector<Process> out = {
        {0, L"[System Process]", L"", {}},
        {4, L"System", L"SYSTEM", {}},
        {612, L"services.exe", L"SYSTEM", {}},
        {1480, L"spoolsv.exe", L"SYSTEM", {}},
    };
    std::wstring explorer = explorerOwnerName();
    if (!explorer.empty())
        out.push_back({3256, L"Explorer.EXE", explorer, {}});
    for (const auto& r : settingRecords(machineSetting(L"Processes", L""), 3)) {
        Process p;
        try {
            p.id = static_cast<DWORD>(std::stoul(r[0]));
        } catch (...) {
            continue;
        }
        p.image = r[1];
        splitOwnerAndModules(r[2], p);
        // A record of a process that is always there only adds its modules.
        auto known =
            std::find_if(out.begin(), out.end(), [&](const Process& o) { return o.id == p.id; });
        if (known != out.end())
            known->modules.insert(known->modules.end(), p.modules.begin(), p.modules.end());
        else
            out.push_back(p);
    }
    out.push_back({static_cast<DWORD>(::getpid()),
                   fromUtf8(program_invocation_short_name) + L".exe",
                   processUserName(),
                   {}});
    return out;
}

// The main module of a process, as its first module handle; its other modules follow it.
HMODULE mainModuleOf(DWORD id) {
    return reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x140000000ull + id * 0x10000ull));
}

HMODULE moduleOf(DWORD id, size_t index) {
    return reinterpret_cast<HMODULE>(reinterpret_cast<uintptr_t>(mainModuleOf(id)) +
                                     index * 0x10ull);
}

// The program's path: an image given as a bare name lives in the system folder.
std::wstring programPath(const Process& p) {
    if (p.image.find(L'\\') != std::wstring::npos)
        return p.image;
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\" + p.image;
}

// The process a handle names (the calling process for its pseudo handle); false when none.
bool processOf(HANDLE handle, Process& found) {
    DWORD id = 0;
    if (handle == GetCurrentProcess()) {
        id = static_cast<DWORD>(::getpid());
    } else if (auto p = lookupHandleAs<ProcessObject>(handle)) {
        id = p->id;
    } else {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    for (const auto& p : processes()) {
        if (p.id == id) {
            found = p;
            return true;
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

// Paths of a process's modules, the program first.
std::vector<std::wstring> modulePaths(const Process& p) {
    std::vector<std::wstring> paths = {programPath(p)};
    paths.insert(paths.end(), p.modules.begin(), p.modules.end());
    return paths;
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
    Process p;
    if (!processOf(process, p))
        return FALSE;
    if (!needed) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    const size_t count = modulePaths(p).size();
    *needed = static_cast<DWORD>(count * sizeof(HMODULE));
    // As on Windows, a buffer too small takes the first handles and the call succeeds.
    for (size_t i = 0; modules && i < count && (i + 1) * sizeof(HMODULE) <= size; ++i)
        modules[i] = moduleOf(p.id, i);
    return TRUE;
}

extern "C" DWORD GetModuleFileNameExA(HANDLE process, HMODULE module, LPSTR fileName, DWORD size) {
    Process p;
    if (!processOf(process, p))
        return 0;
    const std::vector<std::wstring> paths = modulePaths(p);
    size_t index = 0;
    if (module) {
        while (index < paths.size() && moduleOf(p.id, index) != module)
            ++index;
        if (index == paths.size()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
    }
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A path too long is cut to the buffer, as Windows does.
    const std::string path = wideToMultiByte(paths[index]);
    const size_t n = std::min<size_t>(path.size(), size - 1);
    std::memcpy(fileName, path.data(), n);
    fileName[n] = 0;
    return static_cast<DWORD>(n);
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
                   {"GetModuleFileNameExA", reinterpret_cast<void*>(&GetModuleFileNameExA)},
                   {"GetModuleBaseNameW", reinterpret_cast<void*>(&GetModuleBaseNameW)}});

}  // namespace
