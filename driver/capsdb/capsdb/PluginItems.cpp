/*
 * Builds model items from the features a hook entry lists: the kind text of a record picks the
 * class, whose create function makes the item, and the model receives the result. A feature that
 * yields no item is passed over and the loop goes on.
 */
#include "driver/capsdb/capsdb/PluginItems.h"

#include <memory>

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/PluginFeatureRecord.h"
#include "driver/capsdb/capsdb/PluginPickOneItem.h"
#include "driver/capsdb/capsdb/PluginRangeItem.h"
#include "driver/capsdb/capsdb/PluginStringItem.h"
#include "driver/capsdb/capsdb/PluginTableItem.h"

namespace {

std::unique_ptr<CapsItem> createItem(HookEntry* entry, const PluginFeatureRecord& record) {
    if (record.kind == L"pickone") {
        return PluginPickOneItem::create(entry, record);
    }
    if (record.kind == L"string") {
        return PluginStringItem::create(entry, record);
    }
    if (record.kind == L"range") {
        return PluginRangeItem::create(entry, record);
    }
    if (record.kind == L"table") {
        return PluginTableItem::create(entry, record);
    }
    return nullptr;
}

}  // namespace

bool PluginItems::build(CapsModel* model, HookEntry* entry) {
    if (!model || !entry) {
        return false;
    }
    for (const PluginFeatureRecord& record : PluginFeatureRecord::readAll(*entry)) {
        if (std::unique_ptr<CapsItem> item = createItem(entry, record)) {
            // release gives up ownership along with the raw pointer, so item no longer deletes it.
            model->addItem(item.release());
        }
    }
    // True even when no feature produced an item.
    return true;
}
