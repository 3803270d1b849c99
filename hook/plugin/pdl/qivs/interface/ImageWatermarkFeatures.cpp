// The image watermark group ("piw_", eleven features) and the overlay group ("pow_", seven),
// sisters over their stores; a text watermark switches both off, an image one the overlay.
#include "hook/plugin/pdl/qivs/interface/FeatureBuilders.h"
#include "hook/plugin/pdl/qivs/interface/ImageWatermarkStore.h"
#include "hook/plugin/pdl/qivs/interface/OverlayWatermarkStore.h"

using namespace features;

namespace {

// The order numbers in these rows are absolute, not offsets: 1430 equals the name string's 1410 +
// 20, and piw_position comes one step later at 1440. If the base passed by
// makeImageWatermarkFeatures moves, these must move with it. The position row also depends on
// piw_repeat, which ties it to center while repeat is on.
const SettingRow kImageSettings[] = {
    {L"piw_filepath", L"string", L"", 1430, {}, L"1", L"260", {}},
    {L"piw_size", L"range", L"100", 1430, {}, L"30", L"999", {}},
    {L"piw_firstpageonly", L"pickone", L"off", 1430, kSwitchChoices, L"", L"", {}},
    {L"piw_opaque", L"pickone", L"off", 1430, kSwitchChoices, L"", L"", {}},
    {L"piw_repeat", L"pickone", L"off", 1430, kSwitchChoices, L"", L"", {}},
    {L"piw_perlogicalpage", L"pickone", L"off", 1430, kSwitchChoices, L"", L"", {}},
    {L"piw_position",
     L"pickone",
     L"center",
     1440,
     kPositionChoices,
     L"",
     L"",
     {{L"piw_repeat", L"==", L"on", L"center"}}},
};

const SettingRow kOverlaySettings[] = {
    {L"pow_filepath", L"string", L"", 1440, {}, L"1", L"260", {}},
    {L"pow_firstpageonly", L"pickone", L"off", 1440, kSwitchChoices, L"", L"", {}},
    {L"pow_bringtofront", L"pickone", L"off", 1440, kSwitchChoices, L"", L"", {}},
};

// The four opening features and the settings of a group whose order numbers start at base.
FeatureList makeEntryGroup(const std::wstring& prefix, int32_t base,
                           const std::vector<ConditionRow>& printConditions,
                           const std::shared_ptr<EntryStore>& store, const SettingRow* settings,
                           size_t count) {
    // The makers capture this function's parameters by reference. That holds because runMakers
    // builds every feature before the function returns, so the list of makers must not be kept or
    // run later.
    std::vector<FeatureMaker> makers = {
        FeatureMaker([&] {
            // The name selected at build is what the button takes while the switch is off.
            return makeEditButton(prefix, base + 10, store->getSelectedName(), store);
        }),
        FeatureMaker([&] { return makePrintSwitch(prefix, base, printConditions, store); }),
        FeatureMaker([&] { return makeNameList(prefix, base + 10, store); }),
        FeatureMaker([&] { return makeNameString(prefix, base + 20, L"1", L"32", store); }),
    };
    // The row pointer is captured by value since i changes on each turn; the tables it points into
    // are static.
    for (size_t i = 0; i < count; ++i)
        makers.emplace_back([&store, row = &settings[i]] { return makeEntrySetting(*row, store); });
    // Four opening makers plus the settings give 4 + 7 = 11 places for the image group and 4 + 3 =
    // 7 for the overlays.
    return runMakers(makers);
}

}  // namespace

FeatureList makeImageWatermarkFeatures(const std::shared_ptr<ImageWatermarkStore>& store,
                                       PaperDB* paperDB, PrinterHandle*, int32_t) {
    // Without a store or a paper database the whole group is left out, not just the features that
    // would need them.
    if (!store || !paperDB)
        return {};
    std::vector<ConditionRow> conditions = watermarkOffConditions(L"!=", L"off");
    conditions.push_back({L"pwmk_print", L"==", L"on", L"off"});
    return makeEntryGroup(L"piw", 1410, conditions, store, kImageSettings,
                          std::size(kImageSettings));
}

FeatureList makeOverlayWatermarkFeatures(const std::shared_ptr<OverlayWatermarkStore>& store,
                                         PaperDB* paperDB, PrinterHandle*, int32_t) {
    if (!store || !paperDB)
        return {};
    std::vector<ConditionRow> conditions = watermarkOffConditions(L"==", L"on");
    conditions.push_back({L"pwmk_print", L"==", L"on", L"off"});
    // This row makes the overlay give way when both switches are on. The image group has no row
    // for pow_print, so the dependency runs one way and the two cannot switch each other off.
    conditions.push_back({L"piw_print", L"==", L"on", L"off"});
    return makeEntryGroup(L"pow", 1420, conditions, store, kOverlaySettings,
                          std::size(kOverlaySettings));
}
