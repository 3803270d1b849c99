/*
 * Links a numeric model item to a spin control that works in 32-bit integers, while the model
 * keeps the value as text. setupComponent passes the item's limits to the control, so the accessor
 * must be set before it runs. showValue and revertInput turn text into a number through
 * readInteger; checkInput goes the other way, testing the limits before it formats and writes.
 */
#include "driver/ui/mono/gui/dll/coordinators/RangeCoordinator.h"

#include <algorithm>
#include <cwchar>
#include <limits>

#include "common/foundation/StringUtil.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/coordinators/SimpleAccessor.h"

namespace {

bool isRange(const CDB_Item_S& item) {
    return item.kind && std::wstring(item.kind) == L"range";
}

// The item's range record, or null for an item of another kind.
const CDB_Range_S* rangeOf(const CDB_Item_S* item) {
    return item && isRange(*item) ? static_cast<const CDB_Range_S*>(item->kindRecord) : nullptr;
}

}  // namespace

std::shared_ptr<RangeCoordinator> RangeCoordinator::create(
    const std::wstring& name, const std::shared_ptr<Application>& model, HWND window) {
    return guardedCreate([&] {
        auto coordinator = makeSharedChecked(new RangeCoordinator(name, model, window));
        coordinator->registerFeature(false);
        return coordinator;
    });
}

int32_t RangeCoordinator::readInteger(const std::wstring& text) {
    // wcstoll saturates on overflow and the clamp then narrows to 32 bits, so the cast cannot
    // wrap: "3000000000" gives 2147483647, " -12px" gives -12 and "abc" gives 0.
    const long long value = std::wcstoll(text.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(value, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max()));
}

void RangeCoordinator::setAccessor(const std::shared_ptr<SimpleAccessor>& accessor) {
    if (!accessor_)
        accessor_ = accessor;
}

void RangeCoordinator::setupComponent() {
    if (!model() || !accessor_)
        return;
    if (const CDB_Range_S* range = rangeOf(model()->getItemInfo(name())))
        accessor_->setRange(range->min, range->max, range->magnification);
}

int32_t RangeCoordinator::checkInput() {
    if (!accessor_)
        return Unchanged;
    const int32_t value = accessor_->getValue();
    if (model()) {
        const CDB_Range_S* range = rangeOf(model()->getItemInfo(name()));
        // Both limits are allowed values: with 25 to 400, 400 passes and 401 is refused. The test
        // precedes the comparison with the saved value, so an out-of-range number is refused even
        // if it is the saved one. Without a range record no limit applies.
        if (range && (value > range->max || value < range->min))
            return Refused;
    }
    // The comparison is between texts, not numbers, so the control's value has to be formatted
    // first.
    const std::wstring text = StringUtil::formatFixed(value, 0);
    if (text == savedValue() || !model())
        return Unchanged;
    return model()->setValue(name(), text, true) ? Written : Refused;
}

void RangeCoordinator::showValue(const CDB_Item_S& item) {
    if (accessor_ && isRange(item))
        accessor_->setValue(readInteger(item.currentValue ? item.currentValue : L""));
}

void RangeCoordinator::revertInput() {
    if (accessor_)
        accessor_->setValue(readInteger(savedValue()));
}
