/*
 * Gives the pickone item a reset that reports success and leaves the current option alone; reading
 * and copying reuse the base class's work on a new object of this class.
 */
#include "driver/capsdb/capsdb/PickOneNoResetItem.h"

#include <new>

#include "driver/capsdb/capsdb/CapsDBError.h"

bool PickOneNoResetItem::resetToDefault() {
    return true;
}

std::unique_ptr<CapsItem> PickOneNoResetItem::copyFor(CapsModel* model,
                                                      ReferenceContext* context) const {
    auto item = readerAllocation(new (std::nothrow) PickOneNoResetItem());
    // When the copy fails, the partly filled item is destroyed with its unique_ptr.
    if (!item->copyItem(*this, model, context))
        return nullptr;
    return item;
}

std::unique_ptr<CapsItem> PickOneNoResetItem::read(SsdStream& stream, CapsModel* model,
                                                   ReferenceContext* context) {
    auto item = readerAllocation(new (std::nothrow) PickOneNoResetItem());
    item->readItem(stream, model, context);
    return item;
}
