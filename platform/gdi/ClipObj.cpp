// Regions as disjoint rectangles, and the CLIPOBJ that hands them to drivers in the order they
// ask for, or as a path.
#include <algorithm>

#include "platform/core/export.h"
#include "platform/gdi/Engine.h"

namespace platform::gdi {

// The right and bottom edges are excluded, so a rectangle of zero width or height, or one with its
// edges crossed, counts as empty.
bool rectEmpty(const RECTL& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

RECTL intersectRect(const RECTL& a, const RECTL& b) {
    RECTL r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
    // Rectangles that do not meet give crossed edges: 0..10 and 20..30 make left 20, right 10.
    // Such a result becomes all zeros, so callers see one form of empty.
    if (rectEmpty(r))
        r = RECTL{0, 0, 0, 0};
    return r;
}

RECTL Region::bounds() const {
    if (rects.empty())
        return RECTL{0, 0, 0, 0};
    RECTL b = rects[0];
    for (const RECTL& r : rects) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

void Region::intersect(const RECTL& clip) {
    std::vector<RECTL> out;
    for (const RECTL& r : rects) {
        RECTL i = intersectRect(r, clip);
        if (!rectEmpty(i))
            out.push_back(i);
    }
    rects.swap(out);
}

// Intersects each pair of rectangles. While both regions are disjoint the pieces are too, since a
// piece lies in exactly one rectangle of each side.
void Region::intersect(const Region& other) {
    std::vector<RECTL> out;
    for (const RECTL& a : rects)
        for (const RECTL& b : other.rects) {
            RECTL i = intersectRect(a, b);
            if (!rectEmpty(i))
                out.push_back(i);
        }
    rects.swap(out);
}

// Replaces each rectangle that meets the cut by up to four pieces: full-width strips above and
// below, then left and right parts limited to the cut's rows, so that no two overlap. {0,0,10,10}
// less {3,3,6,6} leaves {0,0,10,3}, {0,6,10,10}, {0,3,3,6} and {6,3,10,6}.
void Region::subtract(const RECTL& cut) {
    std::vector<RECTL> out;
    for (const RECTL& r : rects) {
        RECTL i = intersectRect(r, cut);
        if (rectEmpty(i)) {
            out.push_back(r);
            continue;
        }
        if (r.top < i.top)
            out.push_back(RECTL{r.left, r.top, r.right, i.top});
        if (i.bottom < r.bottom)
            out.push_back(RECTL{r.left, i.bottom, r.right, r.bottom});
        if (r.left < i.left)
            out.push_back(RECTL{r.left, i.top, i.left, i.bottom});
        if (i.right < r.right)
            out.push_back(RECTL{i.right, i.top, r.right, i.bottom});
    }
    rects.swap(out);
}

void Region::unite(const RECTL& r) {
    if (rectEmpty(r))
        return;
    // Cutting the area out first keeps the list disjoint; pushing the rectangle alone would
    // enumerate shared pixels twice.
    subtract(r);
    rects.push_back(r);
}

void Region::offset(LONG dx, LONG dy) {
    for (RECTL& r : rects) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

std::unique_ptr<EngClip> makeClip(const Region* region, const RECTL& limit, ULONG uniq) {
    auto c = std::make_unique<EngClip>();
    resetClip(*c, region, limit, uniq);
    return c;
}

// Puts a clip back to its starting state. Without a region it is trivial, yet still holds limit as
// its one rectangle, so enumeration and the path work the same way.
void resetClip(EngClip& c, const Region* region, const RECTL& limit, ULONG uniq) {
    c.co = CLIPOBJ{};
    c.order.clear();
    c.next = 0;
    if (!region) {
        c.co.iDComplexity = DC_TRIVIAL;
        c.co.rclBounds = limit;
        // Written over in place: a kept clip is reset for every shape a page draws.
        if (c.region.rects.size() == 1)
            c.region.rects[0] = limit;
        else
            c.region.rects.assign(1, limit);
    } else {
        // The clip cuts its own copy, and the caller's region stays whole.
        c.region = *region;
        c.region.intersect(limit);
        c.co.rclBounds = c.region.bounds();
        // A region cut down to nothing is also DC_RECT, with zero bounds and no rectangles.
        c.co.iDComplexity = c.region.rects.size() <= 1 ? DC_RECT : DC_COMPLEX;
        c.co.iUniq = uniq;
    }
    c.co.iFComplexity = c.region.rects.size() <= 1 ? FC_RECT : FC_COMPLEX;
    c.co.iMode = TC_RECTANGLES;
}

EngClip* clipOf(CLIPOBJ* co) {
    if (!co)
        return nullptr;
    // The cast takes the CLIPOBJ's address for that of the EngClip, so co has to stay at the very
    // start of EngClip.
    auto* c = reinterpret_cast<EngClip*>(co);
    return c->magic == 0x50494C43 ? c : nullptr;
}

Region clipRegion(CLIPOBJ* co, const SURFOBJ* so) {
    RECTL whole{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
    Region r;
    EngClip* c = clipOf(co);
    if (!c || co->iDComplexity == DC_TRIVIAL) {
        r.rects.push_back(whole);
        return r;
    }
    r = c->region;
    // A rectangular clip whose list is empty but whose bounds are not is taken from its bounds.
    // One that was clipped away entirely has empty bounds and stays empty.
    if (co->iDComplexity == DC_RECT && r.rects.empty() && !rectEmpty(co->rclBounds))
        r.rects.push_back(co->rclBounds);
    r.intersect(whole);
    return r;
}

}  // namespace platform::gdi

using namespace platform::gdi;

extern "C" {

// Sorts a copy of the rectangles and rewinds the cursor that CLIPOBJ_bEnum moves on, so it has to
// run first: after a reset the order list is empty. The count comes back, or 0xFFFFFFFF when it
// exceeds a nonzero cLimit, as with 5 rectangles and a limit of 3; the enumeration is ready even
// then.
QIVS_PLATFORM_API ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL, ULONG, ULONG iDirection,
                                           ULONG cLimit) {
    EngClip* c = clipOf(pco);
    if (!c)
        return 0xFFFFFFFF;
    c->order = c->region.rects;
    auto byRow = [&](bool down, bool right) {
        std::sort(c->order.begin(), c->order.end(), [=](const RECTL& a, const RECTL& b) {
            if (a.top != b.top)
                return down ? a.top < b.top : a.top > b.top;
            return right ? a.left < b.left : a.left > b.left;
        });
    };
    switch (iDirection) {
        case CD_LEFTDOWN:
            byRow(true, false);
            break;
        case CD_RIGHTUP:
            byRow(false, true);
            break;
        case CD_LEFTUP:
            byRow(false, false);
            break;
        default:
            byRow(true, true);
            break;
    }
    c->next = 0;
    ULONG n = static_cast<ULONG>(c->order.size());
    return cLimit && n > cLimit ? 0xFFFFFFFF : n;
}

QIVS_PLATFORM_API BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
    EngClip* c = clipOf(pco);
    if (!c || !pul || cj < sizeof(ULONG))
        return FALSE;
    auto* er = reinterpret_cast<ENUMRECTS*>(pul);
    // The count field comes off the buffer size first: with 40 bytes, (40 - 4) / 16 leaves room
    // for 2 rectangles.
    size_t room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
    ULONG n = 0;
    while (n < room && c->next < c->order.size())
        er->arcl[n++] = c->order[c->next++];
    er->c = n;
    // TRUE means more are waiting. Five rectangles read two at a time give TRUE, TRUE, then FALSE
    // with the last one, so a caller must use the batch before it tests the result.
    return c->next < c->order.size();
}

QIVS_PLATFORM_API PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
    EngClip* c = clipOf(pco);
    if (!c)
        return nullptr;
    // Ownership leaves the smart pointer here and goes to the caller with the returned PATHOBJ.
    EngPath* p = newPath().release();
    for (const RECTL& r : c->region.rects) {
        // Path points are 28.4 fixed point, hence the factor 16: pixel 10 becomes 160.
        POINTFIX pts[3] = {{r.right * 16, r.top * 16},
                           {r.right * 16, r.bottom * 16},
                           {r.left * 16, r.bottom * 16}};
        p->moveTo(POINTFIX{r.left * 16, r.top * 16});
        p->lineTo(pts, 3);
        p->close();
    }
    return &p->po;
}

}  // extern "C"
