#include "hook/plugin/pdl/qivs/interface/FeatureSet.h"

#include <algorithm>
#include <cstring>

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
        callbacks->release(text);
        throw;
    }
    callbacks->release(text);
    return true;
}

bool FeatureValues::lookup(const std::wstring& name, std::wstring& value) const {
    auto found = values_.find(name);
    if (found != values_.end()) {
        value = found->second;
        return true;
    }
    if (callbacks_ && callbacks_->context)
        return readHostSetting(callbacks_.get(), name, value);
    return false;
}

namespace {

// Equality of two texts as one comparison of their bytes; most of the names and values a
// resolution takes are the ones it took last time, and the comparisons are most of its work.
bool sameText(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(wchar_t)) == 0;
}

}  // namespace

void FeatureValues::takeValues(const FeatureList& features) {
    places_.resize(features.size(), values_.end());
    for (size_t i = 0; i < features.size(); ++i) {
        const PluginFeature* feature = features[i].get();
        if (!feature)
            continue;
        const std::wstring& name = feature->getName();
        Values::iterator& place = places_[i];
        if (place == values_.end() || !sameText(place->first, name))
            place = values_.try_emplace(name).first;
        // A comparison costs less than a copy.
        const std::wstring& value = feature->getValue();
        if (!sameText(place->second, value))
            place->second = value;
    }
}

std::shared_ptr<FeatureSet> FeatureSet::create(FeatureList features) {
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
    values_.takeValues(features_);
    *result = feature->resolve(inDialogPhase, features_, values_, callbacks_) ? 1 : 0;
}

void FeatureSet::releaseRecord(void* record) {
    HookRecordBuilder::release(record);
}
