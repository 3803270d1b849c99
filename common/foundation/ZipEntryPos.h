// Where an entry's record stands in the central directory; lets the reader go straight to it.
#pragma once

#include <cstdint>

struct ZipEntryPos {
    uint32_t directoryPosition = 0;
    uint32_t entryNumber = 0;
    bool operator==(const ZipEntryPos& o) const {
        return directoryPosition == o.directoryPosition && entryNumber == o.entryNumber;
    }
};
