/*
 * Tests values against a lock and pushes the lock's values into a live item or its description.
 * appliesTo works on the item through applyValue, which picks the setter by the item's kind and by
 * whether a plug-in backs it. appliesToInfo changes only the flags of a description and sets no
 * value.
 */
#include "driver/capsdb/capsdb/FeatureLock.h"

#include <algorithm>

#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/PluginItem.h"
#include "driver/capsdb/capsdb/StringItem.h"

bool FeatureLock::allowsValue(const std::wstring& value) const {
    if (value == fixedValue) {
        return true;
    }
    return std::find(allowedValues.begin(), allowedValues.end(), value) != allowedValues.end();
}

namespace {

bool contains(const std::vector<std::wstring>& values, const std::wstring& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Straight to the module: a locked plug-in string item refuses its own setCurrentValue.
// A filter around a plug-in item takes the value as a filter does.
bool setPluginValue(CapsItem* item, const std::wstring& value, int mode) {
    // The cast decides here because a filter passes isPluginBacked on to the item it wraps, and so
    // can answer true without being a PluginItem itself.
    if (auto* plugin = dynamic_cast<PluginItem*>(item))
        return plugin->setValue(value, mode);
    return item->setCurrentValue(value, mode);
}

}  // namespace

bool FeatureLock::applyValue(CapsItem* item, const std::wstring& value, int mode) {
    const std::wstring kind = item->kindName();
    if (kind == L"pickone") {
        if (item->isPluginBacked())
            return setPluginValue(item, value, mode);
        auto* pickone = dynamic_cast<PickOneItem*>(item);
        return pickone && pickone->trySelect(value, mode);
    }
    if (kind == L"string") {
        if (item->isPluginBacked())
            return setPluginValue(item, value, mode);
        // The kind text does not prove the class: a FixedTextItem also calls itself "string" but
        // is no StringItem. The cast then gives null and the value is refused.
        auto* string = dynamic_cast<StringItem*>(item);
        return string && string->setValueText(value, mode);
    }
    return false;
}

bool FeatureLock::appliesTo(CapsItem* item) const {
    if (!item)
        return false;
    const std::wstring kind = item->kindName();
    if (kind == L"pickone") {
        if (!allowedValues.empty()) {
            // A current value that is allowed is tried first, so the lock does not replace a
            // permitted choice. With fixed value A, allowed B and C, and current value C, C is
            // applied again. With current value D, the order is A, B, C until one is taken.
            std::wstring current = item->currentValue();
            if (contains(allowedValues, current) && applyValue(item, current, 0))
                return true;
        }
        if (applyValue(item, fixedValue, 0))
            return true;
        for (const std::wstring& value : allowedValues) {
            if (applyValue(item, value, 0))
                return true;
        }
        return false;
    }
    if (kind == L"string")
        applyValue(item, fixedValue, 1);
    return false;
}

bool FeatureLock::appliesToInfo(ItemInfo* info) const {
    if (!info)
        return false;
    // Without kind data there are no options to mark, but the description exists, so the answer is
    // still true.
    if (!info->kindData)
        return true;
    if (info->kind == L"pickone") {
        auto* pickone = dynamic_cast<PickOneInfo*>(info->kindData.get());
        if (!pickone)
            return true;
        // A pickone is locked option by option, so the item itself stays open.
        info->locked = false;
        for (const auto& option : pickone->options) {
            if (!allowedValues.empty() && contains(allowedValues, option->name))
                option->locked = false;
            else if (option->name == fixedValue)
                option->locked = false;
            else
                option->locked = option->name != info->currentValue;
        }
    } else if (info->kind == L"string") {
        info->locked = true;
    }
    return true;
}
