/*
 * Lets the Win32 Edit control take any keystroke and cleans the text afterwards. EN_UPDATE comes
 * in through onCommand, and acceptTypedText then reads the window, filters the text, cuts it to
 * the limit, keeps it as the caption, writes it back and runs the coordinator. Writing back raises
 * EN_UPDATE again, so settingText_ marks text written by code rather than typed. hasInvalidInput
 * works apart from this path: it judges whatever the window holds at the time of the call.
 */
#include "driver/ui/mono/gui/dll/controls/EditBoxComponent.h"

#include <algorithm>
#include <cwctype>

#include "common/foundation/StringUtil.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

namespace {

bool isAsciiLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

bool isAsciiDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

bool inClass(int32_t characterClass, wchar_t c) {
    switch (characterClass) {
        case EditBoxComponent::Alphabet:
            return isAsciiLetter(c);
        case EditBoxComponent::Numeric:
            return isAsciiDigit(c);
        case EditBoxComponent::Alphanumeric:
            return isAsciiLetter(c) || isAsciiDigit(c);
        case EditBoxComponent::PrintableAscii:
            return c >= 0x20 && c <= 0x7E;
        case EditBoxComponent::ValidPjl:
            // Tab is the one control character let through; the double quote is refused although
            // it is printable.
            return c != L'"' && (c == L'\t' || !std::iswcntrl(static_cast<wint_t>(c)));
        // None ends here, so without a class only the forbidden list can remove a character.
        default:
            return true;
    }
}

// The match is exact and case-sensitive. An empty or unknown name, such as "Numeric" with a
// capital, gives None and so no class filter.
int32_t classOf(const std::wstring& name) {
    static const struct {
        const wchar_t* name;
        int32_t value;
    } kClasses[] = {{L"alphabet", EditBoxComponent::Alphabet},
                    {L"numeric", EditBoxComponent::Numeric},
                    {L"alphanumeric", EditBoxComponent::Alphanumeric},
                    {L"printableascii", EditBoxComponent::PrintableAscii},
                    {L"validpjl", EditBoxComponent::ValidPjl}};
    for (const auto& c : kClasses)
        if (name == c.name)
            return c.value;
    return EditBoxComponent::None;
}

// The character of a "0x2D" token, or false when the token has no hexadecimal code.
bool hexCharacter(const std::wstring& token, size_t at, wchar_t& c) {
    // At least one character must follow the prefix. The offset lets the same test read "^0x2D"
    // from position 1, behind the caret sign.
    if (token.size() <= at + 2 || token[at] != L'0' ||
        (token[at + 1] != L'x' && token[at + 1] != L'X'))
        return false;
    // std::stoul throws when no digit follows the prefix or the number is too large, and both mean
    // the token has no code. It stops at the first character that is not hexadecimal, so "0x2Dz"
    // still gives 0x2D.
    try {
        size_t used = 0;
        const unsigned long code = std::stoul(token.substr(at + 2), &used, 16);
        if (used == 0)
            return false;
        c = static_cast<wchar_t>(code);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

EditBoxComponent::EditBoxComponent(std::wstring name, const GeometryRecord& geometry, uint16_t id,
                                   HWND parentWindow, std::weak_ptr<Coordinator> coordinator,
                                   std::shared_ptr<ControlIdPool> idPool, MetaDataIF* metaData,
                                   bool password)
    : GuiComponent(std::move(name), geometry, id, parentWindow, std::move(coordinator),
                   std::move(idPool), metaData),
      password_(password) {}

std::shared_ptr<EditBoxComponent> EditBoxComponent::create(
    const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
    std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
    MetaDataIF* metaData, bool password) {
    return guardedCreate([&] {
        // The component keeps the pool as well as the id, because its destructor gives the id
        // back.
        const uint16_t id = idPool ? idPool->allocate() : kNoId;
        return makeSharedChecked(new EditBoxComponent(name, geometry, id, parentWindow, coordinator,
                                                      idPool, metaData, password));
    });
}

// ES_AUTOHSCROLL lets an entry grow past the visible width; without it the control would refuse
// text that does not fit the box.
HWND EditBoxComponent::createWindow() {
    return createChildWindow(L"Edit", L"",
                             WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | ES_AUTOHSCROLL,
                             WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY);
}

void EditBoxComponent::show() {
    try {
        // The base's show would look the caption up and set it as the window text.
        activate();
        // Actions added before the window existed were only recorded, so the window is hooked for
        // them now.
        subclassForActions();
        applyPassword();
    } catch (...) {
    }
}

bool EditBoxComponent::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                     LRESULT& result) {
    applyPassword();
    return GuiComponent::handleMessage(window, message, wParam, lParam, result);
}

void EditBoxComponent::onCommand(uint16_t code) {
    try {
        // EN_UPDATE is sent after the control has changed its text but before it draws it, so
        // refused characters can be taken out before they show.
        if (code == EN_UPDATE)
            acceptTypedText();
        else if (code == EN_MAXTEXT && (style() & ES_MULTILINE))
            MessageBeep(MB_OK);
    } catch (...) {
    }
}

// Example for a numeric box holding "12" when "x" is typed at the end: the window reads "12x" with
// the caret at 3, the filter drops the "x" and moves the caret to 2 with a beep, and setText
// writes "12" and puts the caret back at 2.
void EditBoxComponent::acceptTypedText() {
    std::wstring text = getText();
    filterText(text);
    // Runs after the filter, so refused characters do not use up the limit, and before setCaption,
    // so caption() is still the previously accepted text.
    const int removed = StringUtil::limitAnsiLength(text, caption(), maxLength_);
    setCaption(text);
    // The caret must move before setText, which reads it and restores it around the write. With 2
    // characters cut and the caret at 10, it ends at 8.
    if (removed > 0) {
        setCaret(getCaret() - removed);
        MessageBeep(MB_OK);
    }
    setText(text);
    // The EN_UPDATE raised by setText's own write stops here. When the write came from typing, the
    // outer pass goes on and reports the change once.
    if (settingText_)
        return;
    if (std::shared_ptr<Coordinator> target = coordinator())
        target->execute();
}

void EditBoxComponent::setText(const std::wstring& text) {
    try {
        // Skipping an equal text ends the chain of EN_UPDATE messages that writing back would
        // otherwise continue. Without a window the call goes on, and only the caption takes the
        // text.
        if (getHandle() && getText() == text)
            return;
        // Replacing the window text sends the caret to the start, so its position is saved here
        // and restored after the write.
        const int32_t caret = getCaret();
        settingText_ = true;
        GuiComponent::setText(text);
        settingText_ = false;
        setCaret(caret);
    } catch (...) {
        // Left set, the flag would keep later typing from being reported.
        settingText_ = false;
    }
}

std::wstring EditBoxComponent::getValue() {
    return getText();
}

void EditBoxComponent::setLengthLimits(uint32_t minimum, uint32_t maximum) {
    try {
        minLength_ = minimum;
        maxLength_ = maximum;
        // The control counts characters and applies this limit to typing, while acceptTypedText
        // applies maxLength_ in ANSI bytes whether or not this message was sent.
        if (getHandle())
            SendMessageW(getHandle(), EM_LIMITTEXT, maximum, 0);
    } catch (...) {
    }
}

// "numeric;0x2D,^0x30" accepts the digits 1 to 9 and the hyphen. Each call replaces the class but
// only adds to the two character lists. Tokens of neither form are ignored, and text already in
// the box is not filtered until its next update.
void EditBoxComponent::setCharacterClass(const std::wstring& classes) {
    try {
        const std::vector<std::wstring> parts = StringUtil::split(classes, L";", false);
        characterClass_ = classOf(parts.empty() ? std::wstring() : parts[0]);
        if (parts.size() < 2)
            return;
        for (const std::wstring& token : StringUtil::split(parts[1], L",", false)) {
            wchar_t c = 0;
            if (hexCharacter(token, 0, c))
                allowedCharacters_.insert(c);
            else if (!token.empty() && token[0] == L'^' && hexCharacter(token, 1, c))
                forbiddenCharacters_.insert(c);
        }
    } catch (...) {
    }
}

void EditBoxComponent::setCheckEmpty(bool check) {
    checkEmpty_ = check;
}

int32_t EditBoxComponent::hasInvalidInput() {
    try {
        const std::wstring text = getText();
        // Checked first, so a rejected value counts as invalid even when it is empty or the box is
        // disabled.
        if (std::find(rejectedValues_.begin(), rejectedValues_.end(), text) !=
            rejectedValues_.end())
            return 1;
        if (text.empty() && !checkEmpty_)
            return 0;
        // The length is checked only while the box is enabled and has a window. A required empty
        // text fails through the minimum: 0 is below a minimum of 1, but a minimum of 0 lets it
        // pass.
        return isEnabled() && lengthOutsideLimits(text.size()) ? 1 : 0;
    } catch (...) {
        return 1;
    }
}

void EditBoxComponent::selectAll() {
    try {
        if (getHandle())
            SendMessageW(getHandle(), EM_SETSEL, 0, -1);
    } catch (...) {
    }
}

void EditBoxComponent::setRejectedValues(const std::vector<std::wstring>& values) {
    rejectedValues_ = values;
}

// Reads the live window rather than the caption, so without a window the result is empty.
std::wstring EditBoxComponent::getText() {
    std::wstring text;
    try {
        if (!getHandle())
            return text;
        const int length = GetWindowTextLengthW(getHandle());
        if (length <= 0)
            return text;
        // One extra element holds the terminating null that GetWindowTextW writes.
        std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
        const int read = GetWindowTextW(getHandle(), buffer.data(), length + 1);
        // The length asked for beforehand may be larger than what is copied, so the count actually
        // read decides.
        text.assign(buffer.data(), static_cast<size_t>(std::clamp(read, 0, length)));
    } catch (...) {
    }
    return text;
}

void EditBoxComponent::applyPassword() {
    try {
        if (!password_)
            return;
        // Runs for every message of the dialog: only a change reaches the window.
        HWND window = getHandle();
        // The live window's style is tested as well as the recorded one, since either can lack the
        // bit. Without a window only the recorded style gains it, ready for creation.
        const bool styled =
            window && (GetWindowLongPtrW(window, GWL_STYLE) & static_cast<LONG_PTR>(ES_PASSWORD));
        if (!styled || !(style() & ES_PASSWORD))
            setStyle(ES_PASSWORD, false);
        // Changing the style of an existing edit control does not mask its text; the password
        // character does.
        if (window && SendMessageW(window, EM_GETPASSWORDCHAR, 0, 0) != L'*')
            SendMessageW(window, EM_SETPASSWORDCHAR, L'*', 0);
    } catch (...) {
    }
}

// With a selection this is its start, so saving and restoring the caret through setCaret collapses
// the selection.
int32_t EditBoxComponent::getCaret() {
    try {
        if (!getHandle())
            return 0;
        DWORD start = 0;
        SendMessageW(getHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
        return static_cast<int32_t>(start);
    } catch (...) {
        return 0;
    }
}

void EditBoxComponent::setCaret(int32_t position) {
    try {
        if (getHandle())
            SendMessageW(getHandle(), EM_SETSEL, static_cast<WPARAM>(position),
                         static_cast<LPARAM>(position));
    } catch (...) {
    }
}

void EditBoxComponent::rejectCharacter() {
    setCaret(getCaret() - 1);
    MessageBeep(MB_OK);
}

// The forbidden list wins over both the class and the allowed list; the allowed list can only
// widen the class.
bool EditBoxComponent::keeps(wchar_t c) const {
    if (forbiddenCharacters_.count(c))
        return false;
    return inClass(characterClass_, c) || allowedCharacters_.count(c);
}

bool EditBoxComponent::filterText(std::wstring& text) {
    for (size_t i = 0; i < text.size();) {
        if (keeps(text[i])) {
            ++i;
            continue;
        }
        // The index stays where it is, because the next character has moved into this place. For a
        // numeric box "1ab2" loses "a" and then "b", both at index 1, with a beep and a caret step
        // for each.
        text.erase(i, 1);
        rejectCharacter();
    }
    // True whether or not anything was removed; the outcome is in the text itself.
    return true;
}
