// The registry's store file as another process left it: read through the registry calls, then
// written. Whatever is written must read again.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>
#include "fuzz/FuzzMachine.h"

namespace {

// Enumerates a key and a few levels below it.
void visit(HKEY key, int depth) {
    if (depth > 4)
        return;
    for (DWORD i = 0; i < 20; ++i) {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        HKEY child = nullptr;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &child) == ERROR_SUCCESS) {
            visit(child, depth + 1);
            RegCloseKey(child);
        }
    }
    for (DWORD i = 0; i < 20; ++i) {
        wchar_t name[256];
        DWORD length = 256;
        BYTE value[64];
        DWORD size = sizeof value;
        DWORD type = 0;
        LONG rc = RegEnumValueW(key, i, name, &length, nullptr, &type, value, &size);
        if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFreshMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::writeMachineFile(".machine/registry.dat", data, size);
    visit(HKEY_LOCAL_MACHINE, 0);
    visit(HKEY_USERS, 0);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Fuzz", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return 0;  // a store the reader refuses stays as it is
    DWORD v = 7;
    LONG set = RegSetValueExW(key, L"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
    RegCloseKey(key);
    if (set != ERROR_SUCCESS)
        return 0;
    // What was saved reads again, in a fresh parse of the file.
    std::vector<uint8_t> saved;
    {
        FILE* f = std::fopen(fuzz::machinePath(".machine/registry.dat").c_str(), "rb");
        if (!f)
            __builtin_trap();
        int c;
        while ((c = std::fgetc(f)) != EOF)
            saved.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    // Written back by another process: a new lock file (the old one, still mapped, is
    // removed rather than cut short) makes this process read the file anew.
    fuzz::writeMachineFile(".machine/registry.dat", saved.data(), saved.size());
    std::remove(fuzz::machinePath(".machine/registry.lock").c_str());
    DWORD read = 0, bytes = 4, type = 0;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Fuzz", 0, KEY_READ, &key) != ERROR_SUCCESS)
        __builtin_trap();
    if (RegQueryValueExW(key, L"v", nullptr, &type, reinterpret_cast<BYTE*>(&read), &bytes) !=
            ERROR_SUCCESS ||
        read != 7)
        __builtin_trap();
    RegCloseKey(key);
    return 0;
}
