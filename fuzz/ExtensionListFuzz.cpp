// The list of installed extensions: read from its JSON file into the cache file, then read
// from the cache. The module settings file of this program names the list; both lie beside
// the program, where a driver module keeps them.
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include <windows.h>
#include "common/foundation/ExtensionInfo.h"
#include "fuzz/FuzzMachine.h"

namespace {

std::string g_listPath;
HMODULE g_module = nullptr;

std::string programPath() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFreshMachine();
    const std::string program = programPath();
    const std::string folder = program.substr(0, program.rfind('/') + 1);
    std::string base = program.substr(folder.size());
    // The settings file is the module's base name less two letters, then "cl.ini".
    std::ofstream(folder + base.substr(0, base.size() - 2) + "cl.ini", std::ios::trunc)
        << "[common_scope]\r\nExtension_Info_Filename=" << base << ".json\r\n";
    g_listPath = folder + base + ".json";
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&programPath), &g_module);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::ofstream(g_listPath, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::vector<std::wstring> fromList;
    {
        ExtensionInfo info(g_module, L"QIVS Fuzz");
        fromList = info.getNames();
        for (const std::wstring& name : fromList)
            info.getEntry(name);
    }
    ExtensionInfo cached(g_module, L"QIVS Fuzz");
    if (cached.getNames() != fromList)
        __builtin_trap();
    return 0;
}
