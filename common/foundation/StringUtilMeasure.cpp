/*
 * Measures text in the font a window uses and wraps text to a pixel width. measureText holds the
 * window's device context for the length of one call, and wrapText comes back to it through
 * widthOf for nearly each character it adds, so wrapping a long text costs many GDI round trips. A
 * failure to measure shows as a zero size, which wrapText takes as fitting, so only the line
 * breaks already in the text remain then.
 */
#include "common/foundation/StringUtil.h"

#include <algorithm>

#include <windows.h>

namespace {

// The window's device context with its font selected, given back when the object goes.
class WindowText {
  public:
    explicit WindowText(HWND window) : window_(window), hdc_(GetDC(window)) {
        if (hdc_) {
            auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0));
            previous_ = SelectObject(hdc_, font);
        }
    }
    // The old font goes back before the release, since a font still selected in a context cannot
    // be deleted by its owner.
    ~WindowText() {
        if (hdc_) {
            SelectObject(hdc_, previous_);
            ReleaseDC(window_, hdc_);
        }
    }
    // A copy would release the same device context twice.
    WindowText(const WindowText&) = delete;
    WindowText& operator=(const WindowText&) = delete;

    bool ready() const { return hdc_ != nullptr; }
    SIZE extent(const std::wstring& line) const {
        SIZE size{0, 0};
        if (!GetTextExtentPoint32W(hdc_, line.c_str(), static_cast<int>(line.size()), &size))
            return SIZE{0, 0};
        return size;
    }

  private:
    HWND window_;
    HDC hdc_;
    HGDIOBJ previous_ = nullptr;
};

// Inner carriage returns stay: "\ra\r\nb\r" becomes "a\r\nb". Text of nothing else gives an empty
// string.
std::wstring withoutOuterCarriageReturns(const std::wstring& text) {
    const size_t first = text.find_first_not_of(L'\r');
    if (first == std::wstring::npos)
        return std::wstring();
    return text.substr(first, text.find_last_not_of(L'\r') - first + 1);
}

// The clamp keeps a negative width from turning into a huge unsigned one.
uint32_t widthOf(const std::wstring& line, HWND window) {
    return uint32_t(std::max<LONG>(0, StringUtil::measureText(line, window, false).cx));
}

}  // namespace

SIZE StringUtil::measureText(const std::wstring& text, HWND window, bool splitLines) {
    SIZE total{0, 0};
    try {
        WindowText measure(window);
        if (!measure.ready())
            return total;
        const std::vector<std::wstring> lines =
            splitLines ? split(text, L"\n", true) : std::vector<std::wstring>{text};
        for (const std::wstring& line : lines) {
            const SIZE size = measure.extent(line);
            // The widest line sets the width and the heights add up: lines of 40x16 and 60x16 give
            // 60x32. A line without width, such as an empty one, adds no height.
            if (size.cx > 0 && size.cy > 0) {
                total.cx = std::max(total.cx, size.cx);
                total.cy += size.cy;
            }
        }
    } catch (...) {
    }
    return total;
}

// Greedy wrap: with room for four equal characters, "ab cd" grows too wide at "d", breaks at the
// space and gives "ab\ncd". A space is never measured when it is reached, so it causes no break
// itself.
std::wstring StringUtil::wrapText(const std::wstring& text, uint32_t maxWidth, HWND window) {
    std::wstring result;
    try {
        const std::wstring copy = withoutOuterCarriageReturns(text);
        size_t lineStart = 0;
        size_t lastSpace = std::wstring::npos;
        for (size_t i = 0; i < copy.size(); ++i) {
            const wchar_t c = copy[i];
            if (c == L'\n') {
                result.append(copy, lineStart, i - lineStart).push_back(L'\n');
                lineStart = i + 1;
                lastSpace = std::wstring::npos;
            } else if (c == L' ') {
                lastSpace = i;
            } else if (i > lineStart &&
                       widthOf(copy.substr(lineStart, i + 1 - lineStart), window) > maxWidth) {
                // A first character wider than the limit stays: breaking before it would only
                // add an empty line.
                // Break at the last space (dropped), else before this character.
                const size_t end = lastSpace == std::wstring::npos ? i : lastSpace;
                result.append(copy, lineStart, end - lineStart).push_back(L'\n');
                lineStart = lastSpace == std::wstring::npos ? i : lastSpace + 1;
                // A space before the new lineStart must be forgotten, or the next break would
                // compute a negative length.
                lastSpace = std::wstring::npos;
            }
        }
        // Text that ended in a newline leaves no rest, and one closing newline is dropped: "a\n"
        // gives "a".
        if (lineStart < copy.size())
            result.append(copy, lineStart, std::wstring::npos);
        else if (!result.empty())
            result.pop_back();
    } catch (...) {
    }
    return result;
}
