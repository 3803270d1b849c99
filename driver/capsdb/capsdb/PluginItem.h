// The base of the items whose value lives in a hook module: the item keeps only its default
// and committed values; every query asks the module for a fresh description, every new
// value or default is offered to it (event 103) and a refresh lets it resolve the value
// against its other features (event 105). Each kind says which values fit a description.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/CapsItem.h"

class HookEntry;
class PluginFeatureRecord;

class PluginItem : public CapsItem {
  public:
    // The full item construction with the first seven; the entry is not owned.
    PluginItem(const std::wstring& name, const std::wstring& category,
               const std::wstring& valueText, bool hidden, int32_t priority,
               const DataInfoList& dataInfos, ConstraintList constraints, const std::wstring& kind,
               bool resettable, HookEntry* entry);
    ~PluginItem() override;

    // Always empty: descriptions of a module carry no auxiliary text.
    std::wstring& auxText() override;
    // Asks the module and keeps the answer as the item's current value.
    const std::wstring& currentValueRef() override;
    std::wstring currentValue() override;
    bool setCurrentValue(const std::wstring& value, int mode) override;
    std::vector<DataItem> dataItems() override;
    // The module's description with the item's own default; none while the entry is
    // uninitialised.
    std::shared_ptr<ItemInfo> describe() override;
    bool refresh() override;
    bool setDefaultValue(const std::wstring& value) override;
    bool resetToDefault() override;
    ItemStaticInfo staticInfo() override;
    std::wstring kindName() override;
    bool makeSettable() override;
    // Writes nothing: plug-in items are added again to every loaded model.
    bool writeTo(SsdStream& stream) override;
    std::wstring dataValueText(int32_t id) override;

    virtual bool setValueText(const std::wstring& value, int mode);
    // Whether the value fits a fresh description.
    virtual bool acceptsValue(const std::wstring& value) = 0;
    // The same, and the description is not disabled.
    virtual bool acceptsValueIfEnabled(const std::wstring& value) = 0;

    // Mode 0 checks with acceptsValueIfEnabled, every other mode with acceptsValue; a value
    // that passes is offered to the module: true when it answers 1.
    bool setValue(const std::wstring& value, int mode);

    HookEntry* entry() const { return entry_; }
    bool isResettable() const { return resettable_; }

  protected:
    // A fresh description of the feature; none while the entry is uninitialised.
    std::shared_ptr<ItemInfo> freshDescription();
    bool entryInitialized() const;

    // Makes an item of a kind from a record; null without an entry, or when the item cannot
    // be made (a default that resolves to no value among them).
    template <typename Kind>
    static std::unique_ptr<CapsItem> createFrom(HookEntry* entry,
                                                const PluginFeatureRecord& record);

  private:
    std::wstring kind_;
    HookEntry* entry_ = nullptr;
    bool resettable_ = false;
};

#include <new>
#include <stdexcept>

#include "driver/capsdb/capsdb/PluginFeatureRecord.h"

template <typename Kind>
std::unique_ptr<CapsItem> PluginItem::createFrom(HookEntry* entry,
                                                 const PluginFeatureRecord& record) {
    if (!entry) {
        return nullptr;
    }
    try {
        return std::unique_ptr<CapsItem>(new Kind(
            record.name, record.category, record.defaultText, record.hidden, record.priority,
            DataInfoList(), ConstraintList(), record.kind, record.resettable, entry));
    } catch (const std::out_of_range&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
