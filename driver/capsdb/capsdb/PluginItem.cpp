/*
 * Passes reads and writes of a feature's value through to the hook module's entry, addressed by
 * the item's name. New values go through setValue, which first asks the derived class whether the
 * value fits and then offers it to the entry; the default is kept here as well as offered. Reading
 * the value without an entry gives empty text, and setValue refuses while the entry is missing or
 * uninitialised.
 */
#include "driver/capsdb/capsdb/PluginItem.h"

#include "driver/capsdb/capsdb/HookEntry.h"

PluginItem::PluginItem(const std::wstring& name, const std::wstring& category,
                       const std::wstring& valueText, bool hidden, int32_t priority,
                       const DataInfoList& dataInfos, ConstraintList constraints,
                       const std::wstring& kind, bool resettable, HookEntry* entry)
    : CapsItem(name, category, valueText, hidden, priority, dataInfos, std::move(constraints)),
      kind_(kind),
      entry_(entry),
      resettable_(resettable) {
    pluginBacked_ = true;
}

PluginItem::~PluginItem() = default;

std::wstring& PluginItem::auxText() {
    auxText_.clear();
    return auxText_;
}

const std::wstring& PluginItem::currentValueRef() {
    // The member holds the answer because a reference is returned; the next call overwrites the
    // text an earlier caller may still refer to.
    currentValue_ = entry_ ? entry_->currentValue(name_) : std::wstring();
    return currentValue_;
}

std::wstring PluginItem::currentValue() {
    return entry_ ? entry_->currentValue(name_) : std::wstring();
}

bool PluginItem::setCurrentValue(const std::wstring& value, int mode) {
    return setValue(value, mode);
}

std::vector<DataItem> PluginItem::dataItems() {
    return {};
}

std::shared_ptr<ItemInfo> PluginItem::describe() {
    std::shared_ptr<ItemInfo> info = freshDescription();
    if (!info) {
        return nullptr;
    }
    // A committed value is shown in place of the item's own default, and the lock comes last so
    // that it works on the finished description.
    info->shownDefault = committedValue_.empty() ? defaultValue_ : committedValue_;
    if (featureLock_) {
        featureLock_->appliesToInfo(info.get());
    }
    return info;
}

bool PluginItem::refresh() {
    if (entryInitialized()) {
        entry_->resolve(name_);
    }
    return false;
}

bool PluginItem::setDefaultValue(const std::wstring& value) {
    if (!acceptsValueIfEnabled(value)) {
        return false;
    }
    // The default is stored before the offer and the entry's answer is not looked at, so it stays
    // even when the module answers something other than 1.
    defaultValue_ = value;
    if (entryInitialized()) {
        entry_->offer(name_, value);
    }
    return true;
}

bool PluginItem::resetToDefault() {
    // The check is acceptsValue, not acceptsValueIfEnabled, so a disabled description does not by
    // itself block a reset.
    if (!resettable_ || !acceptsValue(defaultValue_) || !entryInitialized()) {
        return false;
    }
    return entry_->offer(name_, defaultValue_) == 1;
}

ItemStaticInfo PluginItem::staticInfo() {
    return ItemStaticInfo();
}

std::wstring PluginItem::kindName() {
    return kind_;
}

bool PluginItem::makeSettable() {
    return true;
}

bool PluginItem::writeTo(SsdStream&) {
    return true;
}

std::wstring PluginItem::dataValueText(int32_t) {
    return std::wstring();
}

bool PluginItem::setValueText(const std::wstring& value, int mode) {
    return setValue(value, mode);
}

bool PluginItem::setValue(const std::wstring& value, int mode) {
    const bool fits = mode == kSetByCaller ? acceptsValueIfEnabled(value) : acceptsValue(value);
    if (!fits || !entryInitialized()) {
        return false;
    }
    return entry_->offer(name_, value) == 1;
}

std::shared_ptr<ItemInfo> PluginItem::freshDescription() {
    return entry_ ? entry_->describe(name_) : nullptr;
}

bool PluginItem::entryInitialized() const {
    return entry_ && entry_->initialized;
}
