// Stand-in of the maker's renderer plug-in qcirender.dll: paints the outline of the paper that
// "documentsize_x" and "documentsize_y" give (in any unit), turned for "orientation"
// "landscape", centred in the bitmap of the device context.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/maker/qcirender/QciRenderScenario.h"
#include "platform/testing/Machine.h"

namespace {

using namespace maker::qcirender;

// One node of a singly linked list; a null next ends it.
struct RenderItem {
    const wchar_t* name;
    const wchar_t* value;
    const RenderItem* next;
};

// Only its address matters: it is the object pointer handed to the driver, and the value is not
// read.
int objectTag = 0;

void record(const std::wstring& call) {
    const std::wstring log = platform::machineSetting(kCalls);
    platform::setMachineSetting(kCalls, log.empty() ? call : log + L";" + call);
}

// Called only from QCI_PaintImage, which QCIRENDER_WITHOUT_PAINT removes; the attribute keeps that
// build free of an unused-function warning.
[[maybe_unused]] std::map<std::wstring, std::wstring> readItems(const RenderItem* item) {
    std::map<std::wstring, std::wstring> items;
    std::wstring text;
    for (; item; item = item->next) {
        const std::wstring name = item->name ? item->name : L"";
        const std::wstring value = item->value ? item->value : L"";
        // For a repeated name the last value wins in the map, while the recorded text keeps each
        // occurrence in list order.
        items[name] = value;
        text += (text.empty() ? L"" : L";") + name + L"=" + value;
    }
    platform::setMachineSetting(kItems, text);
    return items;
}

// A missing item and a text without leading digits both give 0, which drawPaper takes as no size.
long number(const std::map<std::wstring, std::wstring>& items, const wchar_t* name) {
    const auto found = items.find(name);
    return found == items.end() ? 0 : std::wcstol(found->second.c_str(), nullptr, 10);
}

// The paper's rectangle inside width x height, with a margin of a tenth.
RECT paperRect(long paperX, long paperY, LONG width, LONG height) {
    const double room = 0.8;
    // The smaller ratio makes both sides fit. Only the proportion of the paper counts, hence any
    // unit will do, but both sizes must be above zero. Paper of 2100 x 2970 in a 96 x 96 bitmap:
    // 76.8 / 2970 is the smaller, giving 54 x 76 pixels at left 21, top 10.
    const double scale = std::min(width * room / paperX, height * room / paperY);
    // At least one pixel, so that a very narrow paper does not vanish when the fraction is cut
    // off.
    const LONG w = std::max<LONG>(1, static_cast<LONG>(paperX * scale));
    const LONG h = std::max<LONG>(1, static_cast<LONG>(paperY * scale));
    const LONG left = (width - w) / 2;
    const LONG top = (height - h) / 2;
    return RECT{left, top, left + w, top + h};
}

[[maybe_unused]] bool drawPaper(HDC dc, const std::map<std::wstring, std::wstring>& items) {
    long x = number(items, L"documentsize_x");
    long y = number(items, L"documentsize_y");
    // paperRect divides by both sizes, so a missing or zero one must end here.
    if (x <= 0 || y <= 0)
        return false;
    const auto orientation = items.find(L"orientation");
    if (orientation != items.end() && orientation->second == L"landscape")
        std::swap(x, y);
    BITMAP bitmap{};
    // The size comes from the bitmap selected into the device context; without one there is
    // nothing to centre the paper in.
    HGDIOBJ current = GetCurrentObject(dc, OBJ_BITMAP);
    if (!current || !GetObjectW(current, sizeof bitmap, &bitmap) || bitmap.bmWidth <= 0 ||
        bitmap.bmHeight <= 0)
        return false;
    // Stored only once the paper size and the bitmap have passed, so a paint that fails earlier
    // leaves the previous size in place.
    platform::setMachineSetting(
        kSize, std::to_wstring(bitmap.bmWidth) + L"x" + std::to_wstring(bitmap.bmHeight));
    const RECT r = paperRect(x, y, bitmap.bmWidth, bitmap.bmHeight);
    // At least two pixels: the pictures are painted at twice their size and shrunk.
    HPEN pen = CreatePen(PS_SOLID, std::max<int>(2, bitmap.bmWidth / 24), RGB(0, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0xFF, 0xFF, 0xFF));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    // Draws the outline with the pen, 4 pixels wide on a 96-pixel bitmap, and fills the paper
    // white with the brush.
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    // The old objects go back first: a pen or brush must not be deleted while it is selected, and
    // the caller gets its context back as it was.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    return true;
}

}  // namespace

// Each call returns the same pointer and allocates nothing, so there is nothing for
// QCI_ReleaseObject to free.
QIVS_EXPORT void* QCI_CreateObject() {
    record(L"QCI_CreateObject");
    return &objectTag;
}

#ifndef QCIRENDER_WITHOUT_PAINT
QIVS_EXPORT int32_t QCI_PaintImage(void* object, const RenderItem* first, HDC dc) {
    record(L"QCI_PaintImage");
    // Read before the arguments are checked, so the items are recorded even when the paint is then
    // refused.
    const auto items = readItems(first);
    if (object != &objectTag || !dc || !drawPaper(dc, items))
        return 0;
    // The scenario's answer counts only after a successful drawing; a failed one has already
    // returned 0.
    return static_cast<int32_t>(platform::machineSettingNumber(kAnswer, 1));
}
#endif

QIVS_EXPORT int32_t QCI_ReleaseObject(void* object) {
    // A foreign pointer shows only as the "!" in the log; the result is 1 either way.
    record(object == &objectTag ? L"QCI_ReleaseObject" : L"QCI_ReleaseObject!");
    return 1;
}
