/*
 * Keeps a text control and a string at a resource address in step. onModelUpdate gives the control
 * its input rules and then shows the text through showResource, which also sets the address for
 * later writes. execute stores what was typed and refreshes the model, and onValueChanged brings
 * in changes made elsewhere. value_ holds the text last exchanged by those two and stops them from
 * repeating each other's work.
 */
#include "driver/ui/mono/gui/dll/coordinators/StringConfigCoordinator.h"

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/StringAccessor.h"

std::shared_ptr<StringConfigCoordinator> StringConfigCoordinator::create(
    const std::wstring& name, const std::shared_ptr<Application>& model, HWND window,
    const std::shared_ptr<LocalStorage>& storage, const std::wstring& valueUri,
    const std::wstring& charType, int32_t minLength, int32_t maxLength, bool required,
    const std::wstring& wordListUri) {
    return guardedCreate([&] {
        auto coordinator =
            makeSharedChecked(new StringConfigCoordinator(name, model, window, storage));
        coordinator->valueUri_ = valueUri;
        coordinator->charType_ = charType;
        coordinator->minLength_ = minLength;
        coordinator->maxLength_ = maxLength;
        coordinator->required_ = required;
        coordinator->wordListUri_ = wordListUri;
        // Comes after the settings are stored, because onModelUpdate reads them as soon as it is
        // called.
        coordinator->attach();
        return coordinator;
    });
}

void StringConfigCoordinator::setAccessor(const std::shared_ptr<StringAccessor>& accessor) {
    if (!accessor_)
        accessor_ = accessor;
}

void StringConfigCoordinator::setWholeGui(const std::shared_ptr<GuiComponent>& component) {
    if (!wholeGui_)
        wholeGui_ = component;
}

void StringConfigCoordinator::onModelUpdate() {
    try {
        if (wholeGui_)
            wholeGui_->setEnabled();
        if (accessor_) {
            accessor_->setCharacterClasses(charType_);
            // A maximum of -1 becomes the largest length there is.
            accessor_->setLengthLimits(static_cast<uint32_t>(minLength_),
                                       static_cast<uint32_t>(maxLength_));
            accessor_->setRequired(required_);
            accessor_->setRejectedWords(resolver_.getStringList(wordListUri_));
        }
        showResource(valueUri_);
    } catch (...) {
    }
}

void StringConfigCoordinator::showResource(const std::wstring& address) {
    try {
        // Without an accessor the address is not taken either, so the accessor has to be set
        // first.
        if (!accessor_)
            return;
        // address may be valueUri_ itself, as when onModelUpdate calls; assigning a string to
        // itself leaves it intact, so the reads below still work.
        valueUri_ = address;
        std::wstring text = resolver_.getString(address);
        // An empty string is taken to mean that the address may hold a list. The items "a" and "b"
        // become "a\r\nb\r\n", with a line end after the last one too; an empty list leaves the
        // text empty.
        if (text.empty()) {
            for (const std::wstring& item : resolver_.getStringList(address))
                text += item + L"\r\n";
        }
        accessor_->setText(text);
    } catch (...) {
    }
}

void StringConfigCoordinator::execute() {
    try {
        if (!accessor_)
            return;
        const std::wstring text = accessor_->getText();
        if (text == value_)
            return;
        // Set before the refresh, so an onValueChanged that arrives during it and reads the same
        // text back does not reset the control while the user types.
        value_ = text;
        resolver_.setString(valueUri_, value_);
        if (model())
            model()->refresh(false, true);
    } catch (...) {
    }
}

void StringConfigCoordinator::onValueChanged() {
    try {
        if (!accessor_)
            return;
        // Read again on every change, as the word list sits at an address of its own and can
        // change without the text.
        accessor_->setRejectedWords(resolver_.getStringList(wordListUri_));
        const std::wstring text = resolver_.getString(valueUri_);
        if (text != value_) {
            // Set before setText, so if the control reports this as a change, execute finds the
            // text equal and writes nothing.
            value_ = text;
            accessor_->setText(value_);
        }
    } catch (...) {
    }
}
