/*
 * Decides whether a value fits a plug-in range feature by reading the limits from a fresh module
 * description on each check; both public checks share fits and differ in whether a disabled
 * feature refuses.
 */
#include "driver/capsdb/capsdb/PluginRangeItem.h"

#include "driver/capsdb/capsdb/RangeInfo.h"
#include "driver/capsdb/capsdb/RangeItem.h"

std::unique_ptr<CapsItem> PluginRangeItem::create(HookEntry* entry,
                                                  const PluginFeatureRecord& record) {
    return createFrom<PluginRangeItem>(entry, record);
}

bool PluginRangeItem::fits(const std::wstring& value, bool enabledOnly) {
    std::shared_ptr<ItemInfo> info = freshDescription();
    if (!info || (enabledOnly && info->disabled)) {
        return false;
    }
    auto* range = dynamic_cast<RangeInfo*>(info->kindData.get());
    if (!range) {
        return false;
    }
    const int32_t number = RangeItem::decimalValue(value);
    // Both ends belong to the range: with min 1 and max 99, 99 fits and 100 does not.
    return range->min <= number && number <= range->max;
}

bool PluginRangeItem::acceptsValue(const std::wstring& value) {
    return fits(value, false);
}

bool PluginRangeItem::acceptsValueIfEnabled(const std::wstring& value) {
    return fits(value, true);
}
