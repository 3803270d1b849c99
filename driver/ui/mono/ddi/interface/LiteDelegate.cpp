/*
 * Carries sheet events to a PropertySheets object through a stored function pointer, and keeps a
 * caller's hooks by value, calling those that are set.
 */
#include "driver/ui/mono/ddi/interface/LiteDelegate.h"

#include <new>

#include "driver/ui/mono/ddi/interface/BadAllocation.h"
#include "driver/ui/mono/ddi/interface/PropertySheets.h"

namespace {

void toSheets(PropertySheets* sheets, int value) {
    sheets->onSheetEvent(value);
}

}  // namespace

LiteDelegate* LiteDelegate::create(PropertySheets* sheets) {
    // The pointer is bound to a reference, so it must not be null and the sheets must outlive the
    // delegate.
    return required(new (std::nothrow) LiteDelegate(sheets, &toSheets), "LiteDelegate");
}

void LiteDelegate::notify(int value) {
    target_(&sheets_, value);
}

CallerHooks* CallerHooks::create(const CallerHooksRecord_S* record) {
    if (!record)
        return nullptr;
    // A failed allocation gives null too, unlike in LiteDelegate::create.
    return new (std::nothrow) CallerHooks(*record);
}

void CallerHooks::notifyApplied() const {
    if (record_.applied)
        record_.applied(record_.context);
}

bool CallerHooks::storeDefaultDevmode(PDEVMODEW devmode) const {
    return record_.storeDefaultDevmode && record_.storeDefaultDevmode(record_.context, devmode);
}
