#include "driver/capsdb/capsdb/PickOneNoResetItem.h"

#include <new>

#include "driver/capsdb/capsdb/CapsDBError.h"

bool PickOneNoResetItem::resetToDefault() {
    return true;
}

std::unique_ptr<CapsItem> PickOneNoResetItem::read(SsdStream& stream, CapsModel* model,
                                                   ReferenceContext* context) {
    std::unique_ptr<PickOneNoResetItem> item(new (std::nothrow) PickOneNoResetItem());
    if (!item)
        throw CapsAllocationError();
    item->readItem(stream, model, context);
    return item;
}
