/*
 * Wraps a Windows button that flips its own check state. A user's click arrives in onCommand and a
 * programmed flip in toggle, and both end by running the coordinator, which can then read the new
 * state. check and uncheck change the box without running it.
 */
#include "driver/ui/mono/gui/dll/controls/TwoStateButtonComponent.h"

#include "common/include/LangDB.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

namespace {

// The two bits are tested together, so either is enough: a style of 0x8 gives a radio button, 0x2
// a check box.
constexpr uint32_t kRadioStyleBits = 0x1 | 0x8;

}  // namespace

std::shared_ptr<TwoStateButtonComponent> TwoStateButtonComponent::create(
    const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
    std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
    MetaDataIF* metaData) {
    return guardedCreate([&] {
        const uint16_t id = idPool ? idPool->allocate() : kNoId;
        auto button = makeSharedChecked(new TwoStateButtonComponent(
            name, geometry, id, parentWindow, std::move(coordinator), idPool, metaData));
        button->setLabelText(true);
        return button;
    });
}

// The automatic button styles have already changed the check state when BN_CLICKED arrives, so the
// coordinator sees the new one.
void TwoStateButtonComponent::onCommand(uint16_t code) {
    try {
        std::shared_ptr<Coordinator> target = coordinator();
        if (code != BN_CLICKED || !target)
            return;
        target->execute();
        invalidate(true);
    } catch (...) {
    }
}

HWND TwoStateButtonComponent::createWindow() {
    try {
        // Only the check box gets WS_GROUP. A radio button leaves it out so that it stays in one
        // group with its neighbours, within which Windows unchecks the others on a click.
        const uint32_t type =
            (style() & kRadioStyleBits) ? BS_AUTORADIOBUTTON : WS_GROUP | BS_AUTOCHECKBOX;
        return createChildWindow(L"Button", caption(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | type,
                                 WS_EX_NOPARENTNOTIFY);
    } catch (...) {
        return nullptr;
    }
}

void TwoStateButtonComponent::showAsOption(const std::wstring& group) {
    try {
        // The base show activates, subclasses for message actions and sets a caption; the
        // option's caption replaces that text in the window only.
        const std::wstring caption = this->caption();
        GuiComponent::show();
        setCaption(caption);
        if (!window())
            return;
        LangDB* wordings = metaData() ? metaData()->getLangDB() : nullptr;
        const wchar_t* found =
            wordings ? wordings->getOptionText(group.c_str(), name().c_str(), 2) : nullptr;
        // The button's own name stands in when there is no metadata, no wording table, or the text
        // found is null or empty.
        const std::wstring text = found && *found ? std::wstring(found) : name();
        SetWindowTextW(window(), text.c_str());
    } catch (...) {
    }
}

void TwoStateButtonComponent::setCheck(WPARAM state) {
    try {
        // BM_SETCHECK sends no BN_CLICKED, so onCommand does not run for a change made here.
        SendMessageW(window(), BM_SETCHECK, state, 0);
        invalidate(true);
    } catch (...) {
    }
}

void TwoStateButtonComponent::check() {
    setCheck(BST_CHECKED);
}

void TwoStateButtonComponent::uncheck() {
    setCheck(BST_UNCHECKED);
}

bool TwoStateButtonComponent::isChecked() {
    try {
        // The state is asked of the parent window by control id, so it comes from the control
        // itself and no copy has to be kept in step. A missing control reads as unchecked.
        return IsDlgButtonChecked(parentWindow(), getId()) != 0;
    } catch (...) {
        return false;
    }
}

void TwoStateButtonComponent::toggle() {
    try {
        std::shared_ptr<Coordinator> target = coordinator();
        if (!target || !isEnabled())
            return;
        if (isChecked()) {
            uncheck();
        } else {
            check();
            setFocus();
        }
        // Called explicitly because setting the check raises no click, and last so that the
        // coordinator reads the flipped state.
        target->execute();
    } catch (...) {
    }
}
