// The header and footer group: the font, the date and page-number layouts and the render font
// ("phf_"), without a store.
#include <windows.h>

#include "hook/plugin/pdl/qivs/interface/FeatureBuilders.h"
#include "hook/plugin/pdl/qivs/interface/FontList.h"

using namespace features;

namespace {

constexpr LANGID kJapanese = 1041;

bool japaneseInterface() {
    return GetUserDefaultUILanguage() == kJapanese;
}

// The default comes from the interface language and the choices from the screen, independently, so
// the default need not be among the choices.
std::shared_ptr<PluginFeature> makeFont() {
    auto definition = makeDefinition(L"phf_font", L"pickone", languageDefaultFace(), 1410, true);
    definition->choices = screenFontFaces();
    definition->currentValue = definition->defaultValue;
    return std::make_shared<PickOneFeature>(definition, nullptr);
}

// Builds a pick-one layout whose single comparison reads: the feature named by print equals "off".
// The current value stays as makeDefinition leaves it, unlike in the two font makers.
std::shared_ptr<PluginFeature> makeLayout(const std::wstring& name, const std::wstring& print,
                                          const std::wstring& defaultValue,
                                          std::vector<std::wstring> choices,
                                          const std::vector<std::wstring>& japanese) {
    auto definition =
        makeDefinition(name, L"pickone", defaultValue, 1420, true, {{print, L"==", L"off", L""}});
    // The Japanese layouts go after the common ones, so the order of the common ones is the same
    // in each language. The date layouts grow from 10 to 12 this way, the page-number layouts from
    // 4 to 5.
    if (japaneseInterface())
        choices.insert(choices.end(), japanese.begin(), japanese.end());
    definition->choices = std::move(choices);
    return std::make_shared<PickOneFeature>(definition, nullptr);
}

// The name "phf_font" has to match the one makeFont uses. The length bounds are texts because the
// definition stores them so; HookRecordBuilder turns them into numbers.
std::shared_ptr<PluginFeature> makeRenderFont(int32_t mode) {
    auto definition =
        makeDefinition(L"phf_renderfont", L"string", languageDefaultFace(), 1420, false);
    definition->currentValue = definition->defaultValue;
    definition->minimumLength = L"0";
    definition->maximumLength = L"256";
    return std::make_shared<RenderFontNameFeature>(definition, nullptr, mode, L"phf_font");
}

}  // namespace

FeatureList makeHeaderFooterFeatures(PaperDB* paperDB, PrinterHandle*, int32_t mode, int32_t) {
    if (!paperDB)
        return {};
    // The entries are callables, so no font is enumerated while this list is put together. Only
    // the render font depends on the mode, which its lambda captures by value.
    std::vector<FeatureMaker> makers = {
        FeatureMaker(makeFont),
        FeatureMaker([] {
            // The default is one of the choices present in every interface language; the Japanese
            // layouts could not serve, as they are missing elsewhere.
            return makeLayout(L"phf_dateandtime_format", L"phf_dateandtime_print", L"yyyymmdd_dot",
                              {L"mmddyyyy_slash", L"mmddyyyy_dot", L"ddmmyyyy_slash",
                               L"ddmmyyyy_dot", L"yyyymmdd_dot", L"mmddyyyy_slash_hhmm_colon",
                               L"mmddyyyy_dot_hhmm_colon", L"ddmmyyyy_slash_hhmm_colon",
                               L"ddmmyyyy_dot_hhmm_colon", L"yyyymmdd_dot_hhmm_colon"},
                              {L"yyyymmdd_jpn", L"yyyymmdd_jpn_hhmm_jpn"});
        }),
        FeatureMaker([] {
            return makeLayout(L"phf_pagenumber_format", L"phf_pagenumber_print", L"none",
                              {L"p_only", L"hyphen", L"p_dot", L"none"}, {L"jpn_page"});
        }),
        FeatureMaker([mode] { return makeRenderFont(mode); }),
    };
    return runMakers(makers);
}
