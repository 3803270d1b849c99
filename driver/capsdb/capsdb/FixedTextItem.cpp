/*
 * Gives generated items a fixed behaviour: requests to change the value have no effect, and the
 * description is built from the base fields. Derived classes supply the text, through the default
 * value or by overriding currentValueRef.
 */
#include "driver/capsdb/capsdb/FixedTextItem.h"

// The item is visible and in the category "feature". The constraints go to the base part, but
// evaluateConstraints here does not run them.
FixedTextItem::FixedTextItem(const std::wstring& name, int32_t priority, ConstraintList constraints)
    : CapsItem(name, L"feature", L"", false, priority, DataInfoList(), std::move(constraints)) {}

// Callers cannot set the value: a set is refused, so the host does not take it as stored.
bool FixedTextItem::setCurrentValue(const std::wstring&, int) {
    return false;
}

std::vector<DataItem> FixedTextItem::dataItems() {
    return {};
}

std::shared_ptr<ItemInfo> FixedTextItem::describe() {
    auto info = std::make_shared<ItemInfo>();
    info->name = name_;
    // A virtual call, so a derived item that works out its text has the result shown in the
    // description.
    info->currentValue = currentValueRef();
    info->disabled = disabled_;
    info->hidden = hidden_;
    return info;
}

bool FixedTextItem::refresh() {
    return true;
}

bool FixedTextItem::evaluateConstraints() {
    return true;
}

bool FixedTextItem::setDefaultValue(const std::wstring&) {
    return true;
}

bool FixedTextItem::resetToDefault() {
    return true;
}

ItemStaticInfo FixedTextItem::staticInfo() {
    return ItemStaticInfo();
}

bool FixedTextItem::attachLock(FeatureLock* lock) {
    // Takes ownership, so the caller must let go of the pointer after the true answer. A second
    // lock replaces and deletes the first.
    unusedLock_.reset(lock);
    return true;
}

bool FixedTextItem::filterValues(std::wstring&, std::vector<std::wstring>&) {
    return true;
}

std::wstring FixedTextItem::kindName() {
    return L"string";
}

bool FixedTextItem::forceCurrentValue(const std::wstring&) {
    return true;
}

bool FixedTextItem::applyConstraintValue(Constraint&) {
    return true;
}

// The kept lock is not freed here; it lives until another one replaces it or the item is
// destroyed.
void FixedTextItem::releaseLock() {}

std::wstring FixedTextItem::dataValueText(int32_t) {
    return defaultValue_;
}

const std::wstring& FixedTextItem::defaultValueRef() const {
    return defaultValue_;
}
