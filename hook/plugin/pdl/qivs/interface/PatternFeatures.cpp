// The copy-prevention pattern group ("pdcc_preventioncopypattern_", five features) and the
// copy-guard pattern fonts ("pdcc_copyguard_", three), without a store.
#include "common/foundation/StringUtil.h"
#include "common/include/HostBlocks.h"
#include "hook/plugin/pdl/qivs/interface/FeatureBuilders.h"
#include "hook/plugin/pdl/qivs/interface/FeatureSet.h"
#include "hook/plugin/pdl/qivs/interface/FontList.h"

using namespace features;

namespace {

const wchar_t kPrevention[] = L"pdcc_preventioncopypattern";
const wchar_t kCopyGuard[] = L"pdcc_copyguard";
// The pattern type whose density list is the short one.
constexpr int32_t kShortDensityType = 2;

// The empty default is just a start, since patternFontChoices receives both the default and the
// choices for the mode. The current value is not set here; PickOneFeature::normalizeValue puts the
// default in when the value is not a choice.
std::shared_ptr<PluginFeature> makePatternFont(const std::wstring& prefix, int32_t mode) {
    auto definition = makeDefinition(prefix + L"_font", L"pickone", L"", 470, true);
    patternFontChoices(mode, definition->defaultValue, definition->choices);
    return std::make_shared<PickOneFeature>(definition, nullptr);
}

std::shared_ptr<PluginFeature> makeRenderFont(const std::wstring& prefix, int32_t mode) {
    auto definition =
        makeDefinition(prefix + L"_renderfont", L"string", languageDefaultFace(), 480, false);
    // Set by hand because this kind of feature inherits a normalizeValue that does nothing, so the
    // default would not reach the current value that way.
    definition->currentValue = definition->defaultValue;
    setLimits(*definition, L"0", L"256");
    // The first two names are looked up in the resolve's context; the last is the feature that
    // receives the style. It must match the name built in makeRenderFontStyle, for example
    // "pdcc_copyguard_renderfontstyle", or the style is dropped.
    return std::make_shared<RenderFontFeature>(definition, nullptr, mode, prefix + L"_font",
                                               prefix + L"_fontstyle",
                                               prefix + L"_renderfontstyle");
}

// Having no store, this feature does not change its own value in the constraint step. It stays
// "regular" until the matching RenderFontFeature writes a style into it.
std::shared_ptr<PluginFeature> makeRenderFontStyle(const std::wstring& prefix) {
    auto definition =
        makeDefinition(prefix + L"_renderfontstyle", L"string", L"regular", 480, false);
    definition->currentValue = L"regular";
    setLimits(*definition, L"0", L"256");
    return std::make_shared<RenderFontStyleFeature>(definition, nullptr);
}

// The pattern type as the host tells it at build; empty when it cannot.
std::wstring patternType(const std::shared_ptr<HostCallbacks>& callbacks) {
    std::wstring type;
    // Both the callbacks and their context are needed to ask the host, so the type stays empty
    // when either is absent.
    if (callbacks && callbacks->context)
        readHostSetting(callbacks.get(), std::wstring(kPrevention) + L"_type", type);
    return type;
}

std::shared_ptr<PluginFeature> makeDensity(const std::shared_ptr<HostCallbacks>& callbacks) {
    auto definition =
        makeDefinition(std::wstring(kPrevention) + L"_density", L"pickone", L"middle", 480, true);
    // With type "2" the choices are middle, dark and verydark, so a current "verylight" is
    // normalised to middle. The default is in both lists and stays valid either way. The type is
    // read once at build: a later change of it does not swap the list.
    if (StringUtil::parseFixed(patternType(callbacks), 0) == kShortDensityType)
        definition->choices = {L"middle", L"dark", L"verydark"};
    else
        definition->choices = {L"verylight", L"light", L"middle", L"dark", L"verydark"};
    return std::make_shared<PickOneFeature>(definition, nullptr);
}

// ColorOnlyFeature hides this choice when the job is not in colour, but hiding leaves the value as
// it was.
std::shared_ptr<PluginFeature> makeColor() {
    auto definition =
        makeDefinition(std::wstring(kPrevention) + L"_color", L"pickone", L"black", 480, true);
    definition->choices = {L"black", L"cyan", L"magenta"};
    return std::make_shared<ColorOnlyFeature>(definition, nullptr);
}

}  // namespace

FeatureList makeCopyPreventionPatternFeatures(PaperDB* paperDB, PrinterHandle*, int32_t mode,
                                              const std::shared_ptr<HostCallbacks>& callbacks,
                                              int32_t) {
    if (!paperDB)
        return {};
    // The mode is copied and the callbacks are captured by reference, which is enough as the
    // makers run before this function returns. Their order here is the order of the features in
    // the list.
    std::vector<FeatureMaker> makers = {
        FeatureMaker([mode] { return makePatternFont(kPrevention, mode); }),
        FeatureMaker([&callbacks] { return makeDensity(callbacks); }),
        FeatureMaker([mode] { return makeRenderFont(kPrevention, mode); }),
        FeatureMaker([] { return makeRenderFontStyle(kPrevention); }),
        FeatureMaker(makeColor),
    };
    return runMakers(makers);
}

// This group has no density, so it needs no host callbacks to learn the pattern type.
FeatureList makeCopyGuardFeatures(PaperDB* paperDB, PrinterHandle*, int32_t mode, int32_t) {
    if (!paperDB)
        return {};
    std::vector<FeatureMaker> makers = {
        FeatureMaker([mode] { return makePatternFont(kCopyGuard, mode); }),
        FeatureMaker([mode] { return makeRenderFont(kCopyGuard, mode); }),
        FeatureMaker([] { return makeRenderFontStyle(kCopyGuard); }),
    };
    return runMakers(makers);
}
