/*
 * Decides whether a text fits the module's table description. Both acceptsValue forms go through
 * fits(), which fetches the description anew and leaves the row check to
 * TableItem::fitsTableInfo().
 */
#include "driver/capsdb/capsdb/PluginTableItem.h"

#include "driver/capsdb/capsdb/TableInfo.h"
#include "driver/capsdb/capsdb/TableItem.h"

std::unique_ptr<CapsItem> PluginTableItem::create(HookEntry* entry,
                                                  const PluginFeatureRecord& record) {
    return createFrom<PluginTableItem>(entry, record);
}

bool PluginTableItem::fits(const std::wstring& text, bool enabledOnly) {
    std::shared_ptr<ItemInfo> info = freshDescription();
    if (!info || (enabledOnly && info->disabled)) {
        return false;
    }
    // The cast gives null for a description of another kind or without kind data, and the value is
    // then refused.
    auto* table = dynamic_cast<TableInfo*>(info->kindData.get());
    return table && TableItem::fitsTableInfo(text, *table);
}

bool PluginTableItem::acceptsValue(const std::wstring& text) {
    return fits(text, false);
}

bool PluginTableItem::acceptsValueIfEnabled(const std::wstring& text) {
    return fits(text, true);
}
