// The text watermark group: nineteen "pwmk_" features over the text watermark store.
#include <windows.h>

#include "hook/plugin/pdl/qivs/interface/FeatureBuilders.h"
#include "hook/plugin/pdl/qivs/interface/FontList.h"
#include "hook/plugin/pdl/qivs/interface/WatermarkStore.h"

using namespace features;

namespace {

const std::vector<std::wstring> kSwitch = {L"off", L"on"};

// The entry-backed settings, features 5 to 17 but the font: kind, default, limits or choices.
struct SettingRow {
    const wchar_t* name;
    const wchar_t* kind;
    const wchar_t* defaultValue;
    int32_t order;
    std::vector<std::wstring> choices;
    std::vector<std::wstring> limits;  // range: minimum, maximum; string: length minimum, maximum
    std::vector<ConditionRow> conditions;
};

const SettingRow kSettings[] = {
    {L"pwmk_text", L"string", L"", 1440, {}, {L"0", L"31"}, {}},
    {L"pwmk_color",
     L"pickone",
     L"black",
     1440,
     {L"black", L"red", L"green", L"blue", L"lightblue", L"purple", L"yellow"},
     {},
     {}},
    {L"pwmk_angle",
     L"range",
     L"0",
     1460,
     {},
     {L"-180", L"180"},
     {{L"pwmk_position", L"!=", L"center", L"0"}}},
    {L"pwmk_density", L"range", L"50", 1440, {}, {L"0", L"100"}, {}},
    {L"pwmk_firstpageonly", L"pickone", L"off", 1440, kSwitch, {}, {}},
    {L"pwmk_opaque", L"pickone", L"off", 1440, kSwitch, {}, {}},
    {L"pwmk_repeat", L"pickone", L"off", 1440, kSwitch, {}, {}},
    {L"pwmk_perlogicalpage", L"pickone", L"off", 1440, kSwitch, {}, {}},
    {L"pwmk_font", L"pickone", L"", 1420, {}, {}, {}},
    {L"pwmk_fontstyle",
     L"pickone",
     L"regular",
     1420,
     {L"regular", L"bold", L"italic", L"bolditalic"},
     {},
     {}},
    {L"pwmk_fontsize", L"range", L"72", 1440, {}, {L"6", L"300"}, {}},
    {L"pwmk_textstyle",
     L"pickone",
     L"none",
     1440,
     {L"none", L"rectangle", L"circle", L"outline"},
     {},
     {}},
    {L"pwmk_position",
     L"pickone",
     L"center",
     1450,
     {L"center", L"topleft", L"topcenter", L"topright", L"bottomleft", L"bottomcenter",
      L"bottomright"},
     {},
     {{L"pwmk_repeat", L"==", L"on", L"center"}}},
};

void setLimits(FeatureDefinition& definition, const std::vector<std::wstring>& limits) {
    if (limits.size() != 2)
        return;
    if (definition.kind == L"range") {
        definition.minimum = limits[0];
        definition.maximum = limits[1];
        definition.decimalPlaces = L"0";
    } else {
        definition.minimumLength = limits[0];
        definition.maximumLength = limits[1];
    }
}

std::shared_ptr<PluginFeature> makeSetting(const SettingRow& row,
                                           const std::shared_ptr<WatermarkStore>& store,
                                           int32_t mode) {
    auto definition =
        makeDefinition(row.name, row.kind, row.defaultValue, row.order, false, row.conditions);
    definition->choices = row.choices;
    setLimits(*definition, row.limits);
    if (definition->name == L"pwmk_font" && mode == 1) {
        definition->choices = screenFontFaces();
        definition->defaultValue = defaultDialogFace();
    }
    definition->currentValue = entryValue(store, row.name);
    if (definition->kind == L"pickone")
        return std::make_shared<PickOneFeature>(definition, store);
    return std::make_shared<StoredValueFeature>(definition, store);
}

std::shared_ptr<PluginFeature> makeEditButton(const std::shared_ptr<WatermarkStore>& store) {
    auto definition = makeDefinition(L"pwmk_editbtn", L"pickone", L"off", 1410, false,
                                     {{L"pwmk_print", L"==", L"off", L""}});
    definition->currentValue = L"off";
    definition->choices = kSwitch;
    return std::make_shared<PickOneFeature>(definition, store);
}

std::shared_ptr<PluginFeature> makePrint(const std::shared_ptr<WatermarkStore>& store) {
    auto definition = makeDefinition(L"pwmk_print", L"pickone", L"off", 1400, true,
                                     {{L"jobtype", L"==", L"saveoverlaydata", L"off"},
                                      {L"pdcc_print", L"!=", L"off", L"off"},
                                      {L"poster", L"!=", L"off", L"off"}});
    definition->currentValue = L"off";
    definition->choices = kSwitch;
    return std::make_shared<PrintSwitchFeature>(definition, store, L"pwmk_namestring",
                                                L"pwmk_namelist");
}

std::wstring firstName(const std::vector<std::wstring>& names) {
    return names.empty() ? L"" : names.front();
}

std::shared_ptr<PluginFeature> makeNameList(const std::shared_ptr<WatermarkStore>& store) {
    const std::vector<std::wstring> names = store->getNames();
    auto definition = makeDefinition(L"pwmk_namelist", L"pickone", firstName(names), 1410, true,
                                     {{L"pwmk_print", L"==", L"off", L""}});
    definition->currentValue = store->getSelectedName();
    definition->choices = names;
    return std::make_shared<NameListFeature>(definition, store, L"pwmk_namestring");
}

std::shared_ptr<PluginFeature> makeNameString(const std::shared_ptr<WatermarkStore>& store) {
    auto definition =
        makeDefinition(L"pwmk_namestring", L"string", firstName(store->getNames()), 1420, false);
    definition->currentValue = store->getSelectedName();
    setLimits(*definition, {L"0", L"31"});
    return std::make_shared<NameStringFeature>(definition, store, L"pwmk_namelist");
}

std::shared_ptr<PluginFeature> makeRenderFont(const std::shared_ptr<WatermarkStore>& store,
                                              int32_t mode) {
    auto definition = makeDefinition(L"pwmk_renderfont", L"string", L"", 1430, false);
    setLimits(*definition, {L"0", L"256"});
    return std::make_shared<RenderFontFeature>(definition, store, mode, L"pwmk_font",
                                               L"pwmk_fontstyle", L"pwmk_renderfontstyle");
}

std::shared_ptr<PluginFeature> makeRenderFontStyle(const std::shared_ptr<WatermarkStore>& store) {
    auto definition = makeDefinition(L"pwmk_renderfontstyle", L"string", L"regular", 1430, false);
    definition->currentValue = L"regular";
    setLimits(*definition, {L"0", L"256"});
    return std::make_shared<RenderFontStyleFeature>(definition, store);
}

}  // namespace

FeatureList makeTextWatermarkFeatures(const std::shared_ptr<WatermarkStore>& store,
                                      PaperDB* paperDB, PrinterHandle*, int32_t mode, int32_t) {
    if (!store || !paperDB)
        return {};
    std::vector<FeatureMaker> makers = {
        FeatureMaker([&] { return makeEditButton(store); }),
        FeatureMaker([&] { return makePrint(store); }),
        FeatureMaker([&] { return makeNameList(store); }),
        FeatureMaker([&] { return makeNameString(store); }),
    };
    for (const SettingRow& row : kSettings)
        makers.emplace_back([&store, &row, mode] { return makeSetting(row, store, mode); });
    makers.emplace_back([&] { return makeRenderFont(store, mode); });
    makers.emplace_back([&] { return makeRenderFontStyle(store); });
    return runMakers(makers);
}
