// The operating system's version; all 0 when it could not be read.
#pragma once

#include <cstdint>

struct OsVersion {
    uint32_t majorVersion = 0;
    uint32_t minorVersion = 0;
    uint8_t productType = 0;
};
