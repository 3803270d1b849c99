/*
 * Draws the listed tray pictures around the machine and, where a position asks for it, a line from
 * the picture to a round pointer on the machine. The machine's rectangle and the positions share
 * one coordinate system, and origin is added only when something is drawn. The side on which the
 * picture lies decides where the line starts, while the tip may be set to another side by the
 * position's text.
 */
#include "driver/ui/mono/gui/dll/machineimage/InputArrow.h"

#include <cstdlib>

#include "driver/ui/mono/gui/dll/machineimage/PictureDrawing.h"
#include "driver/ui/mono/gui/dll/machineimage/TrayPicturePart.h"

namespace {

int32_t truncated(double value) {
    return static_cast<int32_t>(value);
}

}  // namespace

std::shared_ptr<InputArrow> InputArrow::create(std::vector<InputArrowPosition> positions,
                                               TrayPictures pictures, POINT leftTop,
                                               POINT rightBottom) {
    return std::make_shared<InputArrow>(std::move(positions), std::move(pictures), leftTop,
                                        rightBottom);
}

InputArrow::InputArrow(std::vector<InputArrowPosition> positions, TrayPictures pictures,
                       POINT leftTop, POINT rightBottom)
    : positions_(std::move(positions)),
      pictures_(std::move(pictures)),
      leftTop_(leftTop),
      rightBottom_(rightBottom) {}

bool InputArrow::draw(HDC dc, POINT origin, const std::vector<std::wstring>& names) {
    auto cursor = positions_.begin();
    for (const auto& picture : pictures_) {
        if (cursor == positions_.end())
            break;
        // A picture that is not listed uses up no position. If the second of three pictures is not
        // listed, the third takes the second position. Pictures left over once the positions run
        // out are not drawn.
        if (!picture || !picture->isListed(names))
            continue;
        drawPicture(dc, *picture, POINT{cursor->x, cursor->y}, origin, cursor->pointer,
                    cursor->tipSide, names);
        ++cursor;
    }
    return true;
}

// The text "unknown" leaves the choice to the geometry. Any other unlisted text gives none, which
// tipPoint handles like right.
int InputArrow::tipSideOf(const std::wstring& text, int geometric) const {
    if (text == L"unknown")
        return geometric;
    if (text == L"left")
        return left;
    if (text == L"right")
        return right;
    if (text == L"up")
        return top;
    if (text == L"down")
        return bottom;
    return none;
}

void InputArrow::drawPicture(HDC dc, TrayPicturePart& picture, POINT at, POINT origin, bool pointer,
                             const std::wstring& tipSide, const std::vector<std::wstring>& names) {
    const SIZE size = picture.getSize();
    // Adding 0.5 before the cut rounds to the nearest pixel: a width of 41 at x 10 gives 20.5 + 10
    // + 0.5 = 31.
    const POINT centre{truncated(size.cx * 0.5 + at.x + 0.5),
                       truncated(size.cy * 0.5 + at.y + 0.5)};
    int side = none;
    POINT tip{};
    if (pointer) {
        side = sideOf(centre, leftTop_, rightBottom_);
        tip = tipPoint(leftTop_, rightBottom_, tipSideOf(tipSide, side));
        snap(centre, tip);
        // The order builds the layers: the wide outline goes under the picture, the circle over
        // its end, and the narrow fill comes last, leaving one pixel of outline on either side of
        // the line.
        drawLine(dc, centre, tip, origin, outlineColour, 4, size, side);
    }
    drawTrayPicture(dc, picture, at, origin, names);
    if (pointer) {
        drawPointer(dc, tip, origin);
        drawLine(dc, centre, tip, origin, fillColour, 2, size, side);
    }
}

// The two diagonals, extended beyond the rectangle, split the plane into four sectors, with y
// growing downwards. For the rectangle (0, 0) to (100, 100), the point (120, 50) is above the
// falling diagonal and below the rising one, so it lies on the right. A point exactly on a
// diagonal counts as not below it.
int InputArrow::sideOf(POINT p, POINT lt, POINT rb) const {
    const bool belowFirst = lineSide(lt, rb, p) == 1;
    const bool belowSecond = lineSide(POINT{lt.x, rb.y}, POINT{rb.x, lt.y}, p) == 1;
    if (belowSecond && belowFirst)
        return bottom;
    if (belowSecond)
        return right;
    if (belowFirst)
        return left;
    return top;
}

// Answers 1 for below the line, 2 for above, 0 for on it, and 3 for a vertical line, whose slope
// would divide by zero.
int InputArrow::lineSide(POINT a, POINT b, POINT p) const {
    if (b.x == a.x)
        return 3;
    const double dy = double(p.y) - a.y;
    const double e = (double(p.x) - a.x) * ((double(b.y) - a.y) / (double(b.x) - a.x));
    if (dy > e)
        return 1;
    if (dy < e)
        return 2;
    return 0;
}

void InputArrow::drawPointer(HDC dc, POINT tip, POINT origin) {
    const int32_t half = pointerDiameter / 2;
    const RECT box{origin.x + tip.x - half, origin.y + tip.y - half, origin.x + tip.x + half,
                   origin.y + tip.y + half};
    drawFilledCircle(dc, box, fillColour, outlineColour);
}

void InputArrow::drawLine(HDC dc, POINT centre, POINT tip, POINT origin, COLORREF colour, int width,
                          SIZE size, int side) {
    if (dc == nullptr || side == none)
        return;
    const POINT start = startPoint(centre, size, side);
    HPEN pen = CreatePen(PS_SOLID, width, colour);
    if (pen == nullptr)
        return;
    HGDIOBJ previousPen = SelectObject(dc, pen);
    POINT previous{};
    MoveToEx(dc, origin.x + start.x, origin.y + start.y, &previous);
    LineTo(dc, origin.x + tip.x, origin.y + tip.y);
    // The caller's current position and pen are both put back; the pen must be out of the device
    // context before it is deleted.
    MoveToEx(dc, previous.x, previous.y, nullptr);
    SelectObject(dc, previousPen);
    DeleteObject(pen);
}

bool InputArrow::drawTrayPicture(HDC dc, TrayPicturePart& picture, POINT at, POINT origin,
                                 const std::vector<std::wstring>& names) {
    return picture.drawIfListed(dc, POINT{at.x + origin.x, at.y + origin.y}, names, 0);
}

// Evens out a one-pixel difference that would put a step in an otherwise straight line. The tip
// moves, not the centre, so the circle drawn at the tip moves too.
void InputArrow::snap(POINT centre, POINT& tip) const {
    if (std::abs(centre.x - tip.x) <= 1)
        tip.x = centre.x;
    if (std::abs(centre.y - tip.y) <= 1)
        tip.y = centre.y;
}

// The tip lies a third of the way into the rectangle from its side, centred along the other axis.
// For (0, 0) to (90, 60), top gives (45, 20) and bottom (45, 40).
POINT InputArrow::tipPoint(POINT lt, POINT rb, int side) const {
    if (side == top || side == bottom) {
        const int32_t x = lt.x + truncated((rb.x - lt.x) * 0.5 + 0.5);
        const int32_t d = truncated((rb.y - lt.y) / 3.0 + 0.5);
        return POINT{x, side == top ? lt.y + d : rb.y - d};
    }
    const int32_t y = lt.y + truncated((rb.y - lt.y) * 0.5 + 0.5);
    const int32_t d = truncated((rb.x - lt.x) / 3.0 + 0.5);
    return POINT{side == left ? lt.x + d : rb.x - d, y};
}

// Starts at the picture's edge facing the machine, about 3 pixels inside it so that no gap shows.
// A picture above the machine with a height of 40 starts 17 pixels below its centre.
POINT InputArrow::startPoint(POINT centre, SIZE size, int side) const {
    if (side == top || side == bottom) {
        const int32_t d = truncated(size.cy * 0.5 - 3 + 0.5);
        return POINT{centre.x, side == top ? centre.y + d : centre.y - d};
    }
    const int32_t d = truncated(size.cx * 0.5 - 3 + 0.5);
    return POINT{side == left ? centre.x + d : centre.x - d, centre.y};
}
