/*
 * Holds text values to the module's string limits, which freshDescription() fetches again for each
 * check. Both acceptsValue forms end in fits() and differ only in whether a disabled description
 * refuses the value. A set runs from setCurrentValue() to setValueText(), which sends a
 * constraint's value to setFixValue() and the two other known modes straight to setValue().
 */
#include "driver/capsdb/capsdb/PluginStringItem.h"

#include "driver/capsdb/capsdb/HookEntry.h"
#include "driver/capsdb/capsdb/StringItem.h"
#include "driver/capsdb/capsdb/StringLimitInfo.h"

std::unique_ptr<CapsItem> PluginStringItem::create(HookEntry* entry,
                                                   const PluginFeatureRecord& record) {
    return createFrom<PluginStringItem>(entry, record);
}

bool PluginStringItem::setCurrentValue(const std::wstring& value, int mode) {
    // The lock is tested here and not in setValueText(), so a direct call of setValueText() does
    // not pass this test.
    if (featureLock_) {
        return false;
    }
    return setValueText(value, mode);
}

bool PluginStringItem::filterValues(std::wstring& value, std::vector<std::wstring>& values) {
    values.clear();
    return acceptsValue(value);
}

bool PluginStringItem::acceptFeatureLock(std::wstring& fixedValue,
                                         std::vector<std::wstring>& allowedValues) {
    // A disabled description does not refuse the lock. On success allowedValues keeps what the
    // caller passed in; on refusal it comes back empty.
    if (fits(fixedValue, false, false)) {
        return true;
    }
    allowedValues.clear();
    return false;
}

bool PluginStringItem::setValueText(const std::wstring& value, int mode) {
    switch (mode) {
        case kSetByCaller:
        case kSetForced:
            return setValue(value, mode);
        case kSetByConstraint:
            return setFixValue(value);
        default:
            return false;
    }
}

bool PluginStringItem::setFixValue(const std::wstring& value) {
    if (acceptsValueIfEnabled(value)) {
        return setValue(value, kSetByCaller);
    }
    std::shared_ptr<ItemInfo> info = freshDescription();
    if (!info || info->kind != kindName()) {
        return false;
    }
    auto* limit = dynamic_cast<StringLimitInfo*>(info->kindData.get());
    // Cutting cannot cure a forbidden character, so such a value is given up before it is
    // shortened.
    if (!limit || !StringItem::charsAllowed(limit->charType, value)) {
        return false;
    }
    std::wstring cut = value;
    // The cut text is checked again in full: the first check may have failed for another reason
    // than length, such as a disabled description.
    if (!StringItem::shortenToMax(cut, *limit) || !acceptsValueIfEnabled(cut) ||
        !entryInitialized()) {
        return false;
    }
    return entry()->offer(name_, cut) == 1;
}

bool PluginStringItem::fits(const std::wstring& value, bool enabledOnly, bool strict) {
    std::shared_ptr<ItemInfo> info = freshDescription();
    if (!info || (enabledOnly && info->disabled)) {
        return false;
    }
    auto* limit = dynamic_cast<StringLimitInfo*>(info->kindData.get());
    return limit && StringItem::valueAllowed(value, *limit, strict);
}

bool PluginStringItem::acceptsValue(const std::wstring& value) {
    return fits(value, false, true);
}

bool PluginStringItem::acceptsValueIfEnabled(const std::wstring& value) {
    return fits(value, true, true);
}
