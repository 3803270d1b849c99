/*
 * Builds push buttons and answers their clicks: the button takes the focus, the coordinator runs,
 * and the focus moves on if the button ended up disabled.
 */
#include "driver/ui/mono/gui/dll/controls/PushButtonComponent.h"

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

std::shared_ptr<PushButtonComponent> PushButtonComponent::create(
    const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
    std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
    MetaDataIF* metaData, uint16_t id) {
    return guardedCreate([&] {
        // Without a pool the id stays kNoId.
        if (id == kNoId && idPool)
            id = idPool->allocate();
        auto button = makeSharedChecked(new PushButtonComponent(name, geometry, id, parentWindow,
                                                                coordinator, idPool, metaData));
        button->setLabelText(true);
        return button;
    });
}

void PushButtonComponent::onCommand(uint16_t code) {
    try {
        std::shared_ptr<Coordinator> target = coordinator();
        if (code != BN_CLICKED || !target)
            return;
        // WM_NEXTDLGCTL lets the dialog manager move the focus, so the default-button state
        // follows it, which a bare SetFocus would not do.
        SendMessageW(parentWindow(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(getHandle()), TRUE);
        target->execute();
        // The coordinator's run may have disabled this button; the focus would then stay on a
        // window that takes no keyboard input.
        if (!isEnabled() && parent())
            parent()->focusNext(self());
    } catch (...) {
    }
}

HWND PushButtonComponent::createWindow() {
    return createChildWindow(L"Button", caption(), WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP,
                             WS_EX_NOPARENTNOTIFY);
}
