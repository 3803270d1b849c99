// What the screens' script tests share: a settings model of hand-made item records that
// records its writes, and Lua values read back as one comparable text.
#pragma once

#include <lua.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/include/CdbRecords.h"
#include "common/script/LuaEnv.h"
#include "driver/ui/mono/gui/dll/Application.h"

namespace guitest {

// show(...) answers "none" without a value, "type:value" for a plain value and "{k=v,...}"
// with sorted keys for a table.
const char kShowScript[] =
    "function dump(v)\n"
    "  if type(v) ~= 'table' then return type(v) .. ':' .. tostring(v) end\n"
    "  local keys = {}\n"
    "  for k in pairs(v) do keys[#keys + 1] = k end\n"
    "  table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)\n"
    "  local parts = {}\n"
    "  for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. '=' .. dump(v[k]) end\n"
    "  return '{' .. table.concat(parts, ',') .. '}'\n"
    "end\n"
    "function show(...)\n"
    "  if select('#', ...) == 0 then return 'none' end\n"
    "  return dump((...))\n"
    "end\n";

// The expression's value through show, or the error text.
inline std::string evaluate(LuaEnv& environment, const std::string& expression) {
    // kShowScript must have run in this environment, or show is missing and the answer is "error",
    // the same as for a bad expression. For example, "1 + 2" runs as "shown = show(1 + 2)" and
    // yields "number:3".
    if (!environment.runString("shown = show(" + expression + ")"))
        return "error";
    lua_getglobal(environment.state(), "shown");
    // Copied before the pop, because Lua owns the characters and may free them once the value is
    // off the stack.
    std::string text = lua_tostring(environment.state(), -1);
    lua_pop(environment.state(), 1);
    return text;
}

// Works without any of the real model's collaborators: getters answer from the public fields,
// which a test fills, and the other calls are recorded there for it to read.
class ModelDouble : public Application {
  public:
    ModelDouble() : Application(nullptr, nullptr, nullptr) {}

    // The pointer leads into the map and holds until that item is erased; an unknown name gives
    // null.
    const CDB_Item_S* getItemInfo(const std::wstring& name) override {
        auto found = items.find(name);
        return found != items.end() ? &found->second : nullptr;
    }
    std::vector<std::wstring> getFeatureNames() override { return features; }
    std::vector<std::wstring> getOptionNames() override { return options; }
    std::wstring getModelName() override { return modelName; }
    void watchFeature(const std::wstring& name, bool gui) override {
        watched.emplace_back(name, gui);
    }
    // A refused write is recorded too, and items stays as it was in either case, so reading the
    // item afterwards does not show the new value.
    bool setValue(const std::wstring& name, const std::wstring& value, bool broadcast) override {
        writes.push_back({name, value, broadcast});
        return accept;
    }

    void commitStrings(bool broadcast) override { commits.push_back(broadcast); }
    void restoreDefaults() override { ++restored; }
    // Keeps just the latest state, unlike the calls collected in lists.
    void setNotifySuspended(bool state) override { suspended = state; }
    void setRegistry(const std::shared_ptr<ApplicationRegistry>& registry) override {
        registries.push_back(registry);
    }
    // Kept as propagate first, reload second.
    void refresh(bool propagate, bool reload) override {
        refreshes.push_back(std::make_pair(propagate, reload));
    }

    struct Write {
        std::wstring name;
        std::wstring value;
        bool broadcast;
    };
    std::map<std::wstring, CDB_Item_S> items;
    std::vector<std::wstring> features;
    std::vector<std::wstring> options;
    std::wstring modelName = L"QIVS 4536";
    std::vector<std::pair<std::wstring, bool>> watched;
    std::vector<Write> writes;
    // Set to false to play a model that rejects writes.
    bool accept = true;
    std::vector<bool> commits;
    int restored = 0;
    bool suspended = false;
    std::vector<std::shared_ptr<ApplicationRegistry>> registries;
    std::vector<std::pair<bool, bool>> refreshes;
};

}  // namespace guitest
