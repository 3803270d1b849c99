// A plug-in feature of the range kind: a value fits when its number lies within the limits
// of the module's range description.
#pragma once

#include <memory>
#include <string>

#include "driver/capsdb/capsdb/PluginItem.h"

class PluginRangeItem : public PluginItem {
  public:
    using PluginItem::PluginItem;

    static std::unique_ptr<CapsItem> create(HookEntry* entry, const PluginFeatureRecord& record);

    // False without a range description.
    bool acceptsValue(const std::wstring& value) override;
    bool acceptsValueIfEnabled(const std::wstring& value) override;

  private:
    bool fits(const std::wstring& value, bool enabledOnly);
};
