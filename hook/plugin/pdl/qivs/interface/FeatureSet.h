// All features of one hook object, in the builders' order, and the work of the feature events:
// list (102), offer (103), describe (104), resolve (105) and release (107). Resolution runs
// under the module lock against the map of current values, with the host's settings behind it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/include/HookRecords.h"
#include "hook/plugin/pdl/qivs/interface/PluginFeature.h"
#include "hook/plugin/pdl/qivs/interface/ValueContext.h"

struct HostCallbacks;
class CriticalSectionLock;

// A host setting through the host's callbacks: its text, which goes back to the host's free
// callback, empty ones too. Nothing without callbacks, either function or a text.
bool readHostSetting(const HostCallbacks* callbacks, const std::wstring& name, std::wstring& value);

// The current values of the features as the last resolution began, then the host's settings.
class FeatureValues : public ValueContext {
  public:
    FeatureValues() = default;
    // The kept places point into this object's own map.
    FeatureValues(const FeatureValues&) = delete;
    FeatureValues& operator=(const FeatureValues&) = delete;

    bool lookup(const std::wstring& name, std::wstring& value) const override;
    void setValue(const std::wstring& name, const std::wstring& value) {
        values_[name] = Taken{value, 0};
    }
    // Each feature's current value under its name, in the list's order (the last of a name
    // wins). The place of each name is kept for the next time, with the stamps of the name and
    // value it was taken for: a feature whose stamps are unchanged is not compared again.
    void takeValues(const FeatureList& features);
    void setCallbacks(std::shared_ptr<HostCallbacks> callbacks) {
        callbacks_ = std::move(callbacks);
    }

  private:
    // A value with the stamp of the feature value it was last taken from (0 for none).
    struct Taken {
        std::wstring value;
        uint64_t from = 0;
    };
    using Values = std::map<std::wstring, Taken>;
    // A feature's place in the map, found for the name of that stamp.
    struct Place {
        Values::iterator at;
        uint64_t nameStamp = 0;
    };
    Values values_;
    std::vector<Place> places_;  // one a feature; at is end() until the feature is taken
    std::shared_ptr<HostCallbacks> callbacks_;
};

class FeatureSet {
  public:
    // Empty when the list holds no feature.
    static std::shared_ptr<FeatureSet> create(FeatureList features);
    explicit FeatureSet(FeatureList features) : features_(std::move(features)) {}

    std::shared_ptr<PluginFeature> find(const std::wstring& name) const;
    std::shared_ptr<FeatureDefinition> findDefinition(const std::wstring& name) const;
    // Event 102: one INFO per feature; null when an allocation fails.
    HookInfo_S* listFeatures() const;
    // Event 103: any value is taken; false for an unknown name.
    bool offerValue(const std::wstring& name, const std::wstring& value);
    // Event 104: the feature normalised, then its ITEM; null for an unknown name.
    HookItem_S* describeFeature(const std::wstring& name);
    // Event 105, under the lock: the values as they stand, then the feature's resolution;
    // the result is whether its condition held, 0 for an unknown name.
    // The name as the host passes it: a resolution makes no string of it.
    void resolve(bool inDialogPhase, std::wstring_view name, int32_t* result,
                 CriticalSectionLock* lock);
    // Event 107.
    static void releaseRecord(void* record);

    void setHostCallbacks(std::shared_ptr<HostCallbacks> callbacks) {
        callbacks_ = std::move(callbacks);
    }
    const FeatureList& features() const { return features_; }
    // What conditions compared against at the last resolution.
    const ValueContext& values() const { return values_; }

  private:
    FeatureList features_;
    std::shared_ptr<HostCallbacks> callbacks_;
    FeatureValues values_;
};
