// One tray paper a device reports: a tray keyword with its paper, feed direction and media
// type keywords (empty where the key tables have no row) and the tray's flag.
#pragma once

#include <string>

struct SettingsEntry {
    std::wstring tray;           // "tray1" ... "interposerlowertray"
    std::wstring paperSize;      // "a4", "custompapersize", ... or empty
    std::wstring feedDirection;  // "lef", "sef" or empty
    std::wstring mediaType;
    bool flag = false;  // bit 0 of the tray's flags
};
