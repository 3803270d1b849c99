/*
 * Makes an option answer with the name and constraints of its base option. base_ is a plain
 * pointer that this class does not own; PickOneItem sets it to another of its own options.
 */
#include "driver/capsdb/capsdb/OrbisPoeItem.h"

#include <new>

#include "driver/capsdb/capsdb/CapsDBError.h"

std::shared_ptr<OptionInfo> OrbisPoeItem::describe() {
    std::shared_ptr<OptionInfo> info = PoeItem::describe();
    if (base_) {
        std::shared_ptr<OptionInfo> baseInfo = base_->describe();
        info->constraintInfos = baseInfo->constraintInfos;
        info->disabled = info->disabled || !baseInfo->constraintInfos.empty();
    }
    return info;
}

bool OrbisPoeItem::isConstrained() {
    if (!base_)
        return false;
    // Both are evaluated before they are combined, so a constrained own result does not skip the
    // base option's evaluation.
    bool own = PoeItem::isConstrained();
    bool inherited = base_->isConstrained();
    return own || inherited;
}

std::wstring OrbisPoeItem::valueName() const {
    return base_ ? base_->name() : std::wstring();
}

std::unique_ptr<PoeItem> OrbisPoeItem::copyFor(CapsModel* model, ReferenceContext* context) const {
    // base_ is not copied here; PickOneItem::copyItem links the copy to the copied base
    // afterwards.
    auto option = readerAllocation(new (std::nothrow) OrbisPoeItem(L""));
    option->copyFields(*this, model, context);
    return option;
}

void OrbisPoeItem::setBase(PoeItem* base) {
    base_ = base;
}

void OrbisPoeItem::setDisplayText(const std::wstring& text) {
    displayText_ = text;
}
