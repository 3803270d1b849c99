// The capability database client as the feature streams see it: its name lists and current
// values copied into owned texts, and several values set at once.
#pragma once

#include <string>
#include <vector>

#include "driver/ui/mono/ddi/interface/datalayer/FeatureValueSource.h"

class CapsDBIF;

class CapsDBValueSource : public FeatureValueSource {
  public:
    // The client is borrowed and must not be null.
    explicit CapsDBValueSource(CapsDBIF* client) : client_(client) {}

    bool getFeatureNames(std::vector<std::wstring>& names) override;
    bool getAttributeNames(std::vector<std::wstring>& names) override;
    bool getOptionNames(std::vector<std::wstring>& names) override;
    bool getCurrentValue(const std::wstring& name, std::wstring& value) override;
    void setMultiItemCurrentValue(const std::wstring& members) override;

  private:
    CapsDBIF* client_;
};
