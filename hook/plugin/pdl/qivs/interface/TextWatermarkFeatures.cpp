// The text watermark group: nineteen "pwmk_" features over the text watermark store.
#include "hook/plugin/pdl/qivs/interface/FeatureBuilders.h"
#include "hook/plugin/pdl/qivs/interface/FontList.h"
#include "hook/plugin/pdl/qivs/interface/WatermarkStore.h"

using namespace features;

namespace {

// Goes to the shared makers of the button, switch and name features. The settings below spell the
// prefix out, so a change has to be made in both places.
const wchar_t kPrefix[] = L"pwmk";
// The table row, the test in makeSetting and the render font all use this constant, which ties the
// special case to its row.
const wchar_t kFont[] = L"pwmk_font";

// Features 5 to 17, the entry-backed settings.
const SettingRow kSettings[] = {
    {L"pwmk_text", L"string", L"", 1440, {}, L"0", L"31", {}},
    {L"pwmk_color",
     L"pickone",
     L"black",
     1440,
     {L"black", L"red", L"green", L"blue", L"lightblue", L"purple", L"yellow"},
     L"",
     L"",
     {}},
    {L"pwmk_angle",
     L"range",
     L"0",
     1460,
     {},
     L"-180",
     L"180",
     {{L"pwmk_position", L"!=", L"center", L"0"}}},
    {L"pwmk_density", L"range", L"50", 1440, {}, L"0", L"100", {}},
    {L"pwmk_firstpageonly", L"pickone", L"off", 1440, kSwitchChoices, L"", L"", {}},
    {L"pwmk_opaque", L"pickone", L"off", 1440, kSwitchChoices, L"", L"", {}},
    {L"pwmk_repeat", L"pickone", L"off", 1440, kSwitchChoices, L"", L"", {}},
    {L"pwmk_perlogicalpage", L"pickone", L"off", 1440, kSwitchChoices, L"", L"", {}},
    {kFont, L"pickone", L"", 1420, {}, L"", L"", {}},
    {L"pwmk_fontstyle",
     L"pickone",
     L"regular",
     1420,
     {L"regular", L"bold", L"italic", L"bolditalic"},
     L"",
     L"",
     {}},
    {L"pwmk_fontsize", L"range", L"72", 1440, {}, L"6", L"300", {}},
    {L"pwmk_textstyle",
     L"pickone",
     L"none",
     1440,
     {L"none", L"rectangle", L"circle", L"outline"},
     L"",
     L"",
     {}},
    {L"pwmk_position",
     L"pickone",
     L"center",
     1450,
     kPositionChoices,
     L"",
     L"",
     {{L"pwmk_repeat", L"==", L"on", L"center"}}},
};

// Only in mode 1 does the font list the screen's faces, with the dialog face as default.
std::shared_ptr<PluginFeature> makeSetting(const SettingRow& row,
                                           const std::shared_ptr<WatermarkStore>& store,
                                           int32_t mode) {
    auto feature = makeEntrySetting(row, store);
    // The font's row has no choices and an empty default, and outside mode 1 this function leaves
    // them so. The values go into the feature's definition, since the table is constant.
    if (row.name == kFont && mode == 1) {
        feature->getDefinition()->choices = screenFontFaces();
        feature->getDefinition()->defaultValue = defaultDialogFace();
    }
    return feature;
}

std::shared_ptr<PluginFeature> makeRenderFont(const std::shared_ptr<WatermarkStore>& store,
                                              int32_t mode) {
    auto definition = makeDefinition(L"pwmk_renderfont", L"string", L"", 1430, false);
    setLimits(*definition, L"0", L"256");
    // The render font refers to the other features by name, so these must match the font rows of
    // kSettings and the name in makeRenderFontStyle.
    return std::make_shared<RenderFontFeature>(definition, store, mode, kFont, L"pwmk_fontstyle",
                                               L"pwmk_renderfontstyle");
}

std::shared_ptr<PluginFeature> makeRenderFontStyle(const std::shared_ptr<WatermarkStore>& store) {
    auto definition = makeDefinition(L"pwmk_renderfontstyle", L"string", L"regular", 1430, false);
    // Sets the current value beside the default; the render font above gets only a default here.
    definition->currentValue = L"regular";
    setLimits(*definition, L"0", L"256");
    return std::make_shared<RenderFontStyleFeature>(definition, store);
}

}  // namespace

FeatureList makeTextWatermarkFeatures(const std::shared_ptr<WatermarkStore>& store,
                                      PaperDB* paperDB, PrinterHandle*, int32_t mode, int32_t) {
    // The paper database is only tested, not used further. Without it or the store this group is
    // left out as a whole.
    if (!store || !paperDB)
        return {};
    // The makers only run in runMakers at the end, in list order: these four, the thirteen rows of
    // kSettings, then the two render features, nineteen in all. They hold references to this
    // function's parameters, so they must not be kept after it returns.
    std::vector<FeatureMaker> makers = {
        FeatureMaker([&] { return makeEditButton(kPrefix, 1410, L"", store); }),
        FeatureMaker([&] {
            return makePrintSwitch(kPrefix, 1400, watermarkOffConditions(L"!=", L"off"), store);
        }),
        FeatureMaker([&] { return makeNameList(kPrefix, 1410, store); }),
        FeatureMaker([&] { return makeNameString(kPrefix, 1420, L"0", L"31", store); }),
    };
    // Capturing the row by reference works because it names an element of the static table, which
    // outlives the loop step.
    for (const SettingRow& row : kSettings)
        makers.emplace_back([&store, &row, mode] { return makeSetting(row, store, mode); });
    makers.emplace_back([&] { return makeRenderFont(store, mode); });
    makers.emplace_back([&] { return makeRenderFontStyle(store); });
    return runMakers(makers);
}
