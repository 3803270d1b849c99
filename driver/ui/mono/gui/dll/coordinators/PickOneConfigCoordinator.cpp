/*
 * Offers a list of texts in a control and keeps the chosen one at a resource address.
 * onModelUpdate() fills the control and selects the stored text; execute() takes the user's choice
 * back and stores it. With referWordings_ the items themselves are the control's values. Otherwise
 * the values are positions in pieces_, which shownValue() and chosenText() translate in opposite
 * directions.
 */
#include "driver/ui/mono/gui/dll/coordinators/PickOneConfigCoordinator.h"

#include "common/foundation/StringUtil.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"
#include "driver/ui/mono/gui/dll/controls/PropertyPageWindow.h"
#include "driver/ui/mono/gui/dll/coordinators/ValueAccessor.h"

std::shared_ptr<PickOneConfigCoordinator> PickOneConfigCoordinator::make(
    const std::wstring& name, const std::shared_ptr<Application>& model, HWND window,
    const std::shared_ptr<LocalStorage>& storage, const std::vector<std::wstring>& items,
    const std::wstring& itemsUri, const std::wstring& valueUri, bool referWordings) {
    return guardedCreate([&] {
        auto coordinator =
            makeSharedChecked(new PickOneConfigCoordinator(name, model, window, storage));
        coordinator->items_ = items;
        coordinator->itemsUri_ = itemsUri;
        coordinator->valueUri_ = valueUri;
        coordinator->referWordings_ = referWordings;
        // Attached last, so that anything this sets off finds the items and addresses already in
        // place.
        coordinator->attach();
        return coordinator;
    });
}

std::shared_ptr<PickOneConfigCoordinator> PickOneConfigCoordinator::createWithItems(
    const std::wstring& name, const std::shared_ptr<Application>& model, HWND window,
    const std::shared_ptr<LocalStorage>& storage, const std::vector<std::wstring>& items,
    const std::wstring& valueUri, bool referWordings) {
    return make(name, model, window, storage, items, L"", valueUri, referWordings);
}

std::shared_ptr<PickOneConfigCoordinator> PickOneConfigCoordinator::createWithItemsUri(
    const std::wstring& name, const std::shared_ptr<Application>& model, HWND window,
    const std::shared_ptr<LocalStorage>& storage, const std::wstring& itemsUri,
    const std::wstring& valueUri, bool referWordings) {
    return make(name, model, window, storage, {}, itemsUri, valueUri, referWordings);
}

void PickOneConfigCoordinator::setAccessor(const std::shared_ptr<ValueAccessor>& accessor) {
    if (!accessor_)
        accessor_ = accessor;
}

void PickOneConfigCoordinator::setWholeGui(const std::shared_ptr<GuiComponent>& component) {
    if (!wholeGui_)
        wholeGui_ = component;
}

// Items "A" and "B\nC" give the pieces "A", "B" and "C" with the values "0", "1" and "2". The
// control's values are indexes into pieces_, so the two must be rebuilt together; onModelUpdate()
// clears the control just before.
void PickOneConfigCoordinator::addPieces() {
    pieces_.clear();
    for (const std::wstring& item : items_) {
        if (item.find(L'\n') == std::wstring::npos) {
            pieces_.push_back(item);
            continue;
        }
        for (const std::wstring& piece : StringUtil::split(item, L"\n", true))
            pieces_.push_back(piece);
    }
    for (size_t i = 0; i < pieces_.size(); ++i)
        accessor_->addItemByValue(std::to_wstring(i), pieces_[i], false);
}

std::wstring PickOneConfigCoordinator::shownValue() const {
    if (referWordings_)
        return value_;
    // The first match wins when a text occurs twice. A text that is not in the list shows the
    // first entry, while value_ keeps the original text.
    for (size_t i = 0; i < pieces_.size(); ++i) {
        if (pieces_[i] == value_)
            return std::to_wstring(i);
    }
    return L"0";
}

bool PickOneConfigCoordinator::chosenText(const std::wstring& selected, std::wstring& text) const {
    if (referWordings_) {
        text = selected;
        return true;
    }
    // std::stoul throws on text without a number and would accept "1x", so only pure digits pass.
    // Nine digits at most keep the number within 32 bits, so the conversion cannot overflow.
    if (selected.empty() || selected.size() > 9 ||
        selected.find_first_not_of(L"0123456789") != std::wstring::npos)
        return false;
    const size_t position = std::stoul(selected);
    if (position >= pieces_.size())
        return false;
    text = pieces_[position];
    return true;
}

void PickOneConfigCoordinator::onModelUpdate() {
    try {
        if (wholeGui_)
            wholeGui_->setEnabled();
        if (!accessor_)
            return;
        // A list read from an address is kept; one that reads empty is asked for again.
        if (items_.empty())
            items_ = resolver_.getStringList(itemsUri_);
        accessor_->clearItems();
        if (referWordings_) {
            for (const std::wstring& item : items_)
                accessor_->addItem(item, false);
        } else {
            addPieces();
        }
        value_ = resolver_.getString(valueUri_);
        // Without a value address the list is filled but nothing is selected or written.
        if (valueUri_.empty())
            return;
        accessor_->setValue(shownValue());
        // Stores value_ rather than the position shown, so a text missing from the list is not
        // replaced by the first entry merely because that one is displayed.
        resolver_.setString(valueUri_, value_);
    } catch (...) {
    }
}

void PickOneConfigCoordinator::execute() {
    try {
        if (!accessor_)
            return;
        std::wstring text;
        // An unusable selection or an unchanged text ends here, so neither a write nor a page
        // change follows.
        if (!chosenText(accessor_->getValue(), text) || text == value_)
            return;
        value_ = text;
        // Without an address the choice lives only in value_, until the next model update
        // overwrites it.
        if (valueUri_.empty())
            return;
        resolver_.setString(valueUri_, value_);
        // Sent after the write, so the new text has already been handed to the resolver when the
        // page learns of the change.
        notifyPageChanged(window());
    } catch (...) {
    }
}
