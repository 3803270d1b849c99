/*
 * Makes one of three looks of the Windows Static control from a kind fixed at creation. create
 * stores kind and caption, createWindow later turns them into window text and style bits, and show
 * wipes the text of the line and the frame. The coordinator passed to the base is empty, so the
 * control has none to run.
 */
#include "driver/ui/mono/gui/dll/controls/StaticComponent.h"

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"

std::shared_ptr<StaticComponent> StaticComponent::create(
    const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
    const std::shared_ptr<ControlIdPool>& idPool, MetaDataIF* metaData, int32_t kind,
    const std::wstring& caption, bool labelText) {
    return guardedCreate([&] {
        const uint16_t id = idPool ? idPool->allocate() : kNoId;
        auto label = makeSharedChecked(
            new StaticComponent(name, geometry, id, parentWindow, {}, idPool, metaData));
        // createWindow and show branch on kind_, so it must be set before the object is handed
        // out.
        label->kind_ = kind;
        label->setCaption(caption);
        label->setLabelText(labelText);
        return label;
    });
}

HWND StaticComponent::createWindow() {
    constexpr uint32_t base = WS_CHILD | WS_VISIBLE | WS_GROUP;
    switch (kind_) {
        // A label with an empty caption shows the control's name instead.
        case Label:
            return createChildWindow(L"Static", caption().empty() ? getName() : caption(), base,
                                     WS_EX_NOPARENTNOTIFY);
        case SunkenLine:
            return createChildWindow(L"Static", L"", base | SS_SUNKEN,
                                     WS_EX_STATICEDGE | WS_EX_NOPARENTNOTIFY);
        case BlackFrame:
            return createChildWindow(L"Static", L"", base | SS_BLACKFRAME, WS_EX_NOPARENTNOTIFY);
        default:
            return nullptr;
    }
}

void StaticComponent::show() {
    try {
        GuiComponent::show();
        if (kind_ != SunkenLine && kind_ != BlackFrame)
            return;
        // Runs after the base show, and clears both the recorded caption and the window's own
        // text, so neither source leaves words in a line or frame.
        setCaption(L"");
        if (getHandle())
            SetWindowTextW(getHandle(), L"");
    } catch (...) {
    }
}

void StaticComponent::setText(const std::wstring& text) {
    GuiComponent::setText(text);
    invalidate(true);
}
