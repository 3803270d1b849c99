/*
 * Runs a set of radio buttons as one control holding one value. A button sits in two places: in
 * buttons_, which pairs it with its recorded state and serves selection and lookup by name, and in
 * the inner container, which is handed messages, moves, hiding and disabling. Enabling the group
 * bypasses the inner container and replays the recorded states, so hiding or disabling the whole
 * group leaves those records alone. Buttons have to be added before their options are enabled or
 * disabled, since an unknown name is ignored.
 */
#include "driver/ui/mono/gui/dll/controls/RadioButtonContainer.h"

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/TwoStateButtonComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

namespace {

// Checking an automatic radio button clears the others up to the next control with WS_GROUP, so
// only the first button carries that style.
constexpr int32_t kFirstRadioStyle = WS_GROUP | BS_AUTORADIOBUTTON;
constexpr int32_t kRadioStyle = BS_AUTORADIOBUTTON;

}  // namespace

// The group has no window, so the base gets neither an id nor the pool; the pool is kept for the
// buttons.
RadioButtonContainer::RadioButtonContainer(const std::wstring& name, const GeometryRecord& geometry,
                                           HWND parentWindow,
                                           std::weak_ptr<Coordinator> coordinator,
                                           std::shared_ptr<ControlIdPool> idPool,
                                           MetaDataIF* metaData)
    : GuiComponent(name, geometry, kNoId, parentWindow, std::move(coordinator), nullptr, metaData),
      buttonIds_(std::move(idPool)) {}

std::shared_ptr<RadioButtonContainer> RadioButtonContainer::create(
    const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
    std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
    MetaDataIF* metaData) {
    return guardedCreate([&] {
        auto group = makeSharedChecked(new RadioButtonContainer(
            name, geometry, parentWindow, std::move(coordinator), idPool, metaData));
        group->inner_ = GuiContainer::create(name, parentWindow);
        return group;
    });
}

bool RadioButtonContainer::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                         LRESULT& result) {
    try {
        // The inner container sees a message only if the base left it unhandled.
        if (GuiComponent::handleMessage(window, message, wParam, lParam, result))
            return true;
        return inner_ && inner_->handleMessage(window, message, wParam, lParam, result);
    } catch (...) {
        return false;
    }
}

void RadioButtonContainer::show() {
    try {
        GuiComponent::show();
        for (const RadioButtonEntry& entry : buttons_)
            entry.button->showAsOption(getName());
    } catch (...) {
    }
}

void RadioButtonContainer::moveBy(int32_t dx, int32_t dy) {
    GuiComponent::moveBy(dx, dy);
    if (inner_)
        inner_->moveBy(dx, dy);
}

void RadioButtonContainer::activate() {
    GuiComponent::activate();
    if (inner_)
        inner_->activate();
}

void RadioButtonContainer::deactivate() {
    GuiComponent::deactivate();
    if (inner_)
        inner_->deactivate();
}

void RadioButtonContainer::setHidden() {
    GuiComponent::setHidden();
    if (inner_)
        inner_->setHidden();
}

// Buttons get their own recorded states, not one state for all; an option that was never enabled
// or disabled is still recorded as Hidden and stays hidden.
void RadioButtonContainer::setEnabled() {
    try {
        GuiComponent::setEnabled();
        for (const RadioButtonEntry& entry : buttons_) {
            if (entry.state == Enabled)
                entry.button->setEnabled();
            else if (entry.state == Disabled)
                entry.button->setDisabled(false);
            else
                entry.button->setHidden();
        }
    } catch (...) {
    }
}

void RadioButtonContainer::setDisabled(bool hide) {
    GuiComponent::setDisabled(hide);
    if (inner_)
        inner_->setDisabled(hide);
}

RECT RadioButtonContainer::getRect() {
    try {
        if (inner_)
            return inner_->getRect();
    } catch (...) {
    }
    // An all-zero rectangle counts as empty, so unionOfRects would leave it out.
    return RECT{0, 0, 0, 0};
}

std::wstring RadioButtonContainer::findNameByWindow(HWND window) {
    try {
        std::wstring found = GuiComponent::findNameByWindow(window);
        if (!found.empty() || !inner_)
            return found;
        found = inner_->findNameByWindow(window);
        // A button found as "b" in a group named "g" is reported as "g_b"; an empty result gets no
        // prefix, so the caller can still tell that nothing matched.
        return found.empty() ? found : getName() + L"_" + found;
    } catch (...) {
        return std::wstring();
    }
}

void RadioButtonContainer::addMessageAction(MessageMatcher matcher,
                                            const std::shared_ptr<Command>& command) {
    if (inner_)
        inner_->addMessageAction(matcher, command);
}

void RadioButtonContainer::addButton(const std::wstring& name, const GeometryRecord& geometry) {
    try {
        GeometryRecord rect = geometry;
        // The style in the caller's record is replaced. If creating the first button gives null,
        // the list is still empty and the next button starts the group instead.
        rect.style = buttons_.empty() ? kFirstRadioStyle : kRadioStyle;
        auto button = TwoStateButtonComponent::create(name, rect, parentWindow(), coordinator(),
                                                      buttonIds_, metaData());
        if (!button)
            return;
        buttons_.push_back(RadioButtonEntry{button, Hidden});
        if (inner_)
            inner_->addChild(button);
    } catch (const std::bad_alloc&) {
        // Running out of memory reaches the caller; other exceptions are dropped below.
        throw;
    } catch (...) {
    }
}

// A value that matches no button leaves them all unchecked.
void RadioButtonContainer::select(const std::wstring& value) {
    try {
        for (const RadioButtonEntry& entry : buttons_) {
            if (entry.button->getName() == value)
                entry.button->check();
            else
                entry.button->uncheck();
        }
    } catch (...) {
    }
}

std::wstring RadioButtonContainer::getSelected() {
    try {
        for (const RadioButtonEntry& entry : buttons_)
            if (entry.button->isChecked())
                return entry.button->getName();
    } catch (...) {
    }
    return std::wstring();
}

void RadioButtonContainer::setOptionState(const std::wstring& name, int32_t state) {
    for (RadioButtonEntry& entry : buttons_) {
        if (entry.button->getName() != name)
            continue;
        if (state == Enabled)
            entry.button->setEnabled();
        else
            entry.button->setDisabled(false);
        // Recorded only after the button took the state, so an exception from the button leaves
        // the old record in place.
        entry.state = state;
    }
}

void RadioButtonContainer::enableOption(const std::wstring& name) {
    try {
        // While the group is hidden or disabled the request is dropped, not remembered.
        // disableOption has no such check, so its state is recorded and comes back at the next
        // setEnabled.
        if (displayState() == Enabled)
            setOptionState(name, Enabled);
    } catch (...) {
    }
}

void RadioButtonContainer::disableOption(const std::wstring& name) {
    try {
        setOptionState(name, Disabled);
    } catch (...) {
    }
}

void RadioButtonContainer::selectNext() {
    try {
        std::shared_ptr<Coordinator> target = coordinator();
        if (!target)
            return;
        std::vector<std::shared_ptr<TwoStateButtonComponent>> selectable;
        for (const RadioButtonEntry& entry : buttons_)
            if (entry.button->isEnabled())
                selectable.push_back(entry.button);
        // With A, B and C enabled and B checked, A is passed over, B is unchecked and C toggled.
        // With C checked, or none of them, the loop runs to C, the last, and wraps to A.
        for (size_t i = 0; i < selectable.size(); ++i) {
            const bool last = i + 1 == selectable.size();
            if (!last && !selectable[i]->isChecked())
                continue;
            selectable[i]->uncheck();
            selectable[last ? 0 : i + 1]->toggle();
            target->execute();
            return;
        }
    } catch (...) {
    }
}

void RadioButtonContainer::setOptionText(const std::wstring& name, const std::wstring& text) {
    try {
        for (const RadioButtonEntry& entry : buttons_)
            if (entry.button->getName() == name)
                entry.button->setText(text);
    } catch (...) {
    }
}
