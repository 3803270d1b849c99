// One entry of a configuration list: a feature to show, the conditions under which it shows
// and the entries nested under it.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/coordinators/BalloonCoordinator.h"

struct ConfigListEntry {
    enum Flag : int32_t { EnabledOnly = 1, NoBlankOnly = 2 };
    using Condition = BalloonCoordinator::Condition;

    // Adds the condition a text like "jobtype == lockedprint" or "a != b" states; any other
    // text adds none.
    void addCondition(const std::wstring& text);

    bool isRoot = false;
    std::wstring name;
    // "serialized", "nested" or "collected_by:" and a column name.
    std::wstring text;
    // A list, so that the open entries the coordinator points at stay where they are.
    std::list<ConfigListEntry> children;
    std::vector<Condition> conditions;
    int32_t flags = 0;
};
