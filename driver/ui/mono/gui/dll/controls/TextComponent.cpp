/*
 * Shows read-only text in an edit control and can fit its scroll bars to that text. setText writes
 * the text, asks neededBars which bars it needs and, if that differs from the bars shown, records
 * a new style, builds a new window through replaceWindow and writes the text again. Commands for
 * Enter and Escape are attached in create as message actions.
 */
#include "driver/ui/mono/gui/dll/controls/TextComponent.h"

#include "common/foundation/StringUtil.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"

namespace {

// Room in pixels that one scroll bar is taken to use, in either direction.
constexpr int32_t kBarWidth = 17;

// Matches the key going down, so a held key matches again with each automatic repeat.
bool isReturnKey(UINT message, WPARAM wParam, LPARAM) {
    return message == WM_KEYDOWN && wParam == VK_RETURN;
}

bool isEscapeKey(UINT message, WPARAM wParam, LPARAM) {
    return message == WM_KEYDOWN && wParam == VK_ESCAPE;
}

}  // namespace

std::shared_ptr<TextComponent> TextComponent::create(
    const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
    const std::shared_ptr<ControlIdPool>& idPool, MetaDataIF* metaData,
    const std::shared_ptr<Command>& enterCommand, const std::shared_ptr<Command>& escapeCommand,
    bool autoScrollBars, const std::wstring& caption) {
    return guardedCreate([&] {
        const uint16_t id = idPool ? idPool->allocate() : kNoId;
        // A border becomes the client edge of the window.
        GeometryRecord borderless = geometry;
        borderless.style &= ~static_cast<int32_t>(WS_BORDER);
        auto text = makeSharedChecked(
            new TextComponent(name, borderless, id, parentWindow, {}, idPool, metaData));
        // Read from the caller's geometry, because the bit is already cleared in borderless.
        text->clientEdge_ = (geometry.style & static_cast<int32_t>(WS_BORDER)) != 0;
        text->autoScrollBars_ = autoScrollBars;
        text->setCaption(caption);
        if (enterCommand)
            text->addMessageAction(&isReturnKey, enterCommand);
        if (escapeCommand)
            text->addMessageAction(&isEscapeKey, escapeCommand);
        return text;
    });
}

HWND TextComponent::createWindow() {
    return createChildWindow(
        L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | ES_READONLY | ES_MULTILINE,
        clientEdge_ ? WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY : WS_EX_NOPARENTNOTIFY);
}

void TextComponent::show() {
    try {
        activate();
        subclassForActions();
    } catch (...) {
    }
}

// A bar is considered only in a direction whose automatic scroll style is set. For a 100 x 50 box
// and a 110 x 40 text with both set, the width calls for a horizontal bar; 40 + 17 = 57 then
// exceeds 50, so a vertical bar is needed too. A text of height 30 gives 47 and needs only the
// horizontal one.
void TextComponent::neededBars(const std::wstring& text, bool& horizontal, bool& vertical) {
    const SIZE extent = StringUtil::measureText(text, getHandle(), true);
    const bool autoH = (style() & ES_AUTOHSCROLL) != 0;
    const bool autoV = (style() & ES_AUTOVSCROLL) != 0;
    horizontal = autoH && width() < extent.cx;
    vertical = autoV && height() < extent.cy;
    // A bar takes room from the other direction.
    if (horizontal) {
        vertical = autoV && height() < extent.cy + kBarWidth;
        if (vertical)
            horizontal = width() < extent.cx + kBarWidth;
    } else if (vertical) {
        // The same in the other direction: a 90 x 60 text in that box needs a vertical bar, and 90
        // + 17 = 107 then exceeds 100.
        horizontal = autoH && width() < extent.cx + kBarWidth;
    }
}

void TextComponent::setText(const std::wstring& text) {
    try {
        GuiComponent::setText(text);
        // Measuring needs a window, so without a handle the bars are left as they are.
        if (!autoScrollBars_ || !(style() & (ES_AUTOVSCROLL | ES_AUTOHSCROLL)) || !getHandle())
            return;
        bool horizontal = false, vertical = false;
        neededBars(text, horizontal, vertical);
        // With the same bars as before the window is kept, and with it the handle.
        if (horizontal == horizontalBarShown_ && vertical == verticalBarShown_)
            return;
        horizontalBarShown_ = horizontal;
        verticalBarShown_ = vertical;
        // Both bar bits are cleared first, so a bar that is no longer needed goes away.
        uint32_t word = style() & ~static_cast<uint32_t>(WS_HSCROLL | WS_VSCROLL);
        if (horizontal)
            word |= WS_HSCROLL;
        if (vertical)
            word |= WS_VSCROLL;
        // The style is recorded before the replacement, which is to be made with the new bits. The
        // new window starts empty, hence the second setText.
        recordStyle(word);
        replaceWindow();
        GuiComponent::setText(text);
    } catch (...) {
    }
}

// A new window in the old one's place in the z-order; the old one goes.
void TextComponent::replaceWindow() {
    // The new window is made first, so a failure leaves the old one in place.
    HWND replacement = createWindow();
    if (!replacement)
        return;
    // A new edit control starts with the system font; it takes the parent's font instead.
    const LRESULT font = SendMessageW(parentWindow(), WM_GETFONT, 0, 0);
    SendMessageW(replacement, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
    // The old window must still exist here, as it marks the place in the z-order; it is swapped
    // out and destroyed only afterwards.
    SetWindowPos(replacement, getHandle(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    HWND old = swapWindow(replacement);
    DestroyWindow(old);
    if (isActive())
        applyState(displayState());
}
