// The drawing the controls share: labels with "&" mnemonics, 3-D edges, plain fills and frames,
// scroll bars, and tabbed text extents.
#include <algorithm>

#include "platform/window/Window.h"

namespace platform::window {

namespace {

struct Mnemonic {
    std::wstring text;
    size_t underline = std::wstring::npos;
};

// With prefixes on, a single & is removed and marks the character after it, && gives one &, and a
// lone & at the end stays. "Save &As" becomes "Save As" with underline 5, an index into the
// stripped text. Later marks are still removed but do not move the underline.
Mnemonic parseMnemonic(const std::wstring& text, bool noPrefix) {
    Mnemonic m;
    if (noPrefix) {
        m.text = text;
        return m;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != L'&' && m.underline == std::wstring::npos)
                m.underline = m.text.size();
        }
        m.text.push_back(text[i]);
    }
    return m;
}

}  // namespace

std::wstring withoutMnemonics(const std::wstring& text) {
    return parseMnemonic(text, false).text;
}

SIZE textSize(HDC hdc, const std::wstring& text) {
    SIZE s{0, 0};
    GetTextExtentPoint32W(hdc, text.c_str(), int(text.size()), &s);
    // A zero height, as empty text can give, is replaced by the font height so that an empty line
    // still takes up room.
    if (s.cy == 0)
        s.cy = textHeight(hdc);
    return s;
}

int textHeight(HDC hdc) {
    TEXTMETRICW tm{};
    return GetTextMetricsW(hdc, &tm) ? int(tm.tmHeight) : 13;
}

std::vector<std::wstring> wrapText(HDC hdc, const std::wstring& text, LONG width) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    // The <= lets a final pass run at the very end, so empty text gives one empty line and text
    // ending in a newline gives a last empty one.
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        std::wstring para = text.substr(start, end == std::wstring::npos ? end : end - start);
        if (!para.empty() && para.back() == L'\r')
            para.pop_back();
        std::wstring line;
        size_t pos = 0;
        while (pos < para.size()) {
            size_t space = para.find(L' ', pos);
            std::wstring word = para.substr(pos, space == std::wstring::npos ? space : space - pos);
            std::wstring tried = line.empty() ? word : line + L" " + word;
            // A line breaks only when it already holds something, so a word wider than the limit
            // gets a line of its own and is not split. A width of 0 or less turns wrapping off,
            // leaving just the newlines.
            if (!line.empty() && width > 0 && textSize(hdc, tried).cx > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = tried;
            }
            pos = space == std::wstring::npos ? para.size() : space + 1;
        }
        lines.push_back(line);
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return lines;
}

void drawLabel(HDC hdc, const std::wstring& text, RECT r, int align, bool centreV, bool noPrefix) {
    Mnemonic m = parseMnemonic(text, noPrefix);
    SIZE size = textSize(hdc, m.text);
    LONG x = r.left;
    if (align == 1)
        x = r.left + (r.right - r.left - size.cx) / 2;
    else if (align == 2)
        x = r.right - size.cx;
    LONG y = centreV ? r.top + (r.bottom - r.top - size.cy) / 2 : r.top;
    const int oldMode = SetBkMode(hdc, TRANSPARENT);
    // The saved state limits the clip to this label: text too large for r is cut off at its edges,
    // and RestoreDC with -1 brings back the caller's clip. The background mode is changed outside
    // the pair and put back by hand.
    SaveDC(hdc);
    IntersectClipRect(hdc, r.left, r.top, r.right, r.bottom);
    TextOutW(hdc, x, y, m.text.c_str(), int(m.text.size()));
    if (m.underline != std::wstring::npos) {
        SIZE before = textSize(hdc, m.text.substr(0, m.underline));
        SIZE letter = textSize(hdc, m.text.substr(m.underline, 1));
        TEXTMETRICW tm{};
        GetTextMetricsW(hdc, &tm);
        RECT line{x + before.cx, y + tm.tmAscent + 1, x + before.cx + letter.cx,
                  y + tm.tmAscent + 2};
        fillColor(hdc, line, GetTextColor(hdc));
    }
    RestoreDC(hdc, -1);
    SetBkMode(hdc, oldMode);
}

void fillColor(HDC hdc, const RECT& r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(hdc, &r, b);
    DeleteObject(b);
}

void frameColor(HDC hdc, const RECT& r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FrameRect(hdc, &r, b);
    DeleteObject(b);
}

void drawEdge3d(HDC hdc, RECT r, bool sunken) {
    const COLORREF dark = sysColor(COLOR_BTNSHADOW), light = sysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF topLeft = sunken ? dark : light, bottomRight = sunken ? light : dark;
    fillColor(hdc, RECT{r.left, r.top, r.right, r.top + 1}, topLeft);
    fillColor(hdc, RECT{r.left, r.top, r.left + 1, r.bottom}, topLeft);
    fillColor(hdc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    fillColor(hdc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

namespace {

// The arrow of a scroll bar button: a small filled triangle.
void drawArrow(HDC hdc, RECT r, int direction, bool enabled) {
    const LONG cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const COLORREF c = enabled ? sysColor(COLOR_BTNTEXT) : sysColor(COLOR_GRAYTEXT);
    // Four one-pixel strips of length 1, 3, 5 and 7 make the triangle, the shortest at the tip.
    for (LONG i = 0; i < 4; ++i) {
        RECT line{};
        switch (direction) {
            case 0:  // up
                line = RECT{cx - i, cy - 2 + i, cx + i + 1, cy - 1 + i};
                break;
            case 1:  // down
                line = RECT{cx - i, cy + 1 - i, cx + i + 1, cy + 2 - i};
                break;
            case 2:  // left
                line = RECT{cx - 2 + i, cy - i, cx - 1 + i, cy + i + 1};
                break;
            default:  // right
                line = RECT{cx + 1 - i, cy - i, cx + 2 - i, cy + i + 1};
                break;
        }
        fillColor(hdc, line, c);
    }
}

}  // namespace

void drawScrollBar(HDC hdc, RECT r, bool vertical, const ScrollState& s, bool enabled) {
    fillColor(hdc, r, sysColor(COLOR_SCROLLBAR));
    const LONG length = vertical ? r.bottom - r.top : r.right - r.left;
    // A short bar splits its length between the two buttons, so they never overlap: a length of 20
    // gives two of 10 and no track.
    const LONG button = std::min<LONG>(17, length / 2);
    RECT first = vertical ? RECT{r.left, r.top, r.right, r.top + button}
                          : RECT{r.left, r.top, r.left + button, r.bottom};
    RECT last = vertical ? RECT{r.left, r.bottom - button, r.right, r.bottom}
                         : RECT{r.right - button, r.top, r.right, r.bottom};
    for (const RECT& b : {first, last}) {
        fillColor(hdc, b, sysColor(COLOR_BTNFACE));
        drawEdge3d(hdc, b, false);
    }
    drawArrow(hdc, first, vertical ? 0 : 2, enabled);
    drawArrow(hdc, last, vertical ? 1 : 3, enabled);
    const LONG track = length - 2 * button;
    const int range = s.max - s.min + 1;
    // No thumb is drawn when the page covers the whole range, since there is nowhere to scroll.
    if (!enabled || track < 8 || range <= 0 || (s.page && int(s.page) >= range))
        return;
    // Thumb size is the visible share of the range. With a track of 100, min 0, max 99 and page
    // 25, the thumb is 25 long and span, the furthest position, is 75; position 30 then puts it at
    // 17 + 75 * 30 / 75 = 47. The 64-bit products keep large ranges from overflowing.
    LONG thumb = s.page ? std::max<LONG>(8, LONG(int64_t(track) * s.page / range)) : 17;
    thumb = std::min(thumb, track);
    // At least 1, because it is the divisor below and a range of one with no page would make it 0.
    const int span = std::max(1, range - int(std::max<UINT>(s.page, 1)));
    const int pos = std::clamp((s.tracking ? s.trackPos : s.pos) - s.min, 0, span);
    const LONG at = button + LONG(int64_t(track - thumb) * pos / span);
    RECT t = vertical ? RECT{r.left, r.top + at, r.right, r.top + at + thumb}
                      : RECT{r.left + at, r.top, r.left + at + thumb, r.bottom};
    fillColor(hdc, t, sysColor(COLOR_BTNFACE));
    drawEdge3d(hdc, t, false);
}

}  // namespace platform::window

extern "C" DWORD GetTabbedTextExtentW(HDC hdc, LPCWSTR text, int count, int tabPositions,
                                      const INT* tabStopPositions) {
    if (!text || count < 0)
        return 0;
    TEXTMETRICW tm{};
    GetTextMetricsW(hdc, &tm);
    // Without stops a tab goes to the next multiple of eight average characters; one stop gives
    // the distance between stops; past the last of several a tab counts as one space.
    const LONG every = tabPositions == 1 && tabStopPositions
                           ? tabStopPositions[0]
                           : (tabPositions <= 0 ? 8 * std::max<LONG>(1, tm.tmAveCharWidth) : 0);
    LONG x = 0;
    int nextStop = 0;
    const std::wstring all(text, size_t(count));
    size_t start = 0;
    while (true) {
        size_t tab = all.find(L'\t', start);
        std::wstring run = all.substr(start, tab == std::wstring::npos ? tab : tab - start);
        SIZE s{0, 0};
        GetTextExtentPoint32W(hdc, run.c_str(), int(run.size()), &s);
        x += s.cx;
        if (tab == std::wstring::npos)
            break;
        if (every > 0) {
            // Division drops the remainder, so the tab moves to the next stop even from a position
            // exactly on one: with stops every 48, both 50 and 48 lead to 96.
            x = (x / every + 1) * every;
        } else {
            // Stops at or before x are passed over for good, as x only grows: with stops 40 and
            // 100 and x = 45, the tab leads to 100.
            while (nextStop < tabPositions && tabStopPositions[nextStop] <= x)
                ++nextStop;
            if (nextStop < tabPositions) {
                x = tabStopPositions[nextStop];
            } else {
                SIZE space{0, 0};
                GetTextExtentPoint32W(hdc, L" ", 1, &space);
                x += space.cx;
            }
        }
        start = tab + 1;
    }
    // Width goes in the low word and height in the high word. The width is capped at 65535, as a
    // larger one would wrap round to a small number.
    return DWORD(MAKELONG(WORD(std::min<LONG>(x, 0xFFFF)), WORD(tm.tmHeight)));
}
