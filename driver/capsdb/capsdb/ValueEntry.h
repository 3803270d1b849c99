// One custom media type a device reports.
#pragma once

#include <cstdint>
#include <string>

struct ValueEntry {
    std::wstring mediaType;      // "+custom1" ...
    std::wstring displayName;    // the device's name, read in its character set's code page
    std::wstring baseMediaType;  // the keyword of the type it is based on
    int32_t charsetIndex = 0;    // of displayName: 0 to 9 or 13
};
