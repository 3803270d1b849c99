// A plug-in feature of the string kind: the length and character rules are those of the
// module's current description, fetched again for every check, and checked as the string
// item checks its own limits.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/PluginItem.h"

class StringLimitInfo;

class PluginStringItem : public PluginItem {
  public:
    using PluginItem::PluginItem;

    static std::unique_ptr<CapsItem> create(HookEntry* entry, const PluginFeatureRecord& record);

    // Refused in every mode while a feature lock is attached.
    bool setCurrentValue(const std::wstring& value, int mode) override;
    // Empties the list; true when the value fits.
    bool filterValues(std::wstring& value, std::vector<std::wstring>& values) override;
    // Accepts a lock whose fixed value the module's rule admits (lenient check).
    bool acceptFeatureLock(std::wstring& fixedValue,
                           std::vector<std::wstring>& allowedValues) override;
    // A constraint's fix value (mode 2) that is too long is cut to the maximum and offered.
    bool setValueText(const std::wstring& value, int mode) override;

    // False without a string description.
    bool acceptsValue(const std::wstring& value) override;
    bool acceptsValueIfEnabled(const std::wstring& value) override;

  private:
    bool fits(const std::wstring& value, bool enabledOnly, bool strict);
    bool setFixValue(const std::wstring& value);
};
