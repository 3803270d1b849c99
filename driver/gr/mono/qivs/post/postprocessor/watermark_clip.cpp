// The text clip of a background text pattern: the watermark text's outlines, placed once or
// tiled over the page in one path, written as one PolyBezier record.
#include <cmath>
#include <cstring>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/copyguardpattern.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/ftgdi.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"
#include "driver/gr/mono/qivs/post/postprocessor/watermark.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

// The values are those of the GDI path types PT_MOVETO, PT_LINETO and PT_BEZIERTO. The lowest bit
// is the separate close-figure flag and is masked off before comparing.
constexpr BYTE kPointMove = 6;
constexpr BYTE kPointLine = 2;
constexpr BYTE kPointCurve = 4;
// In this mode the rows alternate between the normal and the second font, starting with the normal
// one.
constexpr BYTE kTileRotateEven = 3;

// Drops the fraction and then the sign: -7.9 gives 7. Steps are therefore plain distances, and the
// direction lies in the plus or minus of the layout rules.
int32_t truncAbs(double v) {
    return static_cast<int32_t>(std::fabs(std::trunc(v)));
}

// [lo, hi] meets [0, extent]: it holds 0, holds the extent, or lies inside.
bool meets(int32_t lo, int32_t hi, int32_t extent) {
    // Touching an edge counts. With an extent of 100, [-5, 3] and [90, 120] pass by holding an
    // edge, [20, 30] by lying inside, and [120, 150] fails.
    return (lo <= 0 && hi >= 0) || (lo <= extent && hi >= extent) || (lo >= 0 && hi <= extent);
}

struct Span {
    int32_t lo, hi;
};
struct TestBox {
    Span x, y;
};

// One quadrant's tiling rules, as functions of the origin or of the row's start.
struct LayoutRules {
    // The value in the constant tables is a placeholder; runLayout puts the real origin of the
    // first row here.
    POINT first;
    // The box functions give the area a copy covers when its origin is x, y. They are used to test
    // against the page, not to place the text. The exact argument is true at the first angle of
    // the quadrant, where the text is parallel to a page edge.
    TestBox (*normalBox)(const WMKBOX&, int32_t x, int32_t y, bool exact);
    TestBox (*rotatedBox)(const WMKBOX&, int32_t x, int32_t y, bool exact);
    void (*advance)(const WMKBOX&, const JIMSTEP&, bool exact, int32_t* x, int32_t* y);
    // Asked after a copy has been handled, with x still at that copy: may another one follow in
    // this row?
    bool (*continues)(const WMKBOX&, const JIMSTEP&, bool exact, bool rotated, int32_t x);
    // The next row's origin from the row start y: plain, after a normal and a rotated row.
    POINT (*nextPlain)(const WMKBOX&, const JIMSTEP&, bool exact, int32_t rowY);
    POINT (*afterNormal)(const WMKBOX&, const JIMSTEP&, bool exact, int32_t rowY);
    POINT (*afterRotated)(const WMKBOX&, const JIMSTEP&, bool exact, int32_t rowY);
};

// Called while a path is open on the device context, so that the outlines of all copies gather in
// that one path.
int outputText(WMKWORK* work, int32_t x, int32_t y) {
    const int n = static_cast<int>(std::wcslen(work->text));
    if (!FTGDI_TextOutW(work->dc, x, y, work->text, n))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    return 1;
}

// The second font is needed only for alternating rows; it is an error for it to be missing when a
// rotated row comes up.
int selectRowFont(WMKWORK* work, bool rotated) {
    FTGDIFONT* font = rotated ? work->second_font : work->font;
    if (!work->dc || !font || !FTGDI_SelectObject(work->dc, font))
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    return 1;
}

// Rows of copies until a row puts none on the page.
int tile(const WMKINFO* w, WMKWORK* work, const WMKBOX& b, const JIMSTEP& s, bool exact,
         const LayoutRules& rules) {
    // A rotation mode other than these two places nothing and is not an error here;
    // QJIM_CreateStringClip tests for an empty path afterwards.
    if (w->WMKTILEROTATE != WMKTILEROTATE_NONE && w->WMKTILEROTATE != kTileRotateEven)
        return 1;
    const bool even = w->WMKTILEROTATE == kTileRotateEven;
    POINT origin = rules.first;
    // Without alternation rotated stays false for good. With it, the flag flips after each row,
    // and the font is selected again at the start of the row.
    for (bool rotated = false;; rotated = even && !rotated) {
        if (even && !selectRowFont(work, rotated))
            return 0;
        // Kept apart from y because advance changes y along a slanted row, while the next row has
        // to be measured from where this one began.
        const int32_t rowY = origin.y;
        int32_t x = origin.x, y = origin.y;
        bool placed = false;
        for (;;) {
            const TestBox t =
                rotated ? rules.rotatedBox(b, x, y, exact) : rules.normalBox(b, x, y, exact);
            // A copy wholly off the page is skipped but the row goes on, since a slanted row can
            // begin outside the page and enter it later.
            if (meets(t.x.lo, t.x.hi, b.pageWidth) && meets(t.y.lo, t.y.hi, b.pageHeight)) {
                if (!outputText(work, x, y))
                    return 0;
                placed = true;
            }
            if (!rules.continues(b, s, exact, rotated, x))
                break;
            const int32_t px = x, py = y;
            rules.advance(b, s, exact, &x, &y);
            if (x == px && y == py)
                break;  // a zero step would place the same copy forever
        }
        if (!placed)
            return 1;
        // The step to the next row depends on the kind of row just done, because a normal and a
        // rotated copy lie on different sides of their origin.
        const POINT next = !even     ? rules.nextPlain(b, s, exact, rowY)
                           : rotated ? rules.afterRotated(b, s, exact, rowY)
                                     : rules.afterNormal(b, s, exact, rowY);
        if (next.y == rowY && next.x == origin.x && !even)
            return 1;  // rows that do not move would repeat forever
        origin = next;
    }
}

using B = const WMKBOX&;
using S = const JIMSTEP&;

// Rows for 0 to 89 degrees run from left to right. A normal copy reaches right and down from its
// origin, a rotated one left and up.
const LayoutRules kRules0 = {
    {0, 0},
    [](B b, int32_t x, int32_t y, bool e) {
        return TestBox{{x, x + b.width}, {y - b.height1, e ? y + b.height : y + b.height2}};
    },
    [](B b, int32_t x, int32_t y, bool e) {
        return TestBox{{x - b.width, x}, {e ? y - b.height : y - b.height2, y + b.height1}};
    },
    [](B b, S s, bool e, int32_t* x, int32_t* y) {
        // At angle 0 the row is level and y stays. On a slant each copy also moves up, by pitchY
        // plus height1, so that it follows the line of the text.
        if (e) {
            *x += b.width + s.pitchX;
        } else {
            *x += b.width2 + s.pitchX;
            *y -= s.pitchY + b.height1;
        }
    },
    [](B b, S s, bool, bool r, int32_t x) {
        // The right edge of a normal copy is x + width, that of a rotated one x itself. With a
        // width of 200, a pitch of 20 and a page of 1000, copies at angle 0 start at 0, 220, 440,
        // 660 and 880; after 880 the sum is 1100 and the row ends.
        return (r ? x : x + b.width) + s.pitchX <= b.pageWidth;
    },
    [](B, S s, bool, int32_t y) {
        return POINT{0, y + s.rowStep};
    },
    [](B b, S s, bool e, int32_t y) {
        // A rotated copy reaches left from its origin, so its row starts one width in to begin at
        // the page edge. The extra height makes up for its reaching upward.
        return POINT{b.width, e ? y + s.rowStep + b.height : y + s.rowStep + b.height2 - b.height1};
    },
    [](B b, S s, bool e, int32_t y) {
        // Takes back the height added before the rotated row, so a pair of rows moves down by
        // exactly 2 * rowStep, as two plain rows do.
        return POINT{0, e ? y + s.rowStep - b.height : y + s.rowStep + b.height1 - b.height2};
    },
};

// Rows for 90 to 179 degrees start at the right side of the page and run left, so x falls and the
// row ends at the left edge.
const LayoutRules kRules90 = {
    {0, 0},
    [](B b, int32_t x, int32_t y, bool e) {
        return TestBox{{x - b.width1, e ? x + b.width : x + b.width2}, {y - b.height, y}};
    },
    [](B b, int32_t x, int32_t y, bool e) {
        return TestBox{{x - b.width2, x + b.width1}, {e ? y - b.height : y, y + b.height}};
    },
    [](B b, S s, bool e, int32_t* x, int32_t* y) {
        // At exactly 90 degrees the copies stand side by side, columnStep apart, and y stays. On a
        // slant they also climb.
        if (e) {
            *x -= s.columnStep;
        } else {
            *x -= s.pitchX + b.width1;
            *y -= s.pitchY + b.height2;
        }
    },
    [](B b, S s, bool e, bool r, int32_t x) {
        // Looks at the right edge of the current copy less the pitch: once that falls below 0, no
        // further copy is tried.
        return (r ? x + b.width1 : x + (e ? b.width : b.width2)) - s.pitchX >= 0;
    },
    [](B b, S s, bool e, int32_t y) {
        // At 90 degrees the distance down is the height of the copy plus the pitch. The rowStep is
        // left out there because its divisor, the cosine, vanishes.
        return POINT{b.pageWidth - b.width2, e ? y + b.height + s.pitchY : y + s.rowStep};
    },
    [](B b, S s, bool e, int32_t y) {
        // Together with the step after a rotated row this adds up to two plain steps: at 90
        // degrees pitchY and then 2 * height + pitchY, on a slant rowStep - height and then
        // rowStep + height.
        return e ? POINT{b.pageWidth - b.width2 + b.width, y + s.pitchY}
                 : POINT{b.pageWidth - b.width1, y + s.rowStep - b.height};
    },
    [](B b, S s, bool e, int32_t y) {
        return POINT{b.pageWidth - b.width2,
                     e ? y + 2 * b.height + s.pitchY : y + b.height + s.rowStep};
    },
};

// Rows for 180 to 269 degrees again run from left to right, but here the normal copy reaches left
// from its origin, so the roles of the two row starts are swapped against kRules0: normal rows
// start at width, rotated ones at 0.
const LayoutRules kRules180 = {
    {0, 0},
    [](B b, int32_t x, int32_t y, bool e) {
        return TestBox{{x - b.width, x}, {e ? y - b.height : y - b.height2, y + b.height1}};
    },
    [](B b, int32_t x, int32_t y, bool e) {
        return TestBox{{x - b.width, x + b.width},
                       {e ? y - b.height : y - b.height1, y + b.height2}};
    },
    [](B b, S s, bool e, int32_t* x, int32_t* y) {
        // The same step as in kRules0: turning the text by half a circle leaves the spacing and
        // the slope of the row unchanged.
        if (e) {
            *x += s.pitchX + b.width;
        } else {
            *x += s.pitchX + b.width2;
            *y -= s.pitchY + b.height1;
        }
    },
    [](B b, S s, bool, bool, int32_t x) { return x - b.width + s.pitchX <= b.pageWidth; },
    [](B b, S s, bool, int32_t y) {
        return POINT{b.width, y + s.rowStep};
    },
    [](B b, S s, bool e, int32_t y) {
        // The corrections are those of kRules0 in reverse order, minus first and plus second, and
        // again cancel over a pair of rows.
        return POINT{0, e ? y + s.rowStep - b.height : y + s.rowStep + b.height1 - b.height2};
    },
    [](B b, S s, bool e, int32_t y) {
        return POINT{b.width, e ? y + s.rowStep + b.height : y + s.rowStep + b.height2 - b.height1};
    },
};

// The start of a normal row at the right side. On a slant a copy reaches width1 to the right of
// its origin, so the origin is moved in by that much to end at the page edge.
int32_t x0of270(B b, bool exact) {
    return exact ? b.pageWidth : b.pageWidth - b.width1;
}

// Rows for 270 to 359 degrees run from right to left as in kRules90, but a normal copy hangs down
// from its origin instead of standing on it.
const LayoutRules kRules270 = {
    {0, 0},
    [](B b, int32_t x, int32_t y, bool e) {
        return TestBox{{e ? x - b.width : x - b.width2, x + b.width1}, {y, y + b.height}};
    },
    [](B b, int32_t x, int32_t y, bool e) {
        return TestBox{{x - b.width1, e ? x + b.width : x + b.width2}, {y - b.height, y}};
    },
    [](B b, S s, bool e, int32_t* x, int32_t* y) {
        if (e) {
            *x -= s.columnStep;
        } else {
            *x -= s.pitchX + b.width1;
            *y -= s.pitchY + b.height2;
        }
    },
    [](B b, S s, bool e, bool r, int32_t x) {
        return (r ? x + (e ? b.width : b.width2) : x + b.width1) - s.pitchX >= 0;
    },
    [](B b, S s, bool e, int32_t y) {
        return POINT{x0of270(b, e), e ? y + s.pitchY + b.height : y + s.rowStep};
    },
    [](B b, S s, bool e, int32_t y) {
        // A rotated copy stands on its origin, so the origin is put one height lower than for a
        // plain row. The step after the rotated row leaves that height out again.
        return e ? POINT{x0of270(b, e) - b.width, y + 2 * b.height + s.pitchY}
                 : POINT{x0of270(b, e) + b.width1 - b.width2, y + b.height + s.rowStep};
    },
    [](B b, S s, bool e, int32_t y) {
        return POINT{x0of270(b, e), e ? y + s.pitchY : y + s.rowStep - b.height};
    },
};

int runLayout(const WMKINFO* w, WMKWORK* work, const WMKBOX* box, const JIMSTEP* step,
              const LayoutRules& base, POINT first, bool exact) {
    if (!w || !work || !box || !step)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    // The base tables are shared constants, so the first origin is set in a local copy.
    LayoutRules rules = base;
    rules.first = first;
    return tile(w, work, *box, *step, exact, rules);
}

// ---- PolyBezier record ----

struct FigureCount {
    // The counts per figure fix the size of the record before anything is written.
    DWORD lines = 0, curves = 0;
};

// Lines and curves per figure; false for a segment before any start or a cut curve.
bool countFigures(const BYTE* types, int count, std::vector<FigureCount>* figures) {
    for (int i = 0; i < count; ++i) {
        // Clears the close-figure bit, so 3 counts as a line and 5 as a curve. The closing itself
        // is not passed on to the record.
        const BYTE t = types[i] & ~BYTE(1);
        if (t == kPointMove) {
            figures->emplace_back();
            continue;
        }
        if (figures->empty())
            return false;
        if (t == kPointLine) {
            ++figures->back().lines;
        } else if (t == kPointCurve) {
            // A curve takes three points, at i, i + 1 and i + 2. With a move at 0 and a curve at
            // 1, a count of 4 is just enough and 3 is refused.
            if (i + 2 >= count)
                return false;
            ++figures->back().curves;
            i += 2;
        } else {
            // This refusal is what lets writeFigures treat whatever is neither move nor line as a
            // curve without checking again.
            return false;
        }
    }
    return true;
}

struct BoundingBox {
    // Starts inside out, so the first point added sets all four sides.
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    void add(const POINT& p) {
        left = std::min<int32_t>(left, p.x);
        top = std::min<int32_t>(top, p.y);
        right = std::max<int32_t>(right, p.x);
        bottom = std::max<int32_t>(bottom, p.y);
    }
};

BYTE* putPoint(BYTE* at, const POINT& p) {
    // Coordinates are written in sixteenths: 25 becomes 400. Returns the place behind the 8 bytes
    // written, so that calls can be chained.
    putI32(at, static_cast<int32_t>(p.x * 16));
    putI32(at + 4, static_cast<int32_t>(p.y * 16));
    return at + 8;
}

// Writes the figures after the head; answers the bounding box.
BoundingBox writeFigures(BYTE* out, const POINT* points, const BYTE* types, int count) {
    // Relies on countFigures having accepted the same arrays: the first point is a move, curves
    // are complete, and the buffer has the size counted from them.
    BoundingBox bbox;
    BYTE* head = nullptr;
    DWORD segments = 0;
    for (int i = 0; i < count; ++i) {
        const BYTE t = types[i] & ~BYTE(1);
        if (t == kPointMove) {
            // The number of segments stands ahead of them but is known only at the end of the
            // figure. The head remembers that place, and the count is filled in when the next
            // figure starts or after the loop.
            if (head)
                putU32(head, segments);
            head = out;
            segments = 0;
            out = putPoint(out + 4, points[i]);
            bbox.add(points[i]);
        } else if (t == kPointLine) {
            // Each segment begins with a tag of 4 bytes, 0 for a line with one point and 1 for a
            // curve with three.
            putU32(out, 0);
            out = putPoint(out + 4, points[i]);
            bbox.add(points[i]);
            ++segments;
        } else {
            putU32(out, 1);
            out = putPoint(putPoint(putPoint(out + 4, points[i]), points[i + 1]), points[i + 2]);
            bbox.add(points[i]);
            ++segments;
            i += 2;
        }
    }
    if (head)
        putU32(head, segments);
    return bbox;
}

}  // namespace

// Counts first, allocates once, then writes. Answers null on an empty or malformed path or when
// memory runs out. The record comes from the given heap, and the caller has to free it there.
BYTE* QJIM_PathToClipRecord(HANDLE heap, const POINT* points, const BYTE* types, int count) {
    std::vector<FigureCount> figures;
    if (count <= 0 || !countFigures(types, count, &figures) || figures.empty())
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), nullptr;
    size_t size = JIM_CLIP_HEAD;
    DWORD words = figures.size() > 1 ? 1 : 0;
    for (const FigureCount& f : figures) {
        size += 12 + 12 * size_t(f.lines) + 28 * size_t(f.curves);
        // The same lengths in units of 4 bytes: the 76 bytes above are 3 + 9 + 7 = 19. A record
        // with several figures counts one more.
        words += 3 + 3 * f.lines + 7 * f.curves;
    }
    size = (size + 3) & ~size_t(3);
    BYTE* r = static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, size));
    if (!r)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), nullptr;
    // Written before the head because the bounding box comes out of the same pass. Head bytes not
    // set below stay 0 from the allocation.
    const BoundingBox bbox = writeFigures(r + JIM_CLIP_HEAD, points, types, count);
    r[0] = JIM_CLIP_ID;
    r[2] = figures.size() > 1 ? JIM_CLIP_FIGURES : JIM_CLIP_ONE_FIGURE;
    r[3] = 0x80;
    putU32(r + 4, static_cast<uint32_t>(size));
    putI32(r + 8, bbox.left);
    putI32(r + 12, bbox.top);
    putI32(r + 16, bbox.right);
    putI32(r + 20, bbox.bottom);
    putU32(r + 24, words);
    return r;
}

JIMSTEP QJIM_GetStep(const WMKINFO* w, const WMKWORK* work) {
    // Points become device units at 72 to the inch: a pitch of 12 at a resolution of 600 is 100, a
    // font of 48 is 400. With a cosine of 1 this gives a rowStep of 500 and a pitchX of 100.
    const double p = w->WMKLINEPITCH * work->resolution / 72;
    const double t = w->WMKFONTPOINT * work->resolution / 72;
    const double c = QWMK_Cos(w->WMKANGLE), s = QWMK_Sin(w->WMKANGLE);
    JIMSTEP step = {};
    // A distance whose divisor is zero is never used at that angle.
    step.rowStep = c != 0 ? truncAbs((p + t) / c) : 0;
    step.columnStep = s != 0 ? truncAbs((p + t) / s) : 0;
    step.pitchX = truncAbs(p * c);
    step.pitchY = truncAbs(p * s);
    return step;
}

int QJIM_AddClip(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* w, WMKWORK* work, const WMKBOX* b) {
    if (!ctx || !dev || !w || !work || !b)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    // Halves are cut separately in the sums below, so odd sizes can be off centre by one: 1001 / 2
    // - 200 / 2 is 400.
    const int32_t W = b->width, H = b->height, PW = b->pageWidth, PH = b->pageHeight;
    const int32_t a = w->WMKANGLE;
    int32_t x = 0, y = 0;
    switch (w->WMKPOSITION) {
        case WMKPOSITION_CENTER:
            // The origin of a turned text is not the corner of its box, so each quadrant shifts it
            // by its own share of the box. An angle outside 0 to 360 leaves 0, 0.
            if (a == 0) {
                x = PW / 2 - W / 2, y = PH / 2 - H / 2;
            } else if (a > 0 && a <= 90) {
                x = PW / 2 - W / 2, y = H / 2 + PH / 2 - b->height2;
            } else if (a > 90 && a <= 180) {
                x = W / 2 + PW / 2 - b->width2, y = H / 2 + PH / 2;
            } else if (a > 180 && a <= 270) {
                x = W / 2 + PW / 2, y = PH / 2 + b->height2 - H / 2;
            } else if (a > 270 && a <= 360) {
                x = PW / 2 + b->width2 - W / 2, y = PH / 2 - H / 2;
            }
            break;
        // The positions from here on use the box size alone and do not look at the angle.
        case WMKPOSITION_CENTERTOP:
            x = PW / 2 - W / 2;
            break;
        case WMKPOSITION_RIGHTTOP:
            x = PW - W;
            break;
        case WMKPOSITION_LEFTBOTTOM:
            y = PH - H;
            break;
        case WMKPOSITION_CENTERBOTTOM:
            x = PW / 2 - W / 2, y = PH - H;
            break;
        case WMKPOSITION_RIGHTBOTTOM:
            x = PW - W, y = PH - H;
            break;
        // Any other position puts the origin at 0, 0.
        default:
            break;
    }
    return outputText(work, x, y);
}

int QJIM_Layout0to89(DRIVERCTX*, DEVSTATE*, const WMKINFO* w, WMKWORK* work, const WMKBOX* b,
                     const JIMSTEP* s) {
    // The box is tested before runLayout because the origin is computed from it in the call. A
    // null w passes through as not exact and is reported there.
    if (!b)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    // Puts the top of the first copy half a box above the page. With height1 = 100 and height =
    // 300 the origin is -50, and the box begins at -50 - 100 = -150.
    return runLayout(w, work, b, s, kRules0, {0, b->height1 - b->height / 2},
                     w && w->WMKANGLE == 0);
}

int QJIM_Layout90to179(DRIVERCTX*, DEVSTATE*, const WMKINFO* w, WMKWORK* work, const WMKBOX* b,
                       const JIMSTEP* s) {
    if (!b)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    // Here the copy stands on its origin, so height - height / 2 again leaves half of it above the
    // page: a height of 300 gives 150, and the top is at -150.
    return runLayout(w, work, b, s, kRules90, {b->pageWidth - b->width2, b->height - b->height / 2},
                     w && w->WMKANGLE == 90);
}

int QJIM_Layout180to269(DRIVERCTX*, DEVSTATE*, const WMKINFO* w, WMKWORK* work, const WMKBOX* b,
                        const JIMSTEP* s) {
    if (!b || !w)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    const bool exact = w->WMKANGLE == 180;
    // The part above the origin is height at exactly 180 degrees and height2 on a slant, which is
    // why the two cases start differently; the top comes out at -height / 2 in both.
    const int32_t y = (exact ? b->height : b->height2) - b->height / 2;
    return runLayout(w, work, b, s, kRules180, {b->width, y}, exact);
}

int QJIM_Layout270to359(DRIVERCTX*, DEVSTATE*, const WMKINFO* w, WMKWORK* work, const WMKBOX* b,
                        const JIMSTEP* s) {
    if (!b || !w)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    // The first row starts 50 pixels down whatever the resolution.
    const bool exact = w->WMKANGLE == 270;
    return runLayout(w, work, b, s, kRules270, {x0of270(*b, exact), 50 - b->height / 2}, exact);
}

namespace {

// Each character's own outline must be readable before the text is placed.
int checkOutlines(WMKWORK* work, const WMKLAYOUT* layout) {
    const size_t n = std::wcslen(work->text);
    std::vector<int32_t> counts(n);
    for (size_t i = 0; i < n; ++i) {
        // A high surrogate is passed together with the unit after it, because half a pair is not a
        // character. One at the very end of the text goes alone.
        const size_t units =
            (i + 1 < n && work->text[i] >= 0xD800 && work->text[i] <= 0xDBFF) ? 2 : 1;
        if (!FTGDI_BeginPath(work->dc))
            return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
        const int out = FTGDI_TextOutW(work->dc, layout->start_x, layout->start_y, work->text + i,
                                       static_cast<int>(units));
        // The path is closed before the result of the text call is looked at, so a failed
        // character does not leave it open.
        if (!FTGDI_EndPath(work->dc) || !out || !work->dc->currentPath)
            return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
        counts[i] = static_cast<int32_t>(work->dc->currentPath->points.size());
        // Steps over the second half of a pair; the loop adds the other 1.
        i += units - 1;
    }
    return 1;
}

// A fixed position places one copy, WMKPOSITION_TILE many. Must run between FTGDI_BeginPath and
// FTGDI_EndPath.
int placeText(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* w, WMKWORK* work, const WMKBOX* box) {
    if (w->WMKPOSITION != WMKPOSITION_TILE)
        return QJIM_AddClip(ctx, dev, w, work, box);
    const JIMSTEP step = QJIM_GetStep(w, work);
    const int32_t a = w->WMKANGLE;
    // The tests go upward, so each needs just its upper limit; 90, 180 and 270 belong to the
    // quadrant they open, where they are the exact case.
    if (a < 90)
        return QJIM_Layout0to89(ctx, dev, w, work, box, &step);
    if (a < 180)
        return QJIM_Layout90to179(ctx, dev, w, work, box, &step);
    if (a < 270)
        return QJIM_Layout180to269(ctx, dev, w, work, box, &step);
    if (a < 360)
        return QJIM_Layout270to359(ctx, dev, w, work, box, &step);
    return 1;
}

}  // namespace

BYTE* QJIM_CreateStringClip(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* w, WMKWORK* work,
                            const WMKLAYOUT* layout, const WMKBOX* box) {
    if (!ctx || !dev || !w || !work || !layout || !box || !work->dc || !work->font)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), nullptr;
    // Sets the normal font for the outline check and for a text that is placed without alternating
    // rows; only alternating rows select a font themselves.
    FTGDI_SelectObject(work->dc, work->font);
    if (!checkOutlines(work, layout))
        return nullptr;
    if (!FTGDI_BeginPath(work->dc))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), nullptr;
    const int placed = placeText(ctx, dev, w, work, box);
    // Ended before the result of placing is tested, so that the device context is not left with an
    // open path on failure.
    const int ended = FTGDI_EndPath(work->dc);
    if (!placed)
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), nullptr;
    const FTGDIPATH* path = work->dc->currentPath;
    if (!ended || !path || path->points.empty())
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), nullptr;
    // A size of 0 asks for the number of points alone, as with GetPath in GDI; the second call
    // fetches them.
    const int count = FTGDI_GetPath(path, nullptr, nullptr, 0);
    std::vector<POINT> points;
    std::vector<BYTE> types;
    // A text tiled over a whole page can have very many points. Running out of memory here becomes
    // a null answer like the other failures instead of an exception leaving the function.
    try {
        points.resize(count);
        types.resize(count);
    } catch (const std::bad_alloc&) {
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), nullptr;
    }
    if (FTGDI_GetPath(path, points.data(), types.data(), count) != count)
        return POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION), nullptr;
    // The record is built from the local copies and does not refer to the path, so it outlives the
    // device context. The caller owns it.
    return QJIM_PathToClipRecord(dev->heap, points.data(), types.data(), count);
}
