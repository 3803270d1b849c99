// The text watermark: its driver, the text box and its place on the page, the character loop,
// the frame, underline and circle effects, and the two tilings. Geometry is in whole dots of
// the document orientation; records are mapped to the device as they are appended.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/ftgdi.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"
#include "driver/gr/mono/qivs/post/postprocessor/watermark.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

constexpr int32_t kGap = 50;  // between tiled copies and rows

// Cuts toward zero, so 2.7 gives 2 and -2.7 gives -2: an offset keeps its length when its
// direction is reversed.
int32_t T(double v) {
    return static_cast<int32_t>(v);
}

int32_t padOf(const WMKINFO* w, const WMKWORK* work) {
    // The padding on one side of the text: 48 points at 600 dots per inch is 14.4, cut to 14 and
    // halved to 7. The width passes through 16 bits, so it would wrap above 65535.
    const double width = w->WMKFONTPOINT / 2000.0 * work->resolution;
    return static_cast<uint16_t>(T(width)) >> 1;
}

enum class Column { Left, Centre, Right, None };
enum class Row { Top, Middle, Bottom, None };

Column columnOf(BYTE position) {
    switch (position) {
        case WMKPOSITION_LEFTTOP:
        case WMKPOSITION_LEFTBOTTOM:
        // A tiled text starts in the top left corner, and the tiling continues from that first
        // copy. rowOf treats it the same way.
        case WMKPOSITION_TILE:
            return Column::Left;
        case WMKPOSITION_CENTER:
        case WMKPOSITION_CENTERTOP:
        case WMKPOSITION_CENTERBOTTOM:
            return Column::Centre;
        case WMKPOSITION_RIGHTTOP:
        case WMKPOSITION_RIGHTBOTTOM:
            return Column::Right;
        default:
            // An unknown code makes QWMK_GetPosition fail, so cornerX and cornerY can take their
            // last choice to mean right or bottom.
            return Column::None;
    }
}

Row rowOf(BYTE position) {
    switch (position) {
        case WMKPOSITION_LEFTTOP:
        case WMKPOSITION_CENTERTOP:
        case WMKPOSITION_RIGHTTOP:
        case WMKPOSITION_TILE:
            return Row::Top;
        case WMKPOSITION_CENTER:
            return Row::Middle;
        case WMKPOSITION_LEFTBOTTOM:
        case WMKPOSITION_CENTERBOTTOM:
        case WMKPOSITION_RIGHTBOTTOM:
            return Row::Bottom;
        default:
            return Row::None;
    }
}

// The bounding rectangle of the l x m box turned by a, with its components.
void turnBox(int32_t l, int32_t m, int32_t a, WMKBOX* b) {
    // At right angles the components stay zero, so code that handles those angles must use width
    // and height instead.
    b->width1 = b->width2 = b->height1 = b->height2 = 0;
    if (a % 90 == 0) {
        const bool upright = a == 0 || a == 180;
        b->width = upright ? l : m;
        b->height = upright ? m : l;
        return;
    }
    // Absolute values, because these are lengths. The signs of the quadrant reappear in how
    // cornerX and cornerY use the parts.
    const double s = std::abs(QWMK_Sin(a)), k = std::abs(QWMK_Cos(a));
    // Part 1 and part 2 trade sources in these quadrants. For l = 1000 and m = 200, an angle of 45
    // gives width1 141 and width2 707, while 135 gives 707 and 141; the width is 848 in both
    // cases.
    const bool oddQuadrant = (a > 90 && a < 180) || (a > 270);
    b->width1 = oddQuadrant ? T(l * k) : T(m * s);
    b->width2 = oddQuadrant ? T(m * s) : T(l * k);
    b->height1 = oddQuadrant ? T(m * k) : T(l * s);
    b->height2 = oddQuadrant ? T(l * s) : T(m * k);
    // Summed from the cut parts rather than computed afresh, so that the parts add up to the whole
    // exactly.
    b->width = b->width1 + b->width2;
    b->height = b->height1 + b->height2;
}

// Gives the x of the text box's own top-left corner, which turns with the text, while the bounding
// rectangle is what keeps the margin d. Up to 90 degrees that corner is on the rectangle's left
// edge: with PW 5000, W 848 and d 100, Right gives 4052.
int32_t cornerX(Column c, int32_t a, int32_t d, const WMKBOX* b) {
    const int32_t PW = b->pageWidth, W = b->width, c1 = b->width1, c2 = b->width2;
    if (a <= 90)
        return c == Column::Left ? d : c == Column::Centre ? PW / 2 - W / 2 : PW - W - d;
    // Here the text runs leftwards, so its corner lies width1 inside the left edge: 135 degrees
    // with d 100 and width1 707 gives 807.
    if (a <= 179)
        return c == Column::Left ? d + c1 : c == Column::Centre ? W / 2 + PW / 2 - c2 : PW - c2 - d;
    // The corner is now on the right edge of the rectangle, so the full width separates it from
    // the left margin.
    if (a <= 270)
        return c == Column::Left ? d + W : c == Column::Centre ? W / 2 + PW / 2 : PW - d;
    return c == Column::Left ? d + c2 : c == Column::Centre ? PW / 2 + c2 - W / 2 : PW - c1 - d;
}

// The vertical counterpart of cornerX. Its ranges are cut differently, so that 90, 180 and 270
// fall into branches that do not read the components, which are zero there.
int32_t cornerY(Row r, int32_t a, int32_t d, const WMKBOX* b) {
    const int32_t PH = b->pageHeight, H = b->height, c3 = b->height1, c4 = b->height2;
    if (a == 0 || a >= 270)
        return r == Row::Top ? d : r == Row::Middle ? PH / 2 - H / 2 : PH - H - d;
    // The text climbs from its corner by height1, so Top must leave that room: d 100 and height1
    // 707 at 45 degrees gives 807.
    if (a <= 89)
        return r == Row::Top ? d + c3 : r == Row::Middle ? H / 2 + PH / 2 - c4 : PH - c4 - d;
    // The corner is the lowest point of the rectangle in this range.
    if (a <= 180)
        return r == Row::Top ? d + H : r == Row::Middle ? H / 2 + PH / 2 : PH - d;
    return r == Row::Top ? d + c4 : r == Row::Middle ? PH / 2 + c4 - H / 2 : PH - c3 - d;
}

// The centre of the circle of the CIRCLE effect.
POINT circleCentre(BYTE position, int32_t d, int32_t D, const WMKBOX* b) {
    // Must agree with circleCorner, which places the drawn circle from the same margin and the
    // same halved diameter. Otherwise the text would sit off centre in it.
    const int32_t PW = b->pageWidth, PH = b->pageHeight, r = D / 2;
    switch (position) {
        case WMKPOSITION_CENTER:
            return {PW / 2, PH / 2};
        case WMKPOSITION_CENTERTOP:
            return {PW / 2, d + r};
        case WMKPOSITION_RIGHTTOP:
            return {PW - d - r, d + r};
        case WMKPOSITION_LEFTBOTTOM:
            return {d + r, PH - d - r};
        case WMKPOSITION_CENTERBOTTOM:
            return {PW / 2, PH - d - r};
        case WMKPOSITION_RIGHTBOTTOM:
            return {PW - d - r, PH - d - r};
        default:  // LEFTTOP and TILE
            return {d + r, d + r};
    }
}

// The top-left corner of the circle's box at a position, or false for a code without one.
bool circleCorner(BYTE position, int32_t d, int32_t D, int32_t PW, int32_t PH, POINT* out) {
    switch (position) {
        case WMKPOSITION_CENTER:
            *out = {PW / 2 - D / 2, PH / 2 - D / 2};
            return true;
        case WMKPOSITION_LEFTTOP:
            *out = {d, d};
            return true;
        case WMKPOSITION_CENTERTOP:
            *out = {PW / 2 - D / 2, d};
            return true;
        case WMKPOSITION_RIGHTTOP:
            *out = {PW - d - D, d};
            return true;
        case WMKPOSITION_LEFTBOTTOM:
            *out = {d, PH - d - D};
            return true;
        case WMKPOSITION_CENTERBOTTOM:
            *out = {PW / 2 - D / 2, PH - d - D};
            return true;
        case WMKPOSITION_RIGHTBOTTOM:
            *out = {PW - d - D, PH - d - D};
            return true;
        default:
            // TILE ends up here too. Its circles come from QWMK_AddRepeatCircle, which works out
            // its own corners.
            return false;
    }
}

// The text widths: S and the overhangs, into the cell table; false on a zero advance.
bool measureText(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* w, WMKWORK* work, int32_t* S,
                 WMKLAYOUT* layout, int* count) {
    const int n = static_cast<int>(std::wcslen(work->text));
    *S = 0;
    for (int i = 0; i < n; ++i) {
        // The widths are stored as they are measured, and QWMK_AddCharacters later advances by the
        // same cells. The table needs an entry for each character of the text.
        const int32_t v = QWMK_GetCellWidth(ctx, dev, w, work, work->text[i], &work->cells[i]);
        if (v == 0)
            return false;
        *S += v;
    }
    // A negative a on the first character means that its ink starts left of the pen: -6 gives an
    // overhang of 6. The test of n keeps an empty text from reading cell 0 or cell -1.
    layout->left_overhang = n && work->cells[0].a < 0 ? -work->cells[0].a : 0;
    layout->right_overhang = n && work->cells[n - 1].c < 0 ? -work->cells[n - 1].c : 0;
    *count = n;
    return true;
}

// The start of the text when its box corner is at (x, y).
POINT startAt(int32_t a, int32_t p, int32_t lo, int32_t x, int32_t y) {
    // Moves in by the padding plus the overhang along the text, then by the padding across it. At
    // angle 0 with p 7 and lo 6 the pen starts at x + 13, y + 7.
    const POINT along = QWMK_OffsetAlong(a, p + lo, x, y);
    return QWMK_OffsetAcross(a, p, along.x, along.y);
}

// A PolyLine or PolyBezier record being filled: figures in 28.4, box in dots.
class PathRecord {
  public:
    // The caller must have reserved length bytes, since nothing here checks the bounds. Figures
    // and segments have to be added in drawing order because at_ only moves forward; the box has
    // fixed offsets and can be written at any point.
    PathRecord(BYTE* r, BYTE id, BYTE kind, size_t length, uint32_t words) : r_(r) {
        r_[0] = id;
        r_[2] = kind;
        putU32(r_ + 4, static_cast<uint32_t>(length));
        putU32(r_ + 24, words);
    }
    // The segment count must match the number of line and bezier calls that follow it.
    void figure(uint32_t segments, POINT start) {
        putU32(r_ + at_, segments);
        at_ += 4;
        point(start);
    }
    void line(POINT p) {
        putU32(r_ + at_, 0);
        at_ += 4;
        point(p);
    }
    void bezier(POINT a, POINT b, POINT c) {
        putU32(r_ + at_, 1);
        at_ += 4;
        point(a);
        point(b);
        point(c);
    }
    void box(int32_t l, int32_t t, int32_t r, int32_t b) {
        putI32(r_ + 8, l);
        putI32(r_ + 12, t);
        putI32(r_ + 16, r);
        putI32(r_ + 20, b);
    }
    // The smallest box around the points, its right and bottom held to the page up to 180.
    void boxAround(const std::vector<POINT>& pts, int32_t a, const WMKWORK* work) {
        // Reads the first point unconditionally, so the list must not be empty.
        int32_t l = pts[0].x, t = pts[0].y, r = l, b = t;
        for (const POINT& p : pts) {
            l = std::min<int32_t>(l, p.x), t = std::min<int32_t>(t, p.y);
            r = std::max<int32_t>(r, p.x), b = std::max<int32_t>(b, p.y);
        }
        if (a <= 180) {
            r = std::min(r, work->document_width);
            b = std::min(b, work->document_height);
        }
        box(l, t, r, b);
    }

  private:
    void point(POINT p) {
        putI32(r_ + at_, p.x * 16);
        putI32(r_ + at_ + 4, p.y * 16);
        at_ += 8;
    }
    BYTE* r_;
    size_t at_ = 28;
};

// Appends a path record after the line attributes and maps it to the device.
BYTE* beginEffect(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* w, const WMKWORK* work,
                  size_t length) {
    // The line attributes have to precede the path they apply to. If they fail, no path record is
    // requested.
    if (!QWMK_AddLineAttr(ctx, dev, w, work))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), nullptr;
    BYTE* r = QWMK_AllocRecord(ctx, dev, length);
    if (!r)
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
    // The record is returned unfilled. Callers write it first and turn it afterwards, since
    // mapPath changes coordinates already in the record. A null has been reported here, so they
    // just return 0.
    return r;
}

void mapPath(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* r, const WMKWORK* work) {
    if (work->rotation != 0)
        QWMK_RotatePathRecord(ctx, dev, r, work);
}

// Moves t dots in the direction (dx, dy), with y growing downwards: (s, k) goes down across the
// text and (k, -s) goes forward along it.
POINT step(POINT p, int32_t t, double dx, double dy) {
    return {p.x + T(t * dx), p.y + T(t * dy)};
}

// The circle's PolyBezier (152 bytes) with its box corner at (x, y).
void fillCircle(BYTE* r, BYTE kind, int32_t x, int32_t y, int32_t D, const WMKWORK* work,
                bool limit) {
    PathRecord rec(r, 0x11, kind, 152, 31);
    // Control points for quarter arcs: for D = 1000 they lie at 225 and 775 with the middle at
    // 500. Each is 275 from the end of its arc, 0.55 of the radius, the usual factor for
    // approximating a circle with Bezier curves.
    const int32_t h = D * 225 / 1000, v = D * 775 / 1000, c = D / 2;
    // The limit cuts only the box. The curve keeps its full shape even where it leaves the page.
    rec.box(x, y, limit ? std::min(x + D, work->document_width) : x + D,
            limit ? std::min(y + D, work->document_height) : y + D);
    // Starts at the middle of the left side and runs over the top, right and bottom back to the
    // same point, so the figure closes exactly.
    rec.figure(4, {x, y + c});
    rec.bezier({x, y + h}, {x + h, y}, {x + c, y});
    rec.bezier({x + v, y}, {x + D, y + h}, {x + D, y + c});
    rec.bezier({x + D, y + v}, {x + v, y + D}, {x + c, y + D});
    rec.bezier({x + h, y + D}, {x, y + v}, {x, y + c});
}

}  // namespace

POINT QWMK_OffsetAlong(int32_t a, int32_t t, int32_t x, int32_t y) {
    // Along the writing direction, with angles counted counterclockwise. Page y grows downwards,
    // hence the minus: at 90 degrees a move of 100 lowers y by 100.
    return {x + T(t * QWMK_Cos(a)), y - T(t * QWMK_Sin(a))};
}

POINT QWMK_OffsetAcross(int32_t a, int32_t t, int32_t x, int32_t y) {
    // At right angles to the writing direction, towards the foot of the characters: down the page
    // at 0 degrees, to the right at 90.
    return {x + T(t * QWMK_Sin(a)), y + T(t * QWMK_Cos(a))};
}

int QWMK_IsCellOnPage(int32_t height, int32_t advance, int32_t a, int32_t x, int32_t y, int32_t PW,
                      int32_t PH) {
    const double s = QWMK_Sin(a), k = QWMK_Cos(a);
    // The two edges of the turned cell as offsets from (x, y). Adding them singly and together
    // gives its corners.
    const int32_t ax = T(advance * k), ay = -T(advance * s);
    const int32_t hx = T(height * s), hy = T(height * k);
    const int32_t xs[4] = {x, x + ax, x + hx, x + ax + hx};
    const int32_t ys[4] = {y, y + ay, y + hy, y + ay + hy};
    auto passes = [](const int32_t* v, int32_t size) {
        const int32_t lo = *std::min_element(v, v + 4), hi = *std::max_element(v, v + 4);
        // A span counts if either end is on the page or if it covers the page completely; touching
        // the edge is enough. At angle 0 with x = -50, an advance of 80 passes and one of 40 does
        // not. Because x and y are tested separately, a turned cell close to a page corner may
        // pass without touching the page.
        return (lo >= 0 && lo <= size) || (hi >= 0 && hi <= size) || (lo <= 0 && hi >= size);
    };
    return passes(xs, PW) && passes(ys, PH) ? 1 : 0;
}

int QWMK_GetPosition(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* w, WMKWORK* work,
                     WMKLAYOUT* layout, WMKBOX* box) {
    if (!ctx || !dev || !w || !work || !work->dc || !layout || !box)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    int32_t S = 0;
    int count = 0;
    if (!measureText(ctx, dev, w, work, &S, layout, &count))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    FTGDISIZE extent = {};
    if (!FTGDI_GetTextExtentPoint32W(work->dc->font, work->text, count, &extent))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    const int32_t p = padOf(w, work), d = work->margin, a = w->WMKANGLE;
    const int32_t lo = layout->left_overhang;
    // Only the height is taken from the extent. The length is the sum of the cells, so that it
    // matches the pen movement in QWMK_AddCharacters.
    const int32_t m = extent.cy + 2 * p;
    const int32_t F = w->WMKFONTPOINT * work->resolution / 72;
    const int32_t l0 = lo + layout->right_overhang + S;
    // The length gets padding only for a frame, whereas the height above has it for every effect.
    const int32_t l = l0 + (w->WMKEFFECT == WMKEFFECT_RECT ? 2 * p : 0);
    // The extra room grows in whole steps of 50 points: 48 points add nothing, 50 add 100 dots and
    // 120 add 200.
    const int32_t D = std::max(l, m) + (w->WMKFONTPOINT / 50) * 100;
    turnBox(l, m, a, box);
    POINT start;
    if (w->WMKEFFECT == WMKEFFECT_CIRCLE) {
        const POINT c = circleCentre(w->WMKPOSITION, d, D, box);
        // Goes back half the length along the text and half the font size across it, so that the
        // text is centred. At angle 0, l = 1000 and F = 400 put the start 500 left of the centre
        // and 200 above it.
        start = {c.x - T((l / 2) * QWMK_Cos(a)) - T((F / 2) * QWMK_Sin(a)),
                 c.y + T((l / 2) * QWMK_Sin(a)) - T((F / 2) * QWMK_Cos(a))};
        // With a circle the box holds just the shift, as its position is not used for drawing. Its
        // size still matters, because QWMK_AddCharacters takes the cell height from it.
        layout->box_x = w->WMKSHIFTX;
        layout->box_y = w->WMKSHIFTY;
        start = QWMK_OffsetAlong(a, lo, start.x + w->WMKSHIFTX, start.y + w->WMKSHIFTY);
    } else {
        const Column col = columnOf(w->WMKPOSITION);
        const Row row = rowOf(w->WMKPOSITION);
        if (col == Column::None || row == Row::None)
            return POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION), 0;
        layout->box_x = cornerX(col, a, d, box) + w->WMKSHIFTX;
        layout->box_y = cornerY(row, a, d, box) + w->WMKSHIFTY;
        start = startAt(a, p, lo, layout->box_x, layout->box_y);
    }
    layout->start_x = start.x;
    layout->start_y = start.y;
    // Right and bottom describe the box before it is turned. Later code recovers length and height
    // by subtraction, so both sides must be moved together.
    layout->box_right = layout->box_x + l;
    layout->box_bottom = layout->box_y + m;
    layout->diameter = D;
    // QWMK_AddRepeat and addCopy derive the underline in the same way from their own corner, so a
    // change here has to be made there as well.
    layout->underline_x = layout->box_x + p - d;
    layout->underline_y = layout->box_y + p - d;
    // Without the frame's padding, so an underline is only as long as the text with its overhangs.
    layout->text_width = l0;
    layout->font_size = F;
    return 1;
}

int QWMK_AddCharacters(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* w, WMKWORK* work,
                       const WMKLAYOUT* layout, int32_t startX, int32_t startY) {
    // Of the layout only this height is used. The tilings can therefore write many copies from one
    // layout, each with its own start.
    const int32_t a = w->WMKANGLE, m = layout->box_bottom - layout->box_y;
    const int32_t cellHeight = u16At(work->font_record + 12);
    const double k = QWMK_Cos(a), s = QWMK_Sin(a);
    int32_t x = startX, y = startY, sum = 0;
    for (size_t i = 0; work->text[i]; ++i) {
        const WMKCELL& c = work->cells[i];
        const int32_t v = c.a + c.b + c.c;
        // A character that misses the page gets no record, but it still advances the pen, so the
        // later ones keep their places.
        if (QWMK_IsCellOnPage(cellHeight, v, a, x, y, work->document_width,
                              work->document_height)) {
            const int32_t cell[4] = {x, y, x + v, y + m};
            if (!QWMK_AddPutCharBitmapUnCache(ctx, dev, w, work, work->text[i], cell, &c))
                return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
        }
        // At 45 degrees three advances of 101 end at 214 this way, while adding three cut steps of
        // 71 would end at 213.
        sum += v;
        // Always from the start, so that rounding does not add up.
        x = startX + T(k * sum);
        y = startY - T(s * sum);
    }
    return 1;
}

int QWMK_AddRect(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* w, const WMKWORK* work,
                 const WMKLAYOUT* layout) {
    BYTE* r = beginEffect(ctx, dev, w, work, WMK_RECT_SIZE);
    if (!r)
        return 0;
    const int32_t q = padOf(w, work);
    r[0] = 0x10;
    r[2] = 0x20;
    putU32(r + 4, static_cast<uint32_t>(WMK_RECT_SIZE));
    int32_t box[4] = {layout->box_x - q, layout->box_y - q, layout->box_right + q,
                      layout->box_bottom + q};
    // The box is turned before the inner one is derived, so the band is q wide on all sides in the
    // device orientation. This relies on the corners coming back in ascending order.
    QWMK_RotateBox(box, work->document_width, work->document_height, work->rotation);
    // Without a turn and with q = 7, a layout box from 100 to 300 gives an outer box from 93 to
    // 307 and an inner one from 100 to 300.
    const int32_t inner[4] = {box[0] + q, box[1] + q, box[2] - q, box[3] - q};
    for (int i = 0; i < 4; ++i) {
        putI32(r + 8 + 4 * i, box[i]);
        putI32(r + 24 + 4 * i, inner[i]);
    }
    return 1;
}

int QWMK_AddRectLine(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* w, const WMKWORK* work,
                     const WMKLAYOUT* layout, const WMKBOX*) {
    BYTE* r = beginEffect(ctx, dev, w, work, 88);
    if (!r)
        return 0;
    const int32_t a = w->WMKANGLE;
    const double s = QWMK_Sin(a), k = QWMK_Cos(a);
    const int32_t l = layout->box_right - layout->box_x, m = layout->box_bottom - layout->box_y;
    const POINT tl = {layout->box_x, layout->box_y};
    // The corners are found by walking from one to the next with the turned directions, because
    // box_right and box_bottom are right only at angle 0.
    const POINT bl = step(tl, m, s, k);
    const POINT br = step(bl, l, k, -s);
    const POINT tr = step(br, m, -s, -k);
    PathRecord rec(r, 0x12, 0x28, 88, 11);
    rec.boxAround({tl, bl, br, tr}, a, work);
    rec.figure(4, tl);
    rec.line(bl);
    rec.line(br);
    rec.line(tr);
    // Ends on the stored first point instead of a fourth step, so rounding cannot leave a gap in
    // the frame.
    rec.line(tl);
    mapPath(ctx, dev, r, work);
    return 1;
}

int QWMK_AddUnderLine(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* w, const WMKWORK* work,
                      const WMKLAYOUT* layout, const WMKBOX*) {
    BYTE* r = beginEffect(ctx, dev, w, work, 52);
    if (!r)
        return 0;
    const int32_t a = w->WMKANGLE;
    const double s = QWMK_Sin(a), k = QWMK_Cos(a);
    const POINT u = {layout->underline_x, layout->underline_y};
    // The line lies one font size below the reference point, measured across the text. At angle 0,
    // u = (100, 100), a font size of 400 and a width of 1000 give a line from (100, 500) to (1100,
    // 500).
    const POINT u0 = step(u, layout->font_size, s, k);
    const POINT u1 = step(u0, layout->text_width, k, -s);
    const POINT ue = step(u, layout->text_width, k, -s);
    PathRecord rec(r, 0x12, 0x20, 52, 5);
    // The box also takes in the upper points u and ue. The line alone would give a box without
    // height at angle 0.
    rec.boxAround({u, u0, u1, ue}, a, work);
    rec.figure(1, u0);
    rec.line(u1);
    mapPath(ctx, dev, r, work);
    return 1;
}

int QWMK_AddCircle(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* w, const WMKWORK* work,
                   const WMKBOX*, int32_t D) {
    POINT corner;
    // Checked before beginEffect, so a position without a circle leaves no stray attribute record
    // behind.
    if (!circleCorner(w->WMKPOSITION, work->margin, D, work->document_width, work->document_height,
                      &corner))
        return POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION), 0;
    BYTE* r = beginEffect(ctx, dev, w, work, 152);
    if (!r)
        return 0;
    fillCircle(r, 0x28, corner.x + w->WMKSHIFTX, corner.y + w->WMKSHIFTY, D, work, false);
    mapPath(ctx, dev, r, work);
    return 1;
}

int QWMK_AddRepeatCircle(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* w, const WMKWORK* work,
                         int32_t D, int32_t* columns, int32_t* rows) {
    *columns = *rows = 0;
    const int32_t d = work->margin, pitch = D + kGap;
    const int32_t PW = work->document_width, PH = work->document_height;
    // A margin beyond the page leaves both counts at zero, which is a success with nothing to
    // draw.
    if (d >= PH)
        return 1;
    // Appended once for the whole grid, unlike beginEffect, which repeats the attributes before
    // each path.
    if (!QWMK_AddLineAttr(ctx, dev, w, work))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    // Continues while the top edge is on the page, so the last row may be cut off: PH 7000, d 100
    // and D 1000 give tops at 100, 1150 and so on up to 6400, which is seven rows.
    for (int32_t y = d; y < PH; y += pitch) {
        ++*rows;
        for (int32_t x = d; x < PW; x += pitch) {
            // Each row has the same number of columns, so the first row is enough to count them.
            if (*rows == 1)
                ++*columns;
            BYTE* r = QWMK_AllocRecord(ctx, dev, 152);
            if (!r)
                return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
            fillCircle(r, 0x20, x, y, D, work, true);
            mapPath(ctx, dev, r, work);
        }
    }
    return 1;
}

int QWMK_AddRepeatCircleString(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* w, WMKWORK* work,
                               const WMKLAYOUT* layout, int32_t columns, int32_t rows) {
    // The first copy sits in the first circle; the layout's start is already one pitch on.
    const int32_t pitch = layout->diameter + kGap;
    // QWMK_AddRepeat has moved start_x on by one pitch. Taking it off again gives the text
    // position in column 0, which the rows after the first need.
    const int32_t firstX = layout->start_x - pitch;
    for (int32_t row = 0; row < rows; ++row) {
        // The first row skips column 0 because drawText has already written that copy.
        for (int32_t col = row == 0 ? 1 : 0; col < columns; ++col) {
            if (!QWMK_AddCharacters(ctx, dev, w, work, layout, firstX + col * pitch,
                                    layout->start_y + row * pitch))
                return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
        }
    }
    return 1;
}

namespace {

// The running state of the string tiling.
struct TileState {
    int32_t x, y;    // box corner of the next copy
    int32_t baseY;   // the row's base y
    int32_t column;  // column reference
    int32_t row;     // row reference
};

// Gives the value compared with the page width to end a row, which is not always the corner of the
// next copy. Up to 90 degrees the two are the same.
int32_t nextColumn(int32_t a, int32_t x, int32_t nextX, const WMKBOX* b) {
    if (a <= 90)
        return nextX;
    // The next corner lies width1 inside its rectangle, so its left edge is tested instead: for x
    // 807, width1 707 and width2 141 the corner is 1705 and the reference 998.
    if (a <= 179)
        return x + b->width2 + kGap;
    // The corner is on the right edge here, so the width drops out and only the gap remains.
    if (a == 180 || a == 270)
        return x + kGap;
    if (a <= 269)
        return x - b->width1 - kGap;
    return x + b->width1;
}

void nextTileRow(int32_t a, int32_t d, const WMKBOX* b, TileState* t) {
    const int32_t W = b->width, H = b->height, Y = t->y, Yb = t->baseY;
    // Restarts the column test, which the finished row has left at or beyond the page width.
    t->column = d;
    if (a == 0) {
        // Upright copies have their corner on top, so the position and the row reference coincide.
        // baseY is left alone, since QWMK_AddRepeatString does not read it at angle 0.
        t->x = d, t->row = Y + H + kGap, t->y = Y + H + kGap;
        return;
    }
    if (a <= 89) {
        // The reference is the top edge of the next row, not its corner: at 45 degrees, with Yb
        // 807, H 848 and height2 141, the corner moves to 1705 and the top edge is 998.
        t->x = d, t->row = Yb + b->height2 + kGap;
    } else if (a == 90) {
        t->x = d, t->row = Yb + kGap;
    } else if (a <= 179) {
        t->x = d + b->width1, t->row = Yb + kGap;
    } else if (a == 180) {
        t->x = d + W, t->row = Yb + kGap;
    } else if (a <= 269) {
        t->x = d + W, t->row = Y - H - kGap;
    } else if (a == 270) {
        t->x = d + W, t->row = Yb + H + kGap;
    } else {
        t->x = d + b->width2, t->column = d + b->width2, t->row = Y + b->height1 + kGap;
    }
    t->y = (a <= 89 ? Y : Yb) + H + kGap;
    t->baseY = t->y;
}

// One copy with its corner at (x, y), and its frame or underline.
int addCopy(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* w, WMKWORK* work, const WMKLAYOUT* first,
            const WMKBOX* box, int32_t x, int32_t y) {
    const int32_t p = padOf(w, work), d = work->margin, a = w->WMKANGLE;
    WMKLAYOUT copy = *first;
    copy.box_x = x;
    copy.box_y = y;
    // The size is taken from the first layout by subtraction and so does not depend on how far
    // that layout has been moved.
    copy.box_right = x + (first->box_right - first->box_x);
    copy.box_bottom = y + (first->box_bottom - first->box_y);
    copy.underline_x = x + p - d;
    copy.underline_y = y + p - d;
    const POINT start = startAt(a, p, first->left_overhang, x, y);
    if (!QWMK_AddCharacters(ctx, dev, w, work, &copy, start.x, start.y))
        return 0;
    // Copies get the polyline frame at every angle, while addEffect gives an upright first copy a
    // rectangle record.
    if (w->WMKEFFECT == WMKEFFECT_RECT)
        return QWMK_AddRectLine(ctx, dev, w, work, &copy, box);
    if (w->WMKEFFECT == WMKEFFECT_UNDERLINE)
        return QWMK_AddUnderLine(ctx, dev, w, work, &copy, box);
    return 1;
}

}  // namespace

int QWMK_AddRepeatString(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* w, WMKWORK* work,
                         WMKLAYOUT* layout, const WMKBOX* box) {
    const int32_t a = w->WMKANGLE, d = work->margin;
    const int32_t PW = work->document_width, PH = work->document_height;
    const bool fromBase = a >= 90 && a != 180;
    // The first row starts at the second copy, because QWMK_AddRepeat has already moved box_x and
    // column past the one drawText wrote.
    TileState t = {layout->box_x, layout->box_y, layout->box_y, layout->column, layout->box_y};
    // The first row is entered whatever its y is; later ones need their reference on the page. At
    // angle 0 with box_y 100, H 300 and PH 1000, rows start at 100, 450 and 800, and 1150 ends the
    // loop.
    for (bool firstRow = true; firstRow || t.row < PH; firstRow = false) {
        while (t.column < PW) {
            const int32_t y = fromBase ? t.baseY : t.y;
            if (!addCopy(ctx, dev, w, work, layout, box, t.x, y))
                return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
            const int32_t nextX = t.x + box->width + kGap;
            // Needs the corner of the copy just written, so t.x is moved on only afterwards.
            t.column = nextColumn(a, t.x, nextX, box);
            t.x = nextX;
        }
        nextTileRow(a, d, box, &t);
    }
    return 1;
}

int QWMK_AddRepeat(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* w, WMKWORK* work,
                   WMKLAYOUT* layout, const WMKBOX* box) {
    // X keeps the old corner, because the column references below are measured from the first copy
    // after box_x has been overwritten. At angle 0, X 100 and width 1000 give box_x and column
    // 1150.
    const int32_t a = w->WMKANGLE, X = layout->box_x, move = box->width + kGap;
    layout->box_x = X + move;
    layout->box_right += move;
    layout->underline_x = padOf(w, work) + layout->box_x - work->margin;
    if (a <= 90 || a >= 270)
        layout->column = X + box->width + kGap;
    else if (a <= 179)
        layout->column = X + box->width2 + kGap;
    else if (a == 180)
        layout->column = X + kGap;
    else
        layout->column = box->width2 + kGap;
    if (w->WMKEFFECT == WMKEFFECT_CIRCLE) {
        // Circles are spaced by their diameter, not by the width of the text box.
        // QWMK_AddRepeatCircleString takes this step off again.
        layout->start_x += layout->diameter + kGap;
        int32_t columns = 0, rows = 0;
        // The circles must come first, since they supply the counts that the text grid uses.
        return QWMK_AddRepeatCircle(ctx, dev, w, work, layout->diameter, &columns, &rows) &&
               QWMK_AddRepeatCircleString(ctx, dev, w, work, layout, columns, rows);
    }
    if (w->WMKTILEROTATE != WMKTILEROTATE_NONE)
        return 1;
    return QWMK_AddRepeatString(ctx, dev, w, work, layout, box);
}

namespace {

int addEffect(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* w, WMKWORK* work,
              const WMKLAYOUT* layout, const WMKBOX* box) {
    switch (w->WMKEFFECT) {
        case WMKEFFECT_RECT:
            // The rectangle record has no angle, so a turned text needs its frame drawn as lines.
            return w->WMKANGLE != 0 ? QWMK_AddRectLine(ctx, dev, w, work, layout, box)
                                    : QWMK_AddRect(ctx, dev, w, work, layout);
        case WMKEFFECT_UNDERLINE:
            return QWMK_AddUnderLine(ctx, dev, w, work, layout, box);
        case WMKEFFECT_CIRCLE:
            // Skipped when tiling, because QWMK_AddRepeatCircle draws the first circle together
            // with the others.
            return w->WMKPOSITION == WMKPOSITION_TILE
                       ? 1
                       : QWMK_AddCircle(ctx, dev, w, work, box, layout->diameter);
        default:
            return 1;
    }
}

// Everything after the font: place, characters, effect, tiling, closing records.
int drawText(DRIVERCTX* ctx, DEVSTATE* dev, WMKINFO* w, WMKWORK* work, WMKBOX* box) {
    WMKLAYOUT layout = {};
    // The order matters: the position fills the layout that the other calls read, and the first
    // failure skips the rest, including the closing records.
    if (!QWMK_GetPosition(ctx, dev, w, work, &layout, box) ||
        !QWMK_AddCharacters(ctx, dev, w, work, &layout, layout.start_x, layout.start_y) ||
        !addEffect(ctx, dev, w, work, &layout, box))
        return 0;
    if (w->WMKPOSITION == WMKPOSITION_TILE && !QWMK_AddRepeat(ctx, dev, w, work, &layout, box))
        return 0;
    return QWMK_AddCtrlPostCmd(ctx, dev, w, work);
}

}  // namespace

int QWMK_AddStringWaterMarkForFreeType(DRIVERCTX* ctx, DEVSTATE* dev, WMKINFO* w, WMKWORK* work) {
    if (!ctx || !dev || !w || !work)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    // Unlike the background pattern, which may have no text, an empty text is an error here.
    if (w->WMKCHAR[0] == '\0')
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    if (!QWMK_FixWmkData(ctx, dev, w, work))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    WMKBOX box = {};
    box.pageHeight = work->document_height;
    box.pageWidth = work->document_width;
    work->dc = FTGDI_CreateCompatibleDC(nullptr);
    if (!work->dc)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    FTGDIFONT* kept = nullptr;
    // The chain stops at the first failure and then goes on to the release below. kept is set by
    // the font step, so it stays null if the chain ends earlier.
    int ok = QWMK_AddCtrlPreCmd(ctx, dev, w, work) && QWMK_AddDefineFontEx(ctx, dev, w, work) &&
             QWMK_CreateFont(ctx, dev, w, work, &kept) && drawText(ctx, dev, w, work, &box);
    // Must happen while the context exists: selecting the earlier font returns the watermark font,
    // which is then deleted separately from the context.
    if (kept)
        delete FTGDI_SelectObject(work->dc, kept);  // the watermark font
    delete work->dc;
    // The record belongs to the caller and outlives this call, so it must not keep pointers to the
    // deleted context and font.
    work->dc = nullptr;
    work->font = nullptr;
    if (!ok)
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    return ok;
}
