// Settings files (module settings, win.ini): every section and key read, then one written.
#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>
#include "fuzz/FuzzMachine.h"

namespace {

// Must name the same file that the harness writes as fuzz/input.ini.
const wchar_t kFile[] = L"C:\\fuzz\\input.ini";

// A NUL-separated list answered into a buffer, split.
std::vector<std::wstring> names(const std::vector<wchar_t>& buffer, DWORD length) {
    std::vector<std::wstring> out;
    // Each step skips a name and its NUL: for "ab", "cd" and length 6, i goes 0, 3, 6. A list cut
    // short by the buffer still ends in NULs, so the last name stops inside it.
    for (DWORD i = 0; i < length;) {
        std::wstring name(buffer.data() + i);
        i += static_cast<DWORD>(name.size()) + 1;
        out.push_back(name);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFreshMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::writeMachineFile("fuzz/input.ini", data, size);
    std::vector<wchar_t> buffer(4096);
    const DWORD capacity = static_cast<DWORD>(buffer.size());
    DWORD n = GetPrivateProfileSectionNamesW(buffer.data(), capacity, kFile);
    std::vector<std::wstring> sections = names(buffer, n);
    // The names are copies, which lets the loop reuse buffer. The two limits of 50 cap the work at
    // 2500 keys per input.
    for (size_t s = 0; s < sections.size() && s < 50; ++s) {
        const wchar_t* section = sections[s].c_str();
        GetPrivateProfileSectionW(section, buffer.data(), capacity, kFile);
        // A null key name asks for the names of the section's keys instead of a value.
        n = GetPrivateProfileStringW(section, nullptr, L"", buffer.data(), capacity, kFile);
        std::vector<std::wstring> keys = names(buffer, n);
        for (size_t k = 0; k < keys.size() && k < 50; ++k) {
            // Room for 8 characters makes values longer than 7 take the truncation path.
            GetPrivateProfileStringW(section, keys[k].c_str(), L"", buffer.data(), 8, kFile);
            GetPrivateProfileIntW(section, keys[k].c_str(), 0, kFile);
        }
    }
    WritePrivateProfileStringW(L"common_scope", L"Fuzz", L"1", kFile);
    GetPrivateProfileStringW(L"common_scope", L"Fuzz", L"", buffer.data(), capacity, kFile);
    if (std::wstring(buffer.data()) != L"1")
        __builtin_trap();  // a written key must read back
    return 0;
}
