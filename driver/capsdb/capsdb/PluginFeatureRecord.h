// One feature a hook module lists, as the database reads it from the module's INFO record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HookEntry;

class PluginFeatureRecord {
  public:
    // The features of an initialised entry in the module's order; a record without a name is
    // left out (no item could be found by it). Empty while uninitialised.
    static std::vector<PluginFeatureRecord> readAll(HookEntry& entry);

    std::wstring name;
    std::wstring category;
    std::wstring defaultText;
    bool hidden = false;
    int32_t priority = 0;
    std::wstring kind;
    bool resettable = false;
};
