// One model of an archive's model list.
#pragma once

#include <cstdint>
#include <string>

// Holds what a model list stores for one model; two records are equal only when all four fields
// match, the checksum included.
struct ModelSsdRecord {
    std::wstring modelId;
    std::wstring documentEntry;
    std::wstring ssdEntry;
    int32_t checksum = 0;

    bool operator==(const ModelSsdRecord& o) const {
        return modelId == o.modelId && documentEntry == o.documentEntry && ssdEntry == o.ssdEntry &&
               checksum == o.checksum;
    }
};
