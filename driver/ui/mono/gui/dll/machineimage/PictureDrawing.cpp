/*
 * Draws with pens and brushes that live for one call; the old ones are selected back first, since
 * an object must not be deleted while a device context holds it. If creation fails, nothing is
 * drawn.
 */
#include "driver/ui/mono/gui/dll/machineimage/PictureDrawing.h"

void drawOutline(HDC dc, const RECT& r, COLORREF colour) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    if (pen == nullptr)
        return;
    HGDIOBJ previousPen = SelectObject(dc, pen);
    // PolylineTo starts at the current position and moves it, so the old one is kept here and put
    // back afterwards.
    POINT previous{};
    MoveToEx(dc, r.left, r.top, &previous);
    const POINT corners[] = {
        {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
    PolylineTo(dc, corners, 4);
    MoveToEx(dc, previous.x, previous.y, nullptr);
    SelectObject(dc, previousPen);
    DeleteObject(pen);
}

void drawFilledCircle(HDC dc, const RECT& r, COLORREF fill, COLORREF line) {
    HPEN pen = CreatePen(PS_SOLID, 1, line);
    HBRUSH brush = CreateSolidBrush(fill);
    if (pen != nullptr && brush != nullptr) {
        HGDIOBJ previousPen = SelectObject(dc, pen);
        HGDIOBJ previousBrush = SelectObject(dc, brush);
        Ellipse(dc, r.left, r.top, r.right, r.bottom);
        SelectObject(dc, previousBrush);
        SelectObject(dc, previousPen);
    }
    if (brush != nullptr)
        DeleteObject(brush);
    if (pen != nullptr)
        DeleteObject(pen);
}
