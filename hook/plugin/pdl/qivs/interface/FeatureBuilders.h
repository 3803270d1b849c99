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
FeatureList makeImageWatermarkFeatures(const std::shared_ptr<ImageWatermarkStore>& store,
                                       PaperDB* paperDB, PrinterHandle* printer, int32_t mode);
FeatureList makeOverlayWatermarkFeatures(const std::shared_ptr<OverlayWatermarkStore>& store,
                                         PaperDB* paperDB, PrinterHandle* printer, int32_t mode);
FeatureList makeCopyPreventionPatternFeatures(PaperDB* paperDB, PrinterHandle* printer,
                                              int32_t mode,
                                              const std::shared_ptr<HostCallbacks>& callbacks,
                                              int32_t builderNumber);
FeatureList makeCopyGuardFeatures(PaperDB* paperDB, PrinterHandle* printer, int32_t mode,
                                  int32_t builderNumber);
FeatureList makeColorProfileFeatures(const std::shared_ptr<ManagedColorProfileStore>& store,
                                     PaperDB* paperDB, LangDB* langDB, PrinterHandle* printer,
                                     int32_t mode);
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

// A range's minimum and maximum (0 decimals), or a string's length limits.
void setLimits(FeatureDefinition& definition, const std::wstring& minimum,
               const std::wstring& maximum);

// A pattern font's default and choices by the mode: in mode 1 the language's default face
// and the screen's faces, in mode 0 neither; mode 2 leaves them as they are.
void patternFontChoices(int32_t mode, std::wstring& defaultValue,
                        std::vector<std::wstring>& choices);

// One entry-backed setting of a group with a store: its table row.
struct SettingRow {
    std::wstring name;
    std::wstring kind;  // "pickone", "range" or "string"
    std::wstring defaultValue;
    int32_t order;
    std::vector<std::wstring> choices;
    std::wstring minimum;  // limits of a range or a string
    std::wstring maximum;
    std::vector<ConditionRow> conditions;
};

// The setting with the selected entry's value.
std::shared_ptr<PluginFeature> makeEntrySetting(const SettingRow& row,
                                                const std::shared_ptr<EntryStore>& store);

// The four features every group with named entries opens with, for the prefix ("pwmk"):
// the edit button, reported while the switch is off (forcing the value given), the print
// switch, the name list and the name string.
std::shared_ptr<PluginFeature> makeEditButton(const std::wstring& prefix, int32_t order,
                                              const std::wstring& forced,
                                              const std::shared_ptr<EntryStore>& store);
std::shared_ptr<PluginFeature> makePrintSwitch(const std::wstring& prefix, int32_t order,
                                               const std::vector<ConditionRow>& conditions,
                                               const std::shared_ptr<EntryStore>& store);
std::shared_ptr<PluginFeature> makeNameList(const std::wstring& prefix, int32_t order,
                                            const std::shared_ptr<EntryStore>& store);
std::shared_ptr<PluginFeature> makeNameString(const std::wstring& prefix, int32_t order,
                                              const std::wstring& minimumLength,
                                              const std::wstring& maximumLength,
                                              const std::shared_ptr<EntryStore>& store);

// The conditions that switch every watermark off: the host's overlay job, a copy-prevention
// pattern ("!=" "off" or "==" "on") and a poster.
std::vector<ConditionRow> watermarkOffConditions(const std::wstring& patternOp,
                                                 const std::wstring& patternValue);

extern const std::vector<std::wstring> kSwitchChoices;
extern const std::vector<std::wstring> kPositionChoices;

}  // namespace features
