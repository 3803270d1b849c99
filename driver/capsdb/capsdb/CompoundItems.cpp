// Look-ups the generated items share.
#include "driver/capsdb/capsdb/CompoundItems.h"

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/PickOneItem.h"

namespace CompoundItems {

PickOneItem* findPickOne(CapsModel* model, const std::wstring& name) {
    CapsItem* item = model ? model->findItem(name) : nullptr;
    return item ? dynamic_cast<PickOneItem*>(item->asItem()) : nullptr;
}

}  // namespace CompoundItems
