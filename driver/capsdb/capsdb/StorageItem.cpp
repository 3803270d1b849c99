/*
 * Keeps a text that is replaced on request without any check. Copying, reading and writing rest on
 * the base class; the code here adds the category as the kind and the "storage" keyword in front
 * of the base fields. The read side starts after that keyword, so a caller has to consume it
 * first.
 */
#include "driver/capsdb/capsdb/StorageItem.h"

#include <new>

#include "driver/capsdb/capsdb/CapsDBError.h"
#include "driver/capsdb/capsdb/SsdStream.h"

StorageItem::StorageItem(const std::wstring& name, const std::wstring& category,
                         const std::wstring& valueText)
    : CapsItem(name, category, valueText, true, 0, DataInfoList(), ConstraintList()) {}

bool StorageItem::setCurrentValue(const std::wstring& value, int) {
    currentValue_ = value;
    return true;
}

std::shared_ptr<ItemInfo> StorageItem::describe() {
    std::shared_ptr<ItemInfo> info = CapsItem::describe();
    info->kind = kindName();
    return info;
}

std::wstring StorageItem::kindName() {
    return category_;
}

bool StorageItem::writeTo(SsdStream& stream) {
    stream.writeString(L"storage");
    return CapsItem::writeTo(stream);
}

std::wstring StorageItem::dataValueText(int32_t) {
    return currentValue_;
}

std::unique_ptr<CapsItem> StorageItem::copyFor(CapsModel* model, ReferenceContext* context) const {
    // The nothrow form gives null on failure, and item is used without a test, so this relies on
    // readerAllocation never handing null back.
    auto item = readerAllocation(new (std::nothrow) StorageItem());
    item->copyFields(*this, model, context);
    return item;
}

std::unique_ptr<CapsItem> StorageItem::read(SsdStream& stream, CapsModel* model,
                                            ReferenceContext* context) {
    auto item = readerAllocation(new (std::nothrow) StorageItem());
    item->readFrom(stream, model, context);
    return item;
}
