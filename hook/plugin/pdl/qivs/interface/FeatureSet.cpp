/*
 * Answers the host's feature events from one list of features. For a resolution, the features'
 * current values are first taken into a map, and a lookup then tries that map before asking the
 * host. The map outlives the resolution, so a value whose stamp still matches its entry need not
 * be compared again.
 */
#include "hook/plugin/pdl/qivs/interface/FeatureSet.h"

#include <algorithm>

#include "common/foundation/CriticalSectionLock.h"
#include "common/include/HostBlocks.h"
#include "hook/plugin/pdl/qivs/interface/HookRecordBuilder.h"

bool readHostSetting(const HostCallbacks* callbacks, const std::wstring& name,
                     std::wstring& value) {
    if (!callbacks || !callbacks->getValue || !callbacks->release)
        return false;
    LPWSTR text = callbacks->getValue(callbacks->context, name.c_str());
    if (!text)
        return false;
    try {
        value = text;
    } catch (...) {
        // The copy can throw for lack of memory, and the host's text has to go back to the host
        // even then.
        callbacks->release(text);
        throw;
    }
    callbacks->release(text);
    return true;
}

// A feature hides a host setting of the same name.
bool FeatureValues::lookup(const std::wstring& name, std::wstring& value) const {
    auto found = values_.find(name);
    if (found != values_.end()) {
        value = found->second.value;
        return true;
    }
    if (callbacks_ && callbacks_->context)
        return readHostSetting(callbacks_.get(), name, value);
    return false;
}

// A job resolves some 300 times, each taking 63 features whose names and values are nearly
// always the ones taken last time: the stamps tell those apart without comparing the texts.
void FeatureValues::takeValues(const FeatureList& features) {
    // Map iterators, end() included, stay valid while entries are added, and no entry is erased
    // here, so a place can be kept across calls. Null features keep a slot at end(), which keeps
    // the indexes of both lists in step.
    places_.resize(features.size(), Place{values_.end(), 0});
    for (size_t i = 0; i < features.size(); ++i) {
        const PluginFeature* feature = features[i].get();
        if (!feature)
            continue;
        const StampedText& name = feature->stampedName();
        Place& place = places_[i];
        if (place.at == values_.end() || place.nameStamp != name.stamp()) {
            if (place.at == values_.end() || place.at->first != name.str())
                place.at = values_.try_emplace(name).first;
            place.nameStamp = name.stamp();
        }
        // Another feature of the same name, or setValue, may have written the place since.
        const StampedText& value = feature->stampedValue();
        Taken& taken = place.at->second;
        // Two features of one name share this entry. With value stamps 5 and 6, the next pass
        // finds 6 and writes the first value, then finds 5 and writes the second, so the last
        // wins. An entry written by setValue carries 0 and is compared again.
        if (taken.from == value.stamp())
            continue;
        if (taken.value != value.str())
            taken.value = value;
        taken.from = value.stamp();
    }
}

std::shared_ptr<FeatureSet> FeatureSet::create(FeatureList features) {
    // An empty list and one of only null places both give null. Otherwise null places stay in the
    // list, so code that walks it has to skip them.
    if (std::none_of(features.begin(), features.end(), [](const auto& f) { return f != nullptr; }))
        return nullptr;
    return std::make_shared<FeatureSet>(std::move(features));
}

std::shared_ptr<PluginFeature> FeatureSet::find(const std::wstring& name) const {
    return PluginFeature::findFeature(features_, name);
}

std::shared_ptr<FeatureDefinition> FeatureSet::findDefinition(const std::wstring& name) const {
    auto feature = find(name);
    return feature ? feature->getDefinition() : nullptr;
}

HookInfo_S* FeatureSet::listFeatures() const {
    std::vector<std::shared_ptr<FeatureDefinition>> definitions;
    for (const auto& feature : features_)
        if (feature)
            definitions.push_back(feature->getDefinition());
    return HookRecordBuilder::makeInfoChain(definitions);
}

bool FeatureSet::offerValue(const std::wstring& name, const std::wstring& value) {
    auto feature = find(name);
    if (!feature)
        return false;
    feature->setValue(value);
    return true;
}

HookItem_S* FeatureSet::describeFeature(const std::wstring& name) {
    auto feature = find(name);
    if (!feature)
        return nullptr;
    // Normalising comes first because the record is built from the definition.
    feature->normalizeValue();
    auto definition = feature->getDefinition();
    return definition ? HookRecordBuilder::makeItem(*definition) : nullptr;
}

void FeatureSet::resolve(bool inDialogPhase, std::wstring_view name, int32_t* result,
                         CriticalSectionLock* lock) {
    CriticalSectionLock::Scope held(lock);
    values_.setCallbacks(callbacks_);
    auto feature = PluginFeature::findFeature(features_, name);
    if (!feature) {
        *result = 0;
        return;
    }
    // The values must be taken before the feature resolves, since it is handed values_ to look
    // names up in. An unknown name has returned by now and leaves the map as it was.
    values_.takeValues(features_);
    *result = feature->resolve(inDialogPhase, features_, values_, callbacks_) ? 1 : 0;
}

void FeatureSet::releaseRecord(void* record) {
    HookRecordBuilder::release(record);
}
