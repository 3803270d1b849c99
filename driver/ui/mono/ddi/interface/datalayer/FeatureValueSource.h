// What the feature streams need of the capability database: its three name lists, one item's
// current value, and setting several current values at once. The capability database client
// provides it; the streams never see the database's own records.
#pragma once

#include <string>
#include <vector>

class FeatureValueSource {
  public:
    virtual ~FeatureValueSource() = default;

    // The names in the database's list order; false when the database has no such list.
    virtual bool getFeatureNames(std::vector<std::wstring>& names) = 0;
    virtual bool getAttributeNames(std::vector<std::wstring>& names) = 0;
    virtual bool getOptionNames(std::vector<std::wstring>& names) = 0;
    // The item's current value; false when the item has none.
    virtual bool getCurrentValue(const std::wstring& name, std::wstring& value) = 0;
    // A JSON object of item name to value; the database sets each member on its item.
    virtual void setMultiItemCurrentValue(const std::wstring& members) = 0;
};
