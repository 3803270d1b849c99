// Lays out ANSI spooler records the way the spooler answers them: the records first, then
// their texts, with the two-call size protocol.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

namespace platform::spooler {

// One record with its texts; a text not given stays null. A text may hold NULs (a list of
// names): every byte of it is copied, then one terminating NUL.
template <typename Rec>
struct AnsiEntry {
    Rec rec{};
    std::vector<std::pair<LPSTR Rec::*, std::string>> texts;
};

template <typename Rec>
BOOL packAnsi(std::vector<AnsiEntry<Rec>>& entries, LPBYTE info, DWORD size, LPDWORD needed,
              LPDWORD returned) {
    size_t total = entries.size() * sizeof(Rec);
    for (const auto& e : entries)
        for (const auto& t : e.texts)
            total += t.second.size() + 1;
    *needed = static_cast<DWORD>(total);
    *returned = 0;
    if (entries.empty())
        return TRUE;
    if (!info || size < total) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    size_t at = entries.size() * sizeof(Rec);
    for (size_t i = 0; i < entries.size(); ++i) {
        Rec rec = entries[i].rec;
        for (const auto& t : entries[i].texts) {
            auto* text = reinterpret_cast<LPSTR>(info + at);
            std::memcpy(text, t.second.data(), t.second.size());
            text[t.second.size()] = '\0';
            rec.*t.first = text;
            at += t.second.size() + 1;
        }
        std::memcpy(info + i * sizeof(Rec), &rec, sizeof(Rec));
    }
    *returned = static_cast<DWORD>(entries.size());
    return TRUE;
}

std::string ansiOf(const std::wstring& wide);

}  // namespace platform::spooler
