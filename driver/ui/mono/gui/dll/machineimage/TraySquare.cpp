/*
 * Shifts the two stored corners by the drawing position, then outlines four nested rectangles from
 * the outside in, each one pixel further in on every side.
 */
#include "driver/ui/mono/gui/dll/machineimage/TraySquare.h"

#include "driver/ui/mono/gui/dll/machineimage/PictureDrawing.h"

bool TraySquare::draw(HDC dc, POINT at) const {
    RECT edge{at.x + leftTop_.x, at.y + leftTop_.y, at.x + rightBottom_.x, at.y + rightBottom_.y};
    for (COLORREF colour : {colourB, colourA, colourA, colourB}) {
        drawOutline(dc, edge, colour);
        ++edge.left, ++edge.top, --edge.right, --edge.bottom;
    }
    return false;
}
