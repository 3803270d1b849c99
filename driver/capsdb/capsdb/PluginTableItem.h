// A plug-in feature of the table kind: a value fits when its rows match the module's table
// description.
#pragma once

#include <memory>
#include <string>

#include "driver/capsdb/capsdb/PluginItem.h"

class PluginTableItem : public PluginItem {
  public:
    using PluginItem::PluginItem;

    static std::unique_ptr<CapsItem> create(HookEntry* entry, const PluginFeatureRecord& record);

    // False without a table description.
    bool acceptsValue(const std::wstring& text) override;
    bool acceptsValueIfEnabled(const std::wstring& text) override;

  private:
    bool fits(const std::wstring& text, bool enabledOnly);
};
