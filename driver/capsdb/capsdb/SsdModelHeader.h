// The header in front of a serialised model: the ids it was loaded for, the document entry it
// came from and that entry's byte sum.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SsdStream;

struct SsdModelHeader {
    std::wstring modelId;
    std::vector<std::wstring> cloneIds;
    std::wstring documentEntry;
    int32_t checksum = 0;

    void write(SsdStream& stream) const;
    // True when every field was read; fields that were not keep their empty values.
    bool read(SsdStream& stream);
};
