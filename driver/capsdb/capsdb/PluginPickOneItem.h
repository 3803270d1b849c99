// A plug-in feature of the pickone kind: its options are those of the module's description.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/OptionInfo.h"
#include "driver/capsdb/capsdb/PluginItem.h"

class PluginPickOneItem : public PluginItem {
  public:
    using PluginItem::PluginItem;

    static std::unique_ptr<CapsItem> create(HookEntry* entry, const PluginFeatureRecord& record);

    std::wstring optionText(const std::wstring& value) override;
    // Refused when a feature lock does not allow the value.
    bool setCurrentValue(const std::wstring& value, int mode) override;
    // Lets the module resolve the value; when it does not, the feature lock applies.
    bool refresh() override;
    bool filterValues(std::wstring& value, std::vector<std::wstring>& values) override;
    bool hasOption(const std::wstring& name) override;
    bool acceptFeatureLock(std::wstring& fixedValue,
                           std::vector<std::wstring>& allowedValues) override;

    bool acceptsValue(const std::wstring& name) override;
    bool acceptsValueIfEnabled(const std::wstring& name) override;

  private:
    // The options of a fresh description; empty without one.
    OptionInfoList options(bool* disabled = nullptr);
};
