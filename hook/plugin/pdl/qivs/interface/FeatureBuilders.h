// The builders of the plug-in's seven feature groups, each making its features in the group's
// order, and the small pieces their makers share. A group is empty without its store (where it
// has one) or without the host's paper database; a feature whose build fails leaves an empty
// place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hook/plugin/pdl/qivs/interface/PluginFeature.h"

struct HostCallbacks;
class EntryStore;
class ImageWatermarkStore;
class LangDB;
class ManagedColorProfileStore;
class OverlayWatermarkStore;
class PaperDB;
class PrinterHandle;
class WatermarkStore;

FeatureList makeTextWatermarkFeatures(const std::shared_ptr<WatermarkStore>& store,
                                      PaperDB* paperDB, PrinterHandle* printer, int32_t mode,
                                      int32_t builderNumber);
FeatureList makeHeaderFooterFeatures(PaperDB* paperDB, PrinterHandle* printer, int32_t mode,
                                     int32_t builderNumber);

namespace features {

// One node of a condition chain: a single comparison and the value it forces.
struct ConditionRow {
    std::wstring name;
    std::wstring op;
    std::wstring value;
    std::wstring forced;
};

// The chain of the rows in order; empty without rows.
std::shared_ptr<FeatureCondition> makeCondition(const std::vector<ConditionRow>& rows);

// A definition with what every row of a group's table gives.
std::shared_ptr<FeatureDefinition> makeDefinition(const std::wstring& name,
                                                  const std::wstring& kind,
                                                  const std::wstring& defaultValue,
                                                  int32_t orderNumber, bool secondFlag,
                                                  const std::vector<ConditionRow>& conditions = {});

// The selected entry's value under the name; empty without a store or such a value.
std::wstring entryValue(const std::shared_ptr<EntryStore>& store, const std::wstring& name);

}  // namespace features
