// The network shares of the machine, from its settings.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <lmshare.h>
#include <windows.h>

#include "platform/core/root.h"
#include "platform/module/module.h"

namespace {

struct Share {
    std::wstring name, path;
};

// Reads "name|path" entries set apart by ';'. "data|C:\data;tmp" gives data with its path and tmp
// with an empty one; empty entries and those without a name are left out.
std::vector<Share> machineShares() {
    std::vector<Share> shares;
    std::wstringstream list(platform::machineSetting(L"Shares", L""));
    std::wstring item;
    while (std::getline(list, item, L';')) {
        const size_t bar = item.find(L'|');
        if (item.empty() || bar == 0)
            continue;
        shares.push_back(
            {item.substr(0, bar), bar == std::wstring::npos ? L"" : item.substr(bar + 1)});
    }
    return shares;
}

}  // namespace

extern "C" {

NET_API_STATUS NetShareEnum(LMSTR serverName, DWORD level, LPBYTE* buffer, DWORD,
                            LPDWORD entriesRead, LPDWORD totalEntries, LPDWORD resumeHandle) {
    // The three outputs are checked first because they are cleared before any other check can
    // fail.
    if (!buffer || !entriesRead || !totalEntries)
        return ERROR_INVALID_PARAMETER;
    *buffer = nullptr;
    *entriesRead = 0;
    *totalEntries = 0;
    if (serverName && *serverName)
        return ERROR_INVALID_NAME;
    // Level 502 is the one record layout built here.
    if (level != 502)
        return ERROR_INVALID_LEVEL;
    if (platform::machineSetting(L"ServerService", L"") == L"stopped")
        return NERR_ServerNotStarted;
    const std::vector<Share> shares = machineShares();
    // One block holds the records first and the strings behind them. The 2 added for each share is
    // for its two terminators: "data" and "C:\data" take 4 + 7 + 2 = 13 characters.
    size_t total = shares.size() * sizeof(SHARE_INFO_502);
    for (const Share& s : shares)
        total += (s.name.size() + s.path.size() + 2) * sizeof(wchar_t);
    // The parentheses zero the block, so record fields not set below read as 0 or null. With no
    // shares it is still one byte long, so the caller gets a buffer to free.
    auto* block = new BYTE[total ? total : 1]();
    auto* info = reinterpret_cast<SHARE_INFO_502*>(block);
    auto* text = reinterpret_cast<wchar_t*>(block + shares.size() * sizeof(SHARE_INFO_502));
    // Copies a string with its terminator to the next free place and returns where it went. The
    // size computed above must count each string put here.
    auto put = [&](const std::wstring& s) {
        wchar_t* at = text;
        std::memcpy(at, s.c_str(), (s.size() + 1) * sizeof(wchar_t));
        text += s.size() + 1;
        return at;
    };
    for (size_t i = 0; i < shares.size(); ++i) {
        info[i].shi502_netname = put(shares[i].name);
        info[i].shi502_path = put(shares[i].path);
        info[i].shi502_type = STYPE_DISKTREE;
    }
    *buffer = block;
    *entriesRead = *totalEntries = static_cast<DWORD>(shares.size());
    if (resumeHandle)
        *resumeHandle = 0;
    return NERR_Success;
}

NET_API_STATUS NetApiBufferFree(LPVOID buffer) {
    // Must match the new BYTE[] in NetShareEnum; the strings lie in the same block and go with it.
    delete[] static_cast<BYTE*>(buffer);
    return NERR_Success;
}

}  // extern "C"

namespace {
platform::SystemModuleRegistrar g_netapi32(
    L"netapi32.dll", {{"NetShareEnum", reinterpret_cast<void*>(&NetShareEnum)},
                      {"NetApiBufferFree", reinterpret_cast<void*>(&NetApiBufferFree)}});
}  // namespace
