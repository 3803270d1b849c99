// Look-ups the generated items share.
#include "driver/capsdb/capsdb/CompoundItems.h"

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/RangeItem.h"

namespace CompoundItems {

PickOneItem* findPickOne(CapsModel* model, const std::wstring& name) {
    CapsItem* item = model ? model->findItem(name) : nullptr;
    // The checked cast gives null for an item of another kind, so callers cannot tell that from a
    // missing item.
    return item ? dynamic_cast<PickOneItem*>(item->asItem()) : nullptr;
}

int32_t decimalValueOf(CapsModel& model, const std::wstring& name, int32_t fallback) {
    CapsItem* item = model.findItem(name);
    // The fallback covers only a missing item; one whose value has no digits gives 0.
    return item ? RangeItem::decimalValue(item->currentValue()) : fallback;
}

TableRowLimitList rowLimit(int32_t maxRows) {
    TableRowLimitList limits;
    // The minimum of 0 lets an empty table pass.
    limits.push_back(std::make_unique<TableRowLimit>(0, maxRows, false, ConstraintList()));
    return limits;
}

}  // namespace CompoundItems
