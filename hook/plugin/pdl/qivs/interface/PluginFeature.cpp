/*
 * Keeps feature values consistent with their choices, with each other and with the selected store
 * entry. Normalising comes first, because the list features load their choices from the store
 * there and the constraint steps compare against them. Resolving then applies constraints and
 * evaluates conditions. Features on the same store share its selection: a name feature selects an
 * entry, and features resolved after it read their values from that entry. Features find each
 * other by name in the list, so a missing partner is an ordinary case.
 */
#include "hook/plugin/pdl/qivs/interface/PluginFeature.h"

#include <algorithm>
#include <new>

#include "hook/plugin/pdl/qivs/interface/EntryStore.h"
#include "hook/plugin/pdl/qivs/interface/ValueContext.h"

namespace {

bool contains(const std::vector<std::wstring>& values, const std::wstring& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

const wchar_t kColorProfile[] = L"pcp_colorprofile";
const wchar_t kFilePath[] = L"pcp_filepath";

}  // namespace

// The definition must not be null, as the accessors dereference it directly. The store may be
// null, as it is for the pattern features.
PluginFeature::PluginFeature(std::shared_ptr<FeatureDefinition> definition,
                             std::shared_ptr<EntryStore> store)
    : definition_(std::move(definition)), store_(std::move(store)) {}

const std::wstring& PluginFeature::getName() const {
    return definition_->name;
}

// Neither choices nor limits are checked here; a pick-one value outside its choices stays until
// normalizeValue runs.
bool PluginFeature::setValue(const std::wstring& value) {
    definition_->currentValue = value;
    return true;
}

const std::wstring& PluginFeature::getValue() const {
    return definition_->currentValue;
}

// This is the live definition, not a copy, which lets PrintSwitchFeature see the choices the name
// list has just loaded.
std::shared_ptr<FeatureDefinition> PluginFeature::getDefinition() const {
    return definition_;
}

// The default dialog step does nothing, so values are not drawn from the store in that phase
// unless a class overrides it. The conditions are evaluated in both phases, after the constraints.
bool PluginFeature::resolve(bool inDialogPhase, const FeatureList& features,
                            const ValueContext& context, const std::shared_ptr<HostCallbacks>&) {
    if (inDialogPhase)
        applyDialogConstraints(features, context);
    else
        applyConstraints(features, context);
    return evaluateCondition(context);
}

void PluginFeature::applyConstraints(const FeatureList& features, const ValueContext& context) {
    updateFromStore(features, context);
}

bool PluginFeature::evaluateCondition(const ValueContext& context) {
    return definition_->applyCondition(context);
}

void PluginFeature::updateFromStore(const FeatureList&, const ValueContext&) {
    if (!store_)
        return;
    // The store fills a local first, so the current value is kept when no value is found for this
    // name.
    std::wstring value;
    if (store_->findSelectedValue(definition_->name, value))
        definition_->currentValue = std::move(value);
}

std::shared_ptr<PluginFeature> PluginFeature::findFeature(const FeatureList& features,
                                                          std::wstring_view name) {
    for (const auto& feature : features)
        if (feature && std::wstring_view(feature->getName()) == name)
            return feature;
    return nullptr;
}

std::vector<std::wstring> PluginFeature::storeNames() const {
    return store_ ? store_->getNames() : std::vector<std::wstring>();
}

// A missing feature and one with an empty value look the same to the caller.
std::wstring PluginFeature::valueOf(const FeatureList& features, const std::wstring& name) {
    auto feature = findFeature(features, name);
    return feature ? feature->getValue() : L"";
}

RenderFontFeature::RenderFontFeature(std::shared_ptr<FeatureDefinition> definition,
                                     std::shared_ptr<EntryStore> store, int32_t mode,
                                     std::wstring fontName, std::wstring styleName,
                                     std::wstring styleTarget)
    : StoredValueFeature(std::move(definition), std::move(store)),
      mode_(mode),
      fontName_(std::move(fontName)),
      styleName_(std::move(styleName)),
      styleTarget_(std::move(styleTarget)) {}

bool RenderFontFeature::resolve(bool, const FeatureList& features, const ValueContext& context,
                                const std::shared_ptr<HostCallbacks>&) {
    std::wstring font;
    std::wstring style;
    // Font and style are taken as a pair: both must be found and non-empty before either is
    // written. A font with an empty style therefore changes nothing. The phase is ignored and the
    // store is not consulted, since this override skips the constraint step.
    if (mode_ == 1 && context.lookup(fontName_, font) && context.lookup(styleName_, style) &&
        !font.empty() && !style.empty()) {
        setValue(font);
        if (auto target = findFeature(features, styleTarget_))
            target->setValue(style);
    }
    return evaluateCondition(context);
}

RenderFontNameFeature::RenderFontNameFeature(std::shared_ptr<FeatureDefinition> definition,
                                             std::shared_ptr<EntryStore> store, int32_t mode,
                                             std::wstring source)
    : StoredValueFeature(std::move(definition), std::move(store)),
      mode_(mode),
      source_(std::move(source)) {}

bool RenderFontNameFeature::resolve(bool, const FeatureList&, const ValueContext& context,
                                    const std::shared_ptr<HostCallbacks>&) {
    std::wstring font;
    // Works like RenderFontFeature but for the name alone, so no style is needed.
    if (mode_ == 1 && context.lookup(source_, font) && !font.empty())
        setValue(font);
    return evaluateCondition(context);
}

NameStringFeature::NameStringFeature(std::shared_ptr<FeatureDefinition> definition,
                                     std::shared_ptr<EntryStore> store, std::wstring linked)
    : StoredValueFeature(std::move(definition), std::move(store)), linked_(std::move(linked)) {}

// The linked value is taken before selecting, so the store moves to the new entry and not the
// previous one. Without a linked feature the current name is kept and still selected.
void NameStringFeature::applyConstraints(const FeatureList& features, const ValueContext&) {
    if (auto linked = findFeature(features, linked_))
        setValue(linked->getValue());
    if (store())
        store()->select(getValue());
}

EntryFieldFeature::EntryFieldFeature(std::shared_ptr<FeatureDefinition> definition,
                                     std::shared_ptr<EntryStore> store, std::wstring linked)
    : StoredValueFeature(std::move(definition), std::move(store)), linked_(std::move(linked)) {}

// Looks up the entry by the linked name, whichever entry is selected. A missing linked feature
// leaves the value alone, while a missing store clears it.
void EntryFieldFeature::applyConstraints(const FeatureList& features, const ValueContext&) {
    auto linked = findFeature(features, linked_);
    if (!linked)
        return;
    setValue(store() ? store()->getValueOf(linked->getValue(), kFilePath) : L"");
}

void PickOneFeature::normalizeValue() {
    FeatureDefinition& d = definition();
    // An empty list of choices contains nothing, so the value then becomes the default. The
    // default itself is not checked against the choices.
    if (!contains(d.choices, d.currentValue))
        d.currentValue = d.defaultValue;
}

bool PickOneFeature::evaluateCondition(const ValueContext& context) {
    definition().evaluateChoiceConditions(context);
    return definition().applyCondition(context);
}

EntryTypeFeature::EntryTypeFeature(std::shared_ptr<FeatureDefinition> definition,
                                   std::shared_ptr<EntryStore> store, std::wstring linked)
    : PickOneFeature(std::move(definition), std::move(store)), linked_(std::move(linked)) {}

void EntryTypeFeature::applyConstraints(const FeatureList& features, const ValueContext&) {
    // Starting from "preset" clears an earlier "users" when the linked name has since left the
    // store or the linked feature is missing.
    setValue(L"preset");
    auto linked = findFeature(features, linked_);
    if (linked && contains(storeNames(), linked->getValue()))
        setValue(L"users");
}

void ManagedProfileFeature::normalizeValue() {
    // The names must be reloaded before the base check, or a newly added entry would be rejected
    // against the old list.
    definition().choices = storeNames();
    PickOneFeature::normalizeValue();
}

// A source that is not a choice leaves the current profile in place, and that one is selected.
// With choices A and B, a source of B selects B, while a source of C keeps A if A was current.
void ManagedProfileFeature::applyConstraints(const FeatureList& features, const ValueContext&) {
    const std::wstring source = valueOf(features, kColorProfile);
    if (contains(definition().choices, source))
        setValue(source);
    if (store())
        store()->select(getValue());
}

// The base dialog step is empty, so forwarding here is what hides the feature in the dialog phase
// as well.
void ColorOnlyFeature::applyDialogConstraints(const FeatureList& features,
                                              const ValueContext& context) {
    applyConstraints(features, context);
}

void ColorOnlyFeature::applyConstraints(const FeatureList&, const ValueContext& context) {
    std::wstring colorspec;
    // The flag is only ever set here, not cleared. When "colorspec" cannot be found it stays as it
    // was.
    if (context.lookup(L"colorspec", colorspec) && colorspec != L"color")
        definition().hidden = true;
}

PrintSwitchFeature::PrintSwitchFeature(std::shared_ptr<FeatureDefinition> definition,
                                       std::shared_ptr<EntryStore> store, std::wstring nameString,
                                       std::wstring nameList)
    : PickOneFeature(std::move(definition), std::move(store)),
      nameString_(std::move(nameString)),
      nameList_(std::move(nameList)) {}

void PrintSwitchFeature::applyConstraints(const FeatureList& features, const ValueContext&) {
    auto nameString = findFeature(features, nameString_);
    auto nameList = findFeature(features, nameList_);
    if (!nameString || !nameList)
        return;
    const std::vector<std::wstring>& names = nameList->getDefinition()->choices;
    // With listed names A and B and a name string of C, the switch returns to its default. An
    // empty list is not taken as a mismatch, so the switch then keeps its value. The names come
    // from the name list's choices, which its normalizeValue must have loaded.
    if (!names.empty() && !contains(names, nameString->getValue()))
        setValue(definition().defaultValue);
}

NameListFeature::NameListFeature(std::shared_ptr<FeatureDefinition> definition,
                                 std::shared_ptr<EntryStore> store, std::wstring linked)
    : PickOneFeature(std::move(definition), std::move(store)), linked_(std::move(linked)) {}

void NameListFeature::normalizeValue() {
    definition().choices = storeNames();
    PickOneFeature::normalizeValue();
}

// A listed name does not replace this feature's own value, even if the two differ; it only
// prevents the reset. A missing linked feature reads as an empty name, which resets the value
// unless the choices include an empty one.
void NameListFeature::applyConstraints(const FeatureList& features, const ValueContext&) {
    const std::wstring name = valueOf(features, linked_);
    if (!contains(definition().choices, name))
        setValue(definition().defaultValue);
}

ProfileListFeature::ProfileListFeature(std::shared_ptr<FeatureDefinition> definition,
                                       std::shared_ptr<EntryStore> store)
    : PickOneFeature(std::move(definition), std::move(store)) {
    // The fixed choices are saved before normalizeValue first overwrites them. The member function
    // has to be reached through this, because the parameter of the same name hides it and has
    // already been moved from.
    initialChoices_ = this->definition().choices;
}

void ProfileListFeature::normalizeValue() {
    storeNames_ = storeNames();
    // Starting again from the saved choices keeps the store's names from piling up: two fixed
    // choices and three names give five on every run, not eight on the second.
    std::vector<std::wstring> choices = initialChoices_;
    choices.insert(choices.end(), storeNames_.begin(), storeNames_.end());
    definition().choices = std::move(choices);
    PickOneFeature::normalizeValue();
}

void FeatureMaker::build() {
    try {
        feature_ = build_();
    } catch (const std::bad_alloc&) {
        // Rethrowing ends the whole runMakers call, so no partial list is returned when memory
        // runs out.
        throw;
    } catch (...) {
        feature_.reset();
    }
}

FeatureList runMakers(std::vector<FeatureMaker>& makers) {
    FeatureList features;
    for (FeatureMaker& maker : makers) {
        maker.build();
        // Failed features are pushed as null to keep each position matched to its maker, so code
        // that walks the list must test each pointer.
        features.push_back(maker.getFeature());
    }
    return features;
}
