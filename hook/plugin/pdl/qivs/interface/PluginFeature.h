// The plug-in's features: each owns its definition, may follow one entry store, and knows how
// to normalise its value, bring it into line with the other features and the store when the
// host resolves it, and evaluate its conditions. One small class per kind of behaviour serves
// every feature group.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hook/plugin/pdl/qivs/interface/FeatureDefinition.h"

struct HostCallbacks;
class EntryStore;
class PluginFeature;
class ValueContext;

using FeatureList = std::vector<std::shared_ptr<PluginFeature>>;

class PluginFeature {
  public:
    PluginFeature(std::shared_ptr<FeatureDefinition> definition, std::shared_ptr<EntryStore> store);
    virtual ~PluginFeature() = default;
    PluginFeature(const PluginFeature&) = delete;
    PluginFeature& operator=(const PluginFeature&) = delete;

    // The definition's name and current value.
    const std::wstring& getName() const;
    // Always takes the value.
    virtual bool setValue(const std::wstring& value);
    const std::wstring& getValue() const;
    const StampedText& stampedName() const { return definition_->name; }
    const StampedText& stampedValue() const { return definition_->currentValue; }
    virtual std::shared_ptr<FeatureDefinition> getDefinition() const;
    // The constraints (the dialog phase's own in it), then whether the condition holds.
    virtual bool resolve(bool inDialogPhase, const FeatureList& features,
                         const ValueContext& context,
                         const std::shared_ptr<HostCallbacks>& callbacks);
    virtual void normalizeValue() {}
    virtual void applyDialogConstraints(const FeatureList&, const ValueContext&) {}
    virtual void applyConstraints(const FeatureList& features, const ValueContext& context);
    virtual bool evaluateCondition(const ValueContext& context);
    // The selected entry's value under this feature's name, when the entry has one.
    virtual void updateFromStore(const FeatureList& features, const ValueContext& context);

    // The first feature of that exact name, or empty.
    static std::shared_ptr<PluginFeature> findFeature(const FeatureList& features,
                                                      std::wstring_view name);

  protected:
    FeatureDefinition& definition() const { return *definition_; }
    const std::shared_ptr<EntryStore>& store() const { return store_; }
    // The store's entry names; none without a store.
    std::vector<std::wstring> storeNames() const;
    // The value of a feature of the list; empty when there is none.
    static std::wstring valueOf(const FeatureList& features, const std::wstring& name);

  private:
    std::shared_ptr<FeatureDefinition> definition_;
    std::shared_ptr<EntryStore> store_;
};

// Plain values that follow the selected entry.
class StoredValueFeature : public PluginFeature {
  public:
    using PluginFeature::PluginFeature;
};

class RenderFontStyleFeature : public StoredValueFeature {
  public:
    using StoredValueFeature::StoredValueFeature;
};

// In mode 1 copies a font and its style (both non-empty) from the values the resolve began
// with; no constraint step.
class RenderFontFeature : public StoredValueFeature {
  public:
    RenderFontFeature(std::shared_ptr<FeatureDefinition> definition,
                      std::shared_ptr<EntryStore> store, int32_t mode, std::wstring fontName,
                      std::wstring styleName, std::wstring styleTarget);
    bool resolve(bool inDialogPhase, const FeatureList& features, const ValueContext& context,
                 const std::shared_ptr<HostCallbacks>& callbacks) override;

  private:
    int32_t mode_;
    std::wstring fontName_;
    std::wstring styleName_;
    std::wstring styleTarget_;
};

// In mode 1 copies a non-empty font name; no constraint step.
class RenderFontNameFeature : public StoredValueFeature {
  public:
    RenderFontNameFeature(std::shared_ptr<FeatureDefinition> definition,
                          std::shared_ptr<EntryStore> store, int32_t mode, std::wstring source);
    bool resolve(bool inDialogPhase, const FeatureList& features, const ValueContext& context,
                 const std::shared_ptr<HostCallbacks>& callbacks) override;

  private:
    int32_t mode_;
    std::wstring source_;
};

// Takes the name list's value and selects that entry.
class NameStringFeature : public StoredValueFeature {
  public:
    NameStringFeature(std::shared_ptr<FeatureDefinition> definition,
                      std::shared_ptr<EntryStore> store, std::wstring linked);
    void applyConstraints(const FeatureList& features, const ValueContext& context) override;

  private:
    std::wstring linked_;
};

// The file path of the entry the linked feature names.
class EntryFieldFeature : public StoredValueFeature {
  public:
    EntryFieldFeature(std::shared_ptr<FeatureDefinition> definition,
                      std::shared_ptr<EntryStore> store, std::wstring linked);
    void applyConstraints(const FeatureList& features, const ValueContext& context) override;

  private:
    std::wstring linked_;
};

// One of a list of choices; a value that is none of them falls back to the default.
class PickOneFeature : public PluginFeature {
  public:
    using PluginFeature::PluginFeature;
    void normalizeValue() override;
    // Refreshes the choices' conditions, then the feature's own.
    bool evaluateCondition(const ValueContext& context) override;
};

// "users" when the linked feature names an entry of the store, else "preset".
class EntryTypeFeature : public PickOneFeature {
  public:
    EntryTypeFeature(std::shared_ptr<FeatureDefinition> definition,
                     std::shared_ptr<EntryStore> store, std::wstring linked);
    void applyConstraints(const FeatureList& features, const ValueContext& context) override;

  private:
    std::wstring linked_;
};

// The store's entry named by "pcp_colorprofile", which it selects.
class ManagedProfileFeature : public PickOneFeature {
  public:
    using PickOneFeature::PickOneFeature;
    void normalizeValue() override;
    void applyConstraints(const FeatureList& features, const ValueContext& context) override;
};

// Hidden for good once "colorspec" reads anything but "color".
class ColorOnlyFeature : public PickOneFeature {
  public:
    using PickOneFeature::PickOneFeature;
    void applyDialogConstraints(const FeatureList& features, const ValueContext& context) override;
    void applyConstraints(const FeatureList& features, const ValueContext& context) override;
};

// A group's print switch: back to its default while the name string names no listed entry.
class PrintSwitchFeature : public PickOneFeature {
  public:
    PrintSwitchFeature(std::shared_ptr<FeatureDefinition> definition,
                       std::shared_ptr<EntryStore> store, std::wstring nameString,
                       std::wstring nameList);
    void applyConstraints(const FeatureList& features, const ValueContext& context) override;

  private:
    std::wstring nameString_;
    std::wstring nameList_;
};

// The store's entry names as choices; back to the default when the name string is none.
class NameListFeature : public PickOneFeature {
  public:
    NameListFeature(std::shared_ptr<FeatureDefinition> definition,
                    std::shared_ptr<EntryStore> store, std::wstring linked);
    void normalizeValue() override;
    void applyConstraints(const FeatureList& features, const ValueContext& context) override;

  private:
    std::wstring linked_;
};

// Fixed choices followed by the store's entry names.
class ProfileListFeature : public PickOneFeature {
  public:
    ProfileListFeature(std::shared_ptr<FeatureDefinition> definition,
                       std::shared_ptr<EntryStore> store);
    void normalizeValue() override;

  private:
    std::vector<std::wstring> initialChoices_;
    std::vector<std::wstring> storeNames_;
};

// Makes one feature of a group; a builder runs its makers in the group's order.
class FeatureMaker {
  public:
    using Build = std::function<std::shared_ptr<PluginFeature>()>;
    explicit FeatureMaker(Build build) : build_(std::move(build)) {}
    virtual ~FeatureMaker() = default;

    std::shared_ptr<PluginFeature> getFeature() const { return feature_; }
    // Exhausted memory is thrown on; any other failure leaves no feature.
    void build();

  private:
    Build build_;
    std::shared_ptr<PluginFeature> feature_;
};

// The features of the makers in order, an empty place for each that failed.
FeatureList runMakers(std::vector<FeatureMaker>& makers);
