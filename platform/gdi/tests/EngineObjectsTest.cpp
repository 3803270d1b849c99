// The engine objects on their own: paths, clip objects, colour translation, glyphs against
// FreeType, and bitmaps read back with GetDIBits.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <winddi.h>
#include <windows.h>
#include "platform/gdi/Engine.h"
#include "platform/gdi/Font.h"

using namespace platform::gdi;

namespace {

// Drives the engine's paths, clips, handles, palettes, fonts, bitmaps, blits and lock, and
// compares the outcome with values worked out by hand or with FreeType's output. Path results pass
// through enumerate, which turns the engine's batches into Records; the clip and font tests use it
// too, for clip paths and glyph outlines. Path coordinates are 28.4 fixed point, sixteen units to
// a pixel. The font tests realise a LOGFONTW, fetch glyphs from the realised font, and compare
// either the pixels or the glyph's address.
struct Record {
    FLONG flags;
    std::vector<POINTFIX> points;
};

// Restarts the path's enumeration and collects the batches in order. PATHOBJ_bEnum says whether
// more follow, so the last batch comes with FALSE; the loop tests the result after storing it, or
// that batch would be lost.
std::vector<Record> enumerate(PATHOBJ* po) {
    std::vector<Record> out;
    PATHOBJ_vEnumStart(po);
    PATHDATA pd;
    BOOL more;
    do {
        more = PATHOBJ_bEnum(po, &pd);
        // The batch only lends a pointer to its points. Copying them keeps a record valid through
        // later calls and after the path is deleted.
        out.push_back({pd.flags, std::vector<POINTFIX>(pd.pptfx, pd.pptfx + pd.count)});
    } while (more);
    return out;
}

// Exact comparison, in order and without tolerance. The sizes are compared first, so the index
// into a stays in range while b is walked.
bool samePoints(const std::vector<POINTFIX>& a, std::initializer_list<POINTFIX> b) {
    if (a.size() != b.size())
        return false;
    size_t i = 0;
    for (const POINTFIX& p : b) {
        if (a[i].x != p.x || a[i].y != p.y)
            return false;
        ++i;
    }
    return true;
}

}  // namespace

TEST(EnginePath, EnumeratesRunsWithSubpathFlags) {
    PATHOBJ* po = EngCreatePath();
    // In 28.4 these are the pixels (10, 0) and (10, 10). The curve's 150 and 200 are 9.375 and
    // 12.5 pixels, off the grid.
    POINTFIX lines[2] = {{160, 0}, {160, 160}};
    POINTFIX curve[3] = {{150, 200}, {10, 200}, {0, 160}};
    ASSERT_TRUE(PATHOBJ_bMoveTo(po, POINTFIX{0, 0}));
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(po, lines, 2));
    ASSERT_TRUE(PATHOBJ_bPolyBezierTo(po, curve, 3));
    ASSERT_TRUE(PATHOBJ_bCloseFigure(po));
    POINTFIX second = {320, 8};
    ASSERT_TRUE(PATHOBJ_bMoveTo(po, POINTFIX{300, 8}));
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(po, &second, 1));
    // Two points make no whole Bézier. The counts and records below show that the refused call
    // added nothing to the path.
    EXPECT_FALSE(PATHOBJ_bPolyBezierTo(po, curve, 2)) << "Béziers come in threes";

    // Two lines, one Bézier and the second figure's line. Closing the first figure adds no curve
    // to the count.
    EXPECT_EQ(po->cCurves, 4u);
    EXPECT_EQ(po->fl & PO_BEZIERS, PO_BEZIERS);
    EXPECT_EQ(po->fl & PO_ALL_INTEGERS, 0u) << "8/16 is not a whole pixel";

    std::vector<Record> r = enumerate(po);
    // A change between lines and Béziers starts a new batch, and so does a new figure. The first
    // figure therefore gives two records and the second gives one.
    ASSERT_EQ(r.size(), 3u);
    // No PD_ENDSUBPATH here, because the figure goes on in the Bézier batch. The end and close
    // flags belong to the batch that finishes the figure.
    EXPECT_EQ(r[0].flags, PD_BEGINSUBPATH | PD_RESETSTYLE);
    EXPECT_TRUE(samePoints(r[0].points, {{0, 0}, {160, 0}, {160, 160}}));
    EXPECT_EQ(r[1].flags, PD_BEZIERS | PD_ENDSUBPATH | PD_CLOSEFIGURE);
    EXPECT_TRUE(samePoints(r[1].points, {{150, 200}, {10, 200}, {0, 160}}));
    EXPECT_EQ(r[2].flags, PD_BEGINSUBPATH | PD_RESETSTYLE | PD_ENDSUBPATH);
    EXPECT_TRUE(samePoints(r[2].points, {{300, 8}, {320, 8}}));

    RECTFX b;
    // The bounds enclose the control points, not just the curve drawn. The Bézier runs from y 160
    // to 160 with both controls at 200 and itself reaches only 190, yet the bottom is 200. The
    // right edge, 320, comes from the second figure.
    PATHOBJ_vGetBounds(po, &b);
    EXPECT_EQ(b.xLeft, 0);
    EXPECT_EQ(b.yTop, 0);
    EXPECT_EQ(b.xRight, 320);
    EXPECT_EQ(b.yBottom, 200);
    EngDeletePath(po);
}

// The flags and the curve count follow every change, a start point moved again included.
TEST(EnginePath, FlagsAndCurveCountFollowEachAddition) {
    PATHOBJ* po = EngCreatePath();
    ASSERT_TRUE(PATHOBJ_bMoveTo(po, POINTFIX{1, 2}));
    EXPECT_EQ(po->fl, 0u) << "a start between pixels";
    // With no segment drawn yet, a second move replaces the start point. 16 and 32 are whole
    // pixels, so the flag comes back; a flag that was only ever cleared would fail here.
    ASSERT_TRUE(PATHOBJ_bMoveTo(po, POINTFIX{16, 32}));
    EXPECT_EQ(po->fl, FLONG(PO_ALL_INTEGERS)) << "the start moved onto a pixel";
    POINTFIX lines[2] = {{160, 0}, {160, 160}};
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(po, lines, 2));
    // Each line of a polyline counts as a curve, so two points add two. The three points of the
    // Bézier below add one.
    EXPECT_EQ(po->cCurves, 2u);
    EXPECT_EQ(po->fl, FLONG(PO_ALL_INTEGERS));
    POINTFIX curve[3] = {{150, 200}, {10, 200}, {0, 160}};
    ASSERT_TRUE(PATHOBJ_bPolyBezierTo(po, curve, 3));
    EXPECT_EQ(po->cCurves, 3u);
    EXPECT_EQ(po->fl, FLONG(PO_BEZIERS));
    ASSERT_TRUE(PATHOBJ_bCloseFigure(po));
    POINTFIX onGrid{320, 320};
    ASSERT_TRUE(PATHOBJ_bMoveTo(po, onGrid));
    // A line to the point it starts from has no length but still counts, taking cCurves from three
    // to four.
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(po, &onGrid, 1));
    EXPECT_EQ(po->cCurves, 4u);
    // PO_ALL_INTEGERS speaks for the whole path, so a later figure lying on the grid cannot
    // restore it.
    EXPECT_EQ(po->fl, FLONG(PO_BEZIERS)) << "the Bézier's points stay off the grid";
    EngDeletePath(po);
}

TEST(EnginePath, GdiPathsRoundHalfPixelsToTwentyEighthsFour) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(BeginPath(dc));
    ASSERT_TRUE(Ellipse(dc, 0, 0, 10, 10));
    ASSERT_TRUE(EndPath(dc));
    // The centre of a 10-pixel ellipse lies on a half pixel: 4.5 is 72 in 28.4.
    std::vector<POINT> pts(GetPath(dc, nullptr, nullptr, 0));
    std::vector<BYTE> types(pts.size());
    // One start point and four Béziers of three points each, 1 + 4 * 3 = 13.
    ASSERT_EQ(pts.size(), 13u);
    ASSERT_EQ(GetPath(dc, pts.data(), types.data(), int(pts.size())), 13);
    EXPECT_EQ(types[0], PT_MOVETO);
    EXPECT_EQ(types[1], PT_BEZIERTO);
    EXPECT_EQ(types[12], PT_BEZIERTO | PT_CLOSEFIGURE);
    // The outline starts at the rightmost point, the centre plus the radius: 4.5 + 4.5 = 9. Its y
    // is the centre's 72, and (72 + 8) / 16 gives 5.
    EXPECT_EQ(pts[0].x, 9);
    EXPECT_EQ(pts[0].y, 5) << "4.5 rounds up when read back as pixels";
    // Room for three points is too little for thirteen, and the call reports failure instead of a
    // shortened path.
    EXPECT_EQ(GetPath(dc, pts.data(), types.data(), 3), -1);
    DeleteDC(dc);
}

// Each figure's batch holds its own points only, whatever an earlier, longer one held.
TEST(EnginePath, AShortFigureAfterALongOneEnumeratesItsOwnPoints) {
    PATHOBJ* po = EngCreatePath();
    POINTFIX lines[4] = {{16, 0}, {32, 0}, {48, 0}, {64, 0}};
    ASSERT_TRUE(PATHOBJ_bMoveTo(po, POINTFIX{0, 0}));
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(po, lines, 4));
    ASSERT_TRUE(PATHOBJ_bMoveTo(po, POINTFIX{80, 16}));
    // Only the first entry of lines is used, so this figure has two points after one of five.
    // Points left over from the longer batch would show up as extra entries.
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(po, lines, 1));
    ASSERT_TRUE(PATHOBJ_bMoveTo(po, POINTFIX{96, 32}));  // a figure without segments

    std::vector<Record> r = enumerate(po);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_TRUE(samePoints(r[0].points, {{0, 0}, {16, 0}, {32, 0}, {48, 0}, {64, 0}}));
    EXPECT_TRUE(samePoints(r[1].points, {{80, 16}, {16, 0}}));
    // A move with no segment after it still yields a batch, with one point and with both the begin
    // and the end flag.
    EXPECT_TRUE(samePoints(r[2].points, {{96, 32}}));
    EXPECT_EQ(r[2].flags, PD_BEGINSUBPATH | PD_RESETSTYLE | PD_ENDSUBPATH);
    EngDeletePath(po);
}

// A figure's first batch is its start and its first run, whatever the run's length; a later run
// follows as its own batch.
TEST(EnginePath, FirstBatchesOfEveryLengthHoldTheStartAndTheirRun) {
    // The start point joins the run, so these lengths give batches of 2, 3, 16, 17, 18 and 41
    // points. The middle ones fall on both sides of sixteen, counted with or without the start.
    for (ULONG n : {1u, 2u, 15u, 16u, 17u, 40u}) {
        PATHOBJ* po = EngCreatePath();
        std::vector<POINTFIX> line;
        // The x of each point is different, so a dropped, repeated or misplaced point cannot go
        // unnoticed.
        for (ULONG i = 0; i < n; ++i)
            line.push_back(POINTFIX{FIX(16 * (i + 1)), FIX(i % 3)});
        POINTFIX curve[3] = {{8, 8}, {24, 8}, {32, 0}};
        ASSERT_TRUE(PATHOBJ_bMoveTo(po, POINTFIX{-16, 5}));
        ASSERT_TRUE(PATHOBJ_bPolyLineTo(po, line.data(), n));
        ASSERT_TRUE(PATHOBJ_bPolyBezierTo(po, curve, 3));
        ASSERT_TRUE(PATHOBJ_bCloseFigure(po));

        std::vector<Record> r = enumerate(po);
        // Two batches at every length: even the 41 points of the longest lead arrive undivided,
        // ahead of the Bézier.
        ASSERT_EQ(r.size(), 2u) << n << " points";
        std::vector<POINTFIX> lead{POINTFIX{-16, 5}};
        lead.insert(lead.end(), line.begin(), line.end());
        ASSERT_EQ(r[0].points.size(), lead.size()) << n << " points";
        for (size_t i = 0; i < lead.size(); ++i)
            EXPECT_TRUE(r[0].points[i].x == lead[i].x && r[0].points[i].y == lead[i].y)
                << n << " points, point " << i;
        EXPECT_EQ(r[0].flags, FLONG(PD_BEGINSUBPATH | PD_RESETSTYLE)) << n << " points";
        EXPECT_TRUE(samePoints(r[1].points, {{8, 8}, {24, 8}, {32, 0}})) << n << " points";
        EXPECT_EQ(r[1].flags, FLONG(PD_BEZIERS | PD_ENDSUBPATH | PD_CLOSEFIGURE)) << n << " points";
        EngDeletePath(po);
    }
}

// Many pens share probe runs of the handle table: deleting some leaves the others reachable,
// a deleted handle is refused, and a stock object stays.
TEST(EngineObjects, DeletedHandlesGoAndTheOthersStay) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    std::vector<HPEN> pens;
    // The red value repeats after 256 pens, so pens 0, 256 and 512 look alike and must still have
    // handles of their own.
    for (int i = 0; i < 600; ++i)
        pens.push_back(CreatePen(PS_SOLID, 1, RGB(i % 256, 0, 0)));
    // Taking out every second pen leaves live handles among the deleted ones, which the lookups
    // below have to get past.
    for (size_t i = 0; i < pens.size(); i += 2)
        ASSERT_TRUE(DeleteObject(pens[i])) << "pen " << i;
    for (size_t i = 0; i < pens.size(); ++i) {
        // Clearing the error first means that the code read below comes from this SelectObject and
        // not from an earlier call.
        SetLastError(0);
        const bool kept = i % 2 == 1;
        // SelectObject returns the pen that was selected before, so anything but null is success.
        // The pen itself then stays in the DC until the next one replaces it.
        EXPECT_EQ(SelectObject(dc, pens[i]) != nullptr, kept) << "pen " << i;
        if (!kept) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE)) << "pen " << i;
            EXPECT_FALSE(DeleteObject(pens[i])) << "pen " << i << " deleted twice";
        }
    }
    HGDIOBJ black = GetStockObject(BLACK_PEN);
    // Deleting a stock object reports success but leaves the object alone.
    EXPECT_TRUE(DeleteObject(black));
    // This also takes the last kept pen, number 599, out of the DC, so none of the pens deleted
    // below is still selected.
    EXPECT_NE(SelectObject(dc, black), nullptr) << "a stock pen outlives DeleteObject";
    for (size_t i = 1; i < pens.size(); i += 2)
        EXPECT_TRUE(DeleteObject(pens[i])) << "pen " << i;
    DeleteDC(dc);
}

// A deleted pen's or brush's handle is refused until a new object takes its block; the next
// ones made while blocks wait are whole objects of their own.
TEST(EngineObjects, ADeletedObjectsHandleIsRefused) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    for (int i = 0; i < 100; ++i) {
        HPEN pen = CreatePen(PS_DASH, 1, RGB(i, 0, 0));
        HBRUSH brush = CreateSolidBrush(RGB(0, i, 0));
        // Both objects are alive at once here, so they need different handles even when both take
        // memory given back in the round before.
        ASSERT_TRUE(pen && brush) << "round " << i;
        ASSERT_NE(static_cast<HGDIOBJ>(pen), static_cast<HGDIOBJ>(brush)) << "round " << i;
        EXPECT_EQ(GetObjectType(pen), DWORD(OBJ_PEN)) << "round " << i;
        EXPECT_EQ(GetObjectType(brush), DWORD(OBJ_BRUSH)) << "round " << i;
        ASSERT_TRUE(DeleteObject(pen)) << "round " << i;
        ASSERT_TRUE(DeleteObject(brush)) << "round " << i;
        // These checks on the dead handles come before anything new is created. A new object could
        // take over the block and make an old handle valid again.
        EXPECT_EQ(GetObjectType(pen), 0u) << "round " << i;
        EXPECT_FALSE(DeleteObject(brush)) << "round " << i << " deleted twice";
        SetLastError(0);
        EXPECT_EQ(SelectObject(dc, pen), nullptr) << "round " << i;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE)) << "round " << i;
    }
    DeleteDC(dc);
}

// Pens and brushes made and deleted by the thousand on several threads at once, as pages
// draw: every live object keeps its own handle and kind, and each is deleted once.
TEST(EngineObjects, ObjectsMadeAndDeletedOnManyThreadsKeepTheirOwnHandles) {
    // All threads count their failures here. The total is read only after the joins, when nothing
    // can add to it any more.
    std::atomic<int> wrong{0};
    auto churn = [&](int seed) {
        std::vector<HGDIOBJ> live;
        for (int i = 0; i < 3000; ++i) {
            const COLORREF c = RGB(seed, i % 256, 0);
            // Every third object is a brush and the others are pens, so handles of both kinds are
            // mixed in each thread.
            live.push_back(i % 3 ? static_cast<HGDIOBJ>(CreatePen(PS_SOLID, 1, c))
                                 : static_cast<HGDIOBJ>(CreateSolidBrush(c)));
            // The check runs at 41 live objects: 41 * 40 / 2 = 820 pairs are compared, the 21 at
            // even places are deleted and 20 are kept. Another 21 new ones bring on the next
            // check.
            if (live.size() > 40) {
                // This finds one handle given twice to the same thread. If two threads were given
                // the same one, the second DeleteObject would fail and be counted instead.
                for (size_t k = 0; k < live.size(); ++k)
                    for (size_t j = k + 1; j < live.size(); ++j)
                        wrong += live[k] == live[j];
                for (size_t k = 0; k < live.size(); k += 2) {
                    const DWORD kind = GetObjectType(live[k]);
                    wrong += kind != OBJ_PEN && kind != OBJ_BRUSH;
                    wrong += !DeleteObject(live[k]);
                }
                std::vector<HGDIOBJ> kept;
                for (size_t k = 1; k < live.size(); k += 2)
                    kept.push_back(live[k]);
                live.swap(kept);
            }
        }
        // What is left after the last round must also be deletable, so a handle lost late in the
        // run still counts.
        for (HGDIOBJ o : live)
            wrong += !DeleteObject(o);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(churn, t);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(EngineClip, EnumeratesRectanglesInTheRequestedOrder) {
    Region region;
    region.unite(RECTL{0, 0, 10, 10});
    region.unite(RECTL{20, 0, 30, 10});
    region.unite(RECTL{0, 20, 10, 30});
    // The bounds passed in are 100 x 100, but the clip's own bounds shrink to the region inside
    // them, which ends at 30 both ways.
    auto clip = makeClip(&region, RECTL{0, 0, 100, 100}, 7);
    CLIPOBJ* co = &clip->co;
    EXPECT_EQ(co->iDComplexity, DC_COMPLEX);
    EXPECT_EQ(co->iUniq, 7u);
    EXPECT_EQ(co->rclBounds.right, 30);
    EXPECT_EQ(co->rclBounds.bottom, 30);

    // The rectangles form two rows: left edges 0 and 20 at the top, and 0 at y 20. The vertical
    // direction orders the rows and the horizontal one orders within a row. CD_LEFTUP thus gives
    // (0, 20), (20, 0), (0, 0), and CD_RIGHTUP swaps the last two.
    struct {
        ULONG direction;
        LONG firstLeft, firstTop, lastLeft, lastTop;
    } cases[] = {
        {CD_RIGHTDOWN, 0, 0, 0, 20},
        {CD_LEFTDOWN, 20, 0, 0, 20},
        {CD_RIGHTUP, 0, 20, 20, 0},
        {CD_LEFTUP, 0, 20, 0, 0},
    };
    for (const auto& c : cases) {
        // A limit of zero means no limit, so the full count of three comes back. The call also
        // rewinds the enumeration for the new direction.
        EXPECT_EQ(CLIPOBJ_cEnumStart(co, FALSE, CT_RECTANGLES, c.direction, 0), 3u);
        // Room for two rectangles a call: two, then the last one.
        struct {
            ULONG c;
            RECTL r[2];
        } buf;
        // TRUE says that rectangles remain after this call. The next call delivers the last one
        // and returns FALSE, so a caller must use the buffer before it looks at the result.
        EXPECT_TRUE(CLIPOBJ_bEnum(co, sizeof buf, reinterpret_cast<ULONG*>(&buf)))
            << "direction " << c.direction;
        ASSERT_EQ(buf.c, 2u);
        EXPECT_EQ(buf.r[0].left, c.firstLeft) << "direction " << c.direction;
        EXPECT_EQ(buf.r[0].top, c.firstTop) << "direction " << c.direction;
        EXPECT_FALSE(CLIPOBJ_bEnum(co, sizeof buf, reinterpret_cast<ULONG*>(&buf)));
        ASSERT_EQ(buf.c, 1u);
        EXPECT_EQ(buf.r[0].left, c.lastLeft) << "direction " << c.direction;
        EXPECT_EQ(buf.r[0].top, c.lastTop) << "direction " << c.direction;
    }
    // Going over the limit gives the all-ones value instead of a count. Exactly reaching it, as in
    // the next check, is allowed.
    EXPECT_EQ(CLIPOBJ_cEnumStart(co, FALSE, CT_RECTANGLES, CD_ANY, 2), 0xFFFFFFFFu)
        << "more rectangles than the limit";
    EXPECT_EQ(CLIPOBJ_cEnumStart(co, FALSE, CT_RECTANGLES, CD_ANY, 3), 3u)
        << "as many rectangles as the limit";

    PATHOBJ* po = CLIPOBJ_ppoGetPath(co);
    ASSERT_NE(po, nullptr);
    std::vector<Record> r = enumerate(po);
    // Each rectangle becomes a closed figure of its own. Four corners are enough, since closing
    // the figure draws the fourth side.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].flags & PD_CLOSEFIGURE, PD_CLOSEFIGURE);
    EXPECT_EQ(r[0].points.size(), 4u);
    // The path from CLIPOBJ_ppoGetPath belongs to the caller, who has to delete it.
    EngDeletePath(po);

    // With no region, only the bounds limit the drawing, and the clip is trivial.
    auto trivial = makeClip(nullptr, RECTL{0, 0, 50, 40}, 0);
    EXPECT_EQ(trivial->co.iDComplexity, DC_TRIVIAL);
}

// A clip object made again in place, after it held a complex clip in the middle of an
// enumeration, is what a new one is.
TEST(EngineClip, AClipResetInPlaceIsANewOne) {
    Region region;
    region.unite(RECTL{0, 0, 10, 10});
    region.unite(RECTL{20, 0, 30, 10});
    auto used = makeClip(&region, RECTL{0, 0, 100, 100}, 7);
    CLIPOBJ* co = &used->co;
    ASSERT_EQ(CLIPOBJ_cEnumStart(co, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0), 2u);
    struct {
        ULONG c;
        RECTL r[1];
    } one;
    // Room for one of the two rectangles leaves the enumeration half way. Position or rectangles
    // surviving the reset would show in the comparison below.
    ASSERT_TRUE(CLIPOBJ_bEnum(co, sizeof one, reinterpret_cast<ULONG*>(&one)));

    const RECTL whole{0, 0, 50, 40};
    resetClip(*used, nullptr, whole, 0);
    auto fresh = makeClip(nullptr, whole, 0);
    // The public structure is compared byte for byte, so a value left from the complex clip in any
    // field fails the test, its old iUniq of 7 included.
    EXPECT_EQ(std::memcmp(&used->co, &fresh->co, sizeof(CLIPOBJ)), 0);
    // A clip without a region still holds one rectangle, its bounds, so it can be enumerated like
    // the others.
    EXPECT_EQ(used->region.rects.size(), 1u);
    const ULONG count = CLIPOBJ_cEnumStart(&fresh->co, FALSE, CT_RECTANGLES, CD_ANY, 0);
    EXPECT_EQ(CLIPOBJ_cEnumStart(co, FALSE, CT_RECTANGLES, CD_ANY, 0), count);
    struct {
        ULONG c;
        // Both buffers start zeroed and have room to spare, so the two enumerations can be
        // compared directly.
        RECTL r[4];
    } got{}, want{};
    EXPECT_EQ(CLIPOBJ_bEnum(co, sizeof got, reinterpret_cast<ULONG*>(&got)),
              CLIPOBJ_bEnum(&fresh->co, sizeof want, reinterpret_cast<ULONG*>(&want)));
    ASSERT_EQ(got.c, want.c);
    for (ULONG i = 0; i < got.c; ++i)
        EXPECT_EQ(std::memcmp(&got.r[i], &want.r[i], sizeof(RECTL)), 0) << "rectangle " << i;
}

// A difference leaves the part of the first region outside the second: as rectangles none of
// which is empty, one for a simple region.
TEST(EngineClip, RegionDifferencesHoldNoEmptyRectangle) {
    struct Case {
        // Areas are what is left of the 10 x 10 square. Cutting the centre leaves strips of 10 x 3
        // above and below and pieces of 3 x 4 on either side: 30 + 30 + 12 + 12 = 84. Right and
        // bottom edges are exclusive, so the neighbour that starts at x = 10 takes nothing.
        const char* what;
        RECT cut;
        int complexity;
        size_t rects;
        LONG area;
    } cases[] = {
        {"all of it", {-5, -5, 15, 15}, NULLREGION, 0, 0},
        {"exactly all of it", {0, 0, 10, 10}, NULLREGION, 0, 0},
        {"nothing of it", {20, 20, 30, 30}, SIMPLEREGION, 1, 100},
        {"a touching neighbour", {10, 0, 20, 10}, SIMPLEREGION, 1, 100},
        {"the top half", {0, 0, 10, 5}, SIMPLEREGION, 1, 50},
        {"the left edge", {-1, -1, 3, 11}, SIMPLEREGION, 1, 70},
        {"a corner", {5, 5, 12, 12}, COMPLEXREGION, 2, 75},
        {"a band through the middle", {-1, 4, 11, 6}, COMPLEXREGION, 2, 80},
        {"the centre", {3, 3, 7, 7}, COMPLEXREGION, 4, 84},
    };
    for (const Case& c : cases) {
        HRGN square = CreateRectRgn(0, 0, 10, 10);
        HRGN cut = CreateRectRgn(c.cut.left, c.cut.top, c.cut.right, c.cut.bottom);
        // CombineRgn writes into an existing region, so the result needs a handle before the call.
        // Its first, empty shape is replaced.
        HRGN out = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(out, square, cut, RGN_DIFF), c.complexity) << c.what;
        HDC dc = CreateCompatibleDC(nullptr);
        // The bitmap is larger than the square, so the surface does not cut the clip further and
        // the complexity is that of the region alone.
        HBITMAP bitmap = CreateBitmap(20, 20, 1, 1, nullptr);
        SelectObject(dc, bitmap);
        EXPECT_EQ(SelectClipRgn(dc, out), c.complexity) << c.what;
        // The same difference of the engine's own region, enumerated through a clip object.
        Region region;
        region.unite(RECTL{0, 0, 10, 10});
        region.subtract(RECTL{c.cut.left, c.cut.top, c.cut.right, c.cut.bottom});
        auto clip = makeClip(&region, RECTL{0, 0, 20, 20}, 1);
        // For the two cuts that remove everything the count is zero: an empty region must not fall
        // back to the bounds the way a missing one does.
        const ULONG n = CLIPOBJ_cEnumStart(&clip->co, FALSE, CT_RECTANGLES, CD_ANY, 0);
        EXPECT_EQ(n, c.rects) << c.what;
        struct {
            ULONG c;
            RECTL r[8];
        } buf{};
        // Eight places exceed the four rectangles of the largest case, so one call fetches them
        // all. The buffer starts zeroed, which keeps its count defined for an empty clip.
        CLIPOBJ_bEnum(&clip->co, sizeof buf, reinterpret_cast<ULONG*>(&buf));
        ASSERT_EQ(buf.c, c.rects) << c.what;
        LONG area = 0;
        for (ULONG i = 0; i < buf.c; ++i) {
            const RECTL& r = buf.r[i];
            EXPECT_TRUE(r.left < r.right && r.top < r.bottom)
                << c.what << ": rectangle " << i << " (" << r.left << "," << r.top << "," << r.right
                << "," << r.bottom << ")";
            area += (r.right - r.left) * (r.bottom - r.top);
        }
        // Together with the count, the sum exposes overlaps and gaps: an overlap would be added
        // twice and a gap not at all.
        EXPECT_EQ(area, c.area) << c.what;
        // The DC goes first because the bitmap is still selected into it.
        DeleteDC(dc);
        DeleteObject(bitmap);
        for (HRGN h : {square, cut, out})
            DeleteObject(h);
    }
}

TEST(EngineXlate, MapsAPaletteBothWays) {
    ULONG colors[3] = {0x000000, 0xFFFFFF, 0xFF0000};  // black, white, red (red high)
    HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 3, colors, 0, 0, 0);
    HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    ASSERT_NE(indexed, nullptr);
    ASSERT_NE(bgr, nullptr);
    // An indexed palette needs at least one entry, so zero colours are refused. The BGR palette
    // above has none by nature and is accepted.
    EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 0, nullptr, 0, 0, 0), nullptr);

    // An indexed source has few enough values for a table with one translated colour per entry,
    // which is why pulXlate can be read directly below.
    auto toDevice = makeXlate(*lookupPalette(indexed), *lookupPalette(bgr));
    XLATEOBJ* xo = &toDevice->xo;
    EXPECT_EQ(xo->flXlate & XO_TABLE, XO_TABLE);
    ASSERT_EQ(xo->cEntries, 3u);
    EXPECT_EQ(XLATEOBJ_iXlate(xo, 2), 0xFF0000u);
    EXPECT_EQ(xo->pulXlate[1], 0xFFFFFFu);
    ULONG pal[4] = {};
    // The buffer has room for four, but the result is the number of entries that exist, three.
    EXPECT_EQ(XLATEOBJ_cGetPalette(xo, XO_SRCPALETTE, 4, pal), 3u);
    EXPECT_EQ(pal[2], 0xFF0000u);
    EXPECT_EQ(XLATEOBJ_cGetPalette(xo, XO_DESTPALETTE, 4, pal), 0u) << "RGB has no entries";

    auto back = makeXlate(*lookupPalette(bgr), *lookupPalette(indexed));
    // 0xF01010 differs from red by 15, 16 and 16 in its three channels, while white and black are
    // far off in at least one. 0xEEEEEE below is 17 from white in each channel.
    EXPECT_EQ(XLATEOBJ_iXlate(&back->xo, 0xF01010), 2u) << "nearest entry: red";
    EXPECT_EQ(XLATEOBJ_iXlate(&back->xo, 0xEEEEEE), 1u);
    EXPECT_EQ(XLATEOBJ_cGetPalette(&back->xo, XO_DESTPALETTE, 4, pal), 3u);

    // The same palette on both sides leaves nothing to translate, and the flag lets a caller skip
    // the lookup.
    auto same = makeXlate(*lookupPalette(bgr), *lookupPalette(bgr));
    EXPECT_EQ(same->xo.flXlate & XO_TRIVIAL, XO_TRIVIAL);
    EXPECT_TRUE(EngDeletePalette(indexed));
    EXPECT_TRUE(EngDeletePalette(bgr));
    EXPECT_FALSE(EngDeletePalette(bgr));
}

namespace {

// FreeType's own face of the file the engine's "Arial" is, to render the glyphs it should draw.
struct ReferenceFace {
    ReferenceFace() {
        // The face is opened only if the library started. On any failure face is null, which the
        // tests assert on before they render.
        if (FT_Init_FreeType(&lib) == 0 &&
            FT_New_Face(lib, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0,
                        &face) != 0)
            face = nullptr;
    }
    ~ReferenceFace() {
        // The face is released before the library, because FT_Done_FreeType also destroys the
        // faces it still owns and would leave this pointer dangling.
        if (face)
            FT_Done_Face(face);
        if (lib)
            FT_Done_FreeType(lib);
    }
    // The glyph rendered at the size, as the engine renders it; false when FreeType fails.
    bool render(HGLYPH hg, LONG pixels) {
        // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel, so 40 pixels is
        // 2560. A width of zero means the same as the height.
        FT_Set_Char_Size(face, 0, pixels * 64, 72, 72);
        return FT_Load_Glyph(face, hg, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) == 0 &&
               FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) == 0;
    }
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
};

// Whether the engine's bitmap has the size and rows of FreeType's last rendered glyph.
void expectSameBits(const GLYPHBITS* gb, const FT_Bitmap& bm, const std::string& what) {
    // The sizes must agree before rows are compared, or memcmp could run past the smaller bitmap.
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(gb->sizlBitmap.cx, LONG(bm.width)) << what;
    ASSERT_EQ(gb->sizlBitmap.cy, LONG(bm.rows)) << what;
    // The engine's rows are packed to whole bytes, so a width of 25 takes 4. FreeType's rows are
    // stepped by their own pitch, which may be larger. Padding bits in the last byte are compared
    // as well.
    const size_t row = (bm.width + 7) / 8;
    for (unsigned y = 0; y < bm.rows; ++y)
        EXPECT_EQ(std::memcmp(gb->aj + y * row, bm.buffer + y * bm.pitch, row), 0)
            << what << " row " << y;
}

}  // namespace

TEST(EngineFont, GlyphBitmapAndOutlineAreFreeTypesOwn) {
    LOGFONTW lf{};
    // A negative height asks for the em size rather than the cell height, so -40 matches the 40
    // pixels given to the reference face.
    lf.lfHeight = -40;
    lf.lfWeight = FW_NORMAL;
    std::u16string face = u"Arial";
    // The copy brings no terminator; the zeroed LOGFONTW supplies it.
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    auto font = realizeFont(lf);
    ASSERT_NE(font, nullptr);
    FONTOBJ* fo = &font->fo;
    IFIMETRICS* ifi = FONTOBJ_pifi(fo);
    EXPECT_EQ(ifi->fwdUnitsPerEm, 2048);
    // dpwszFamilyName is an offset in bytes from the start of the structure, hence the cast to
    // BYTE* before the addition.
    EXPECT_EQ(
        std::wstring(reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(ifi) + ifi->dpwszFamilyName)),
        L"Arial");
    EXPECT_EQ(fo->flFontType & FO_TYPE_TRUETYPE, FO_TYPE_TRUETYPE);

    HGLYPH hg = font->glyphOf(L'R');
    GLYPHDATA* gd = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)), 1u);
    GLYPHBITS* gb = gd->gdf.pgb;

    ReferenceFace reference;
    ASSERT_NE(reference.face, nullptr);
    FT_Face ft = reference.face;
    ASSERT_TRUE(reference.render(hg, 40));
    expectSameBits(gb, ft->glyph->bitmap, "R");
    EXPECT_EQ(gb->ptlOrigin.x, ft->glyph->bitmap_left);
    // FreeType measures the top of the bitmap upwards from the baseline, while the engine's y runs
    // down, so the sign turns.
    EXPECT_EQ(gb->ptlOrigin.y, -ft->glyph->bitmap_top);
    // FreeType's advance is 26.6 and the engine's is 28.4, so two fraction bits are dropped: 29
    // pixels are 1856 in the first and 464 in the second.
    EXPECT_EQ(gd->fxD, FIX(ft->glyph->advance.x >> 2));

    ASSERT_EQ(FONTOBJ_cGetGlyphs(fo, FO_PATHOBJ, 1, &hg, reinterpret_cast<PVOID*>(&gd)), 1u);
    std::vector<Record> r = enumerate(gd->gdf.ppo);
    ASSERT_FALSE(r.empty());
    // The outline's first point is FreeType's, in 28.4 with y down.
    FT_Load_Glyph(ft, hg, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO);
    const FT_Outline& o = ft->glyph->outline;
    EXPECT_EQ(r[0].points[0].x, FIX(o.points[0].x >> 2));
    // The shift comes before the sign change, and the order matters for values that are not
    // multiples of four: for 5, -(5 >> 2) is -1 but -5 >> 2 is -2.
    EXPECT_EQ(r[0].points[0].y, FIX(-(o.points[0].y >> 2)));
    size_t figures = 0;
    // A contour can span several batches of lines and curves, so only those that begin a subpath
    // are counted.
    for (const Record& rec : r)
        figures += (rec.flags & PD_BEGINSUBPATH) ? 1 : 0;
    EXPECT_EQ(figures, size_t(o.n_contours));
}

TEST(EngineFont, FacesDocumentsNameAreRegistered) {
    struct {
        std::u16string face;
        std::wstring family;
    } cases[] = {
        {u"Times New Roman", L"Times New Roman"},
        {u"courier new", L"Courier New"},
        {u"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF",
         L"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF"},
        {u"EUDC", L"EUDC"},
        {u"No Such Face", L"Arial"},
    };
    for (const auto& c : cases) {
        LOGFONTW lf{};
        lf.lfHeight = -20;
        std::copy(c.face.begin(), c.face.end(), lf.lfFaceName);
        auto font = realizeFont(lf);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->faceName, c.family);
    }
    LOGFONTW lf{};
    lf.lfHeight = -20;
    lf.lfWeight = FW_BOLD;
    std::u16string gothic = u"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF";
    std::copy(gothic.begin(), gothic.end(), lf.lfFaceName);
    auto bold = realizeFont(lf);
    ASSERT_NE(bold, nullptr);
    // Weight is asked for and no bold file exists, so the engine has to embolden the glyphs itself
    // and say so in the flag.
    EXPECT_EQ(bold->fo.flFontType & FO_SIM_BOLD, FO_SIM_BOLD) << "the face has no bold file";
}

namespace {

LOGFONTW arialOf(LONG height, LONG weight, BYTE italic) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    std::u16string face = u"Arial";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    return lf;
}

// Returns the engine's own glyph, not a copy, or null when the engine does not deliver it. The
// tests below rely on this: equal addresses mean shared glyphs.
GLYPHBITS* bitsOf(EngFont& font, WCHAR code) {
    HGLYPH hg = font.glyphOf(code);
    GLYPHDATA* gd = nullptr;
    if (FONTOBJ_cGetGlyphs(&font.fo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)) != 1)
        return nullptr;
    return gd->gdf.pgb;
}

}  // namespace

// A document that makes its fonts anew on every page draws with the glyphs rendered for the
// first page; each realisation stays a font of its own.
TEST(EngineFont, RealisationsOfOneFontShareTheirGlyphs) {
    auto first = realizeFont(arialOf(-92, FW_NORMAL, 0));
    auto again = realizeFont(arialOf(-92, FW_NORMAL, 0));
    ASSERT_TRUE(first && again);
    // Sharing stops at the glyphs. Each realisation keeps a different iUniq, while the next check
    // finds one address for both.
    EXPECT_NE(first->fo.iUniq, again->fo.iUniq);
    EXPECT_EQ(bitsOf(*first, L'g'), bitsOf(*again, L'g'));
    // Each entry differs from the first font in one property, so leaving size, weight or slant out
    // of the sharing would fail exactly one of them.
    struct {
        LOGFONTW lf;
        const char* what;
    } others[] = {
        {arialOf(-93, FW_NORMAL, 0), "another size"},
        {arialOf(-92, FW_BOLD, 0), "the bold face"},
        {arialOf(-92, FW_NORMAL, 1), "the italic face"},
    };
    for (const auto& o : others) {
        auto other = realizeFont(o.lf);
        ASSERT_TRUE(other) << o.what;
        EXPECT_NE(bitsOf(*other, L'g'), bitsOf(*first, L'g')) << o.what;
    }
}

// A font in use keeps its glyphs while many other sizes are realised after it.
TEST(EngineFont, AFontKeepsItsGlyphsPastOtherRealisations) {
    auto font = realizeFont(arialOf(-61, FW_NORMAL, 0));
    ASSERT_TRUE(font);
    GLYPHBITS* before = bitsOf(*font, L'Q');
    ASSERT_NE(before, nullptr);
    // Copies the glyph's header and its pixels, up to (cx + 7) / 8 bytes for each of cy rows, so
    // that the check at the end sees changes in either.
    const std::vector<BYTE> kept(reinterpret_cast<BYTE*>(before),
                                 reinterpret_cast<BYTE*>(before->aj) +
                                     (before->sizlBitmap.cx + 7) / 8 * before->sizlBitmap.cy);
    // Forty sizes, 10 to 49 pixels. A glyph is fetched from each, so they hold real glyph data and
    // are not merely realised.
    for (LONG height = -10; height > -50; --height) {
        auto other = realizeFont(arialOf(height, FW_NORMAL, 0));
        ASSERT_TRUE(other && bitsOf(*other, L'Q')) << "height " << height;
    }
    GLYPHBITS* after = bitsOf(*font, L'Q');
    // The same address alone would not prove the glyph intact, since its memory could have been
    // overwritten; the bytes are compared next.
    ASSERT_EQ(after, before);
    EXPECT_EQ(std::memcmp(after, kept.data(), kept.size()), 0);
}

// Glyphs of one face at two sizes, asked for in turn, are each FreeType's own at their size:
// the face keeps the size it was last given, and is given another one when a glyph needs it.
TEST(EngineFont, GlyphsOfOneFaceAtTwoSizesInTurnHaveTheirOwnSize) {
    auto small = realizeFont(arialOf(-40, FW_NORMAL, 0));
    auto large = realizeFont(arialOf(-73, FW_NORMAL, 0));
    ASSERT_TRUE(small && large);
    ReferenceFace reference;
    ASSERT_NE(reference.face, nullptr);
    // The order switches size between most turns, asks for two large glyphs in a row once, and
    // takes every letter at both sizes. A glyph drawn at the size left by the turn before would
    // differ from the reference.
    struct {
        EngFont* font;
        LONG pixels;
        WCHAR code;
    } turns[] = {{small.get(), 40, L'R'}, {large.get(), 73, L'S'}, {small.get(), 40, L'S'},
                 {large.get(), 73, L'R'}, {large.get(), 73, L'a'}, {small.get(), 40, L'a'}};
    for (const auto& t : turns) {
        GLYPHBITS* gb = bitsOf(*t.font, t.code);
        ASSERT_NE(gb, nullptr);
        ASSERT_TRUE(reference.render(t.font->glyphOf(t.code), t.pixels));
        expectSameBits(gb, reference.face->glyph->bitmap,
                       std::to_string(t.pixels) + " " + char(t.code));
    }
}

// A new DIB section is zeroed, small or large, also where a freed one that was drawn on lay.
TEST(EngineBitmaps, ANewDibSectionIsZeroedWhereverItsMemoryComesFrom) {
    // 4 x 4 at 32 bits is 64 bytes and 1500 x 1500 is nine million, so a small and a large
    // allocation are both tried.
    for (LONG side : {4, 1500}) {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), side, -side, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        const size_t size = size_t(side) * side * 4;
        // The second round matters most: it follows the release of a section of the same size that
        // was filled with 0xAB.
        for (int round = 0; round < 2; ++round) {
            void* bits = nullptr;
            HBITMAP bm = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            ASSERT_NE(bm, nullptr) << side;
            const BYTE* bytes = static_cast<const BYTE*>(bits);
            // Counting the zero bytes checks the whole section. 32-bit rows need no padding, so
            // side * side * 4 is its full size.
            EXPECT_EQ(std::count(bytes, bytes + size, 0), std::ptrdiff_t(size)) << side;
            std::memset(bits, 0xAB, size);
            EXPECT_TRUE(DeleteObject(bm));
        }
    }
}

TEST(EngineBitmaps, BottomUpGetDIBitsReversesRows) {
    struct {
        // BITMAPINFO itself has room for one colour and a 1-bit bitmap needs two, hence the
        // structure with a longer table, cast at the calls.
        BITMAPINFOHEADER h;
        RGBQUAD colors[2];
    } info{{sizeof(BITMAPINFOHEADER), 8, -3, 1, 1, BI_RGB, 0, 0, 0, 2, 0},
           {{255, 255, 255, 0}, {0, 0, 0, 0}}};
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                  &bits, nullptr, 0);
    ASSERT_NE(bm, nullptr);
    BYTE* rows = static_cast<BYTE*>(bits);
    // Rows are padded to four bytes, so eight 1-bit pixels use the first byte of each and the rows
    // begin at 0, 4 and 8.
    rows[0] = 0xF0;  // top row of a top-down DIB
    rows[4] = 0x0F;
    rows[8] = 0x81;

    // The sign of the height now describes the output only. The bitmap keeps its top-down rows, so
    // the last one, 0x81, has to come out first.
    info.h.biHeight = 3;  // ask for bottom-up rows
    // The filler differs from all three row values, so a row that was not written cannot pass.
    std::vector<BYTE> out(12, 0xEE);
    ASSERT_EQ(GetDIBits(nullptr, bm, 0, 3, out.data(), reinterpret_cast<BITMAPINFO*>(&info),
                        DIB_RGB_COLORS),
              3);
    EXPECT_EQ(out[0], 0x81);
    EXPECT_EQ(out[4], 0x0F);
    EXPECT_EQ(out[8], 0xF0);

    // Asking top-down again must give the stored order, which shows that the first read did not
    // turn the bitmap itself.
    info.h.biHeight = -3;
    ASSERT_EQ(GetDIBits(nullptr, bm, 0, 3, out.data(), reinterpret_cast<BITMAPINFO*>(&info),
                        DIB_RGB_COLORS),
              3);
    EXPECT_EQ(out[0], 0xF0);
    EXPECT_TRUE(DeleteObject(bm));
    EXPECT_FALSE(DeleteObject(bm));
}

TEST(EngineBlt, MaskedRopsChooseForegroundOrBackgroundByTheMask) {
    // 8 x 1 bitmaps of 1 bit: the source 1100 1100, the mask 1111 0000, the target 1010 1010.
    auto bitmap = [](BYTE row) {
        // A row of eight 1-bit pixels is one byte, so each case can set up and check a whole
        // surface through its first byte.
        HSURF h = reinterpret_cast<HSURF>(
            EngCreateBitmap(SIZEL{8, 1}, 4, BMF_1BPP, BMF_TOPDOWN, nullptr));
        SURFOBJ* so = EngLockSurface(h);
        static_cast<BYTE*>(so->pvScan0)[0] = row;
        return so;
    };
    // The low byte of the ROP4 applies where the mask is 1 and the high byte where it is 0. In
    // 0xAACC, CC copies the source and AA keeps the target: the left four pixels take the source's
    // 1100 and the right four keep the target's 1010, giving 0xCA. Equal bytes make the mask
    // irrelevant.
    struct {
        ROP4 rop;
        BYTE expected;
    } cases[] = {
        {0xAACC, 0xCA},  // source where the mask is set, target elsewhere
        {0xCCAA, 0xAC},  // target where the mask is set, source elsewhere
        {0x6666, 0x66},  // source XOR target everywhere
        {0xCCCC, 0xCC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rop);
        SURFOBJ* src = bitmap(0xCC);
        SURFOBJ* mask = bitmap(0xF0);
        SURFOBJ* dst = bitmap(0xAA);
        RECTL r{0, 0, 8, 1};
        POINTL origin{0, 0};
        ASSERT_TRUE(EngBitBlt(dst, src, mask, nullptr, nullptr, &r, &origin, &origin, nullptr,
                              nullptr, c.rop));
        EXPECT_EQ(static_cast<BYTE*>(dst->pvScan0)[0], c.expected) << "rop4 " << std::hex << c.rop;
        for (SURFOBJ* so : {src, mask, dst})
            EngDeleteSurface(so->hsurf);
    }
}

TEST(EngineBlt, StretchModesPickOrAverage) {
    // A 2 x 1 source, black then white, stretched into 1 x 1.
    HSURF s =
        reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{2, 1}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
    SURFOBJ* src = EngLockSurface(s);
    BYTE* row = static_cast<BYTE*>(src->pvScan0);
    // At three bytes a pixel this whitens the second pixel; the first stays black from the new
    // bitmap.
    std::memset(row + 3, 0xFF, 3);
    struct {
        ULONG mode;
        // COLORONCOLOR keeps one source pixel, here the black one, so exactly 0 is expected.
        // HALFTONE averages 0 and 255 to about 128, and the range leaves room for differences in
        // rounding.
        int low, high;
    } cases[] = {{COLORONCOLOR, 0, 0}, {HALFTONE, 100, 160}};
    for (const auto& c : cases) {
        HSURF d = reinterpret_cast<HSURF>(
            EngCreateBitmap(SIZEL{1, 1}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
        SURFOBJ* dst = EngLockSurface(d);
        RECTL to{0, 0, 1, 1}, from{0, 0, 2, 1};
        ASSERT_TRUE(EngStretchBlt(dst, src, nullptr, nullptr, nullptr, nullptr, nullptr, &to, &from,
                                  nullptr, c.mode));
        // One channel is enough, as both source pixels have equal red, green and blue.
        int v = static_cast<BYTE*>(dst->pvScan0)[0];
        EXPECT_GE(v, c.low) << "mode " << c.mode;
        EXPECT_LE(v, c.high) << "mode " << c.mode;
        EngDeleteSurface(d);
    }
    EngDeleteSurface(s);
}

// Threads that each take the lock twice over still count every increment: the inner take
// re-enters, the outer ones exclude each other.
TEST(EngineLock, ReentersOnItsThreadAndExcludesOthers) {
    EngineLock lock;
    // A plain long on purpose: without exclusion, simultaneous increments would get lost and the
    // total would fall short of 4 * 20000 = 80000.
    long counter = 0;
    constexpr int kThreads = 4, kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                std::lock_guard<EngineLock> outer(lock);
                // A lock that did not know its owner would block here for good. The inner guard is
                // released first, and the thread still holds the lock until the outer one goes.
                std::lock_guard<EngineLock> inner(lock);
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, long{kThreads} * kRounds);
}

TEST(EngineLock, AWaiterGoesOnOnlyOnceTheOwnerGivesItBack) {
    EngineLock lock;
    std::atomic<bool> entered{false};
    lock.lock();
    // Held twice, so two unlocks are needed before the waiter may enter.
    lock.lock();
    std::thread waiter([&] {
        std::lock_guard<EngineLock> g(lock);
        entered = true;
    });
    // Gives the waiter time to reach the lock. A waiter that is late cannot fail the test, because
    // the check below expects it not to have entered.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The first unlock only lowers the hold from two to one. The pause after it gives a wrongly
    // released waiter time to show itself.
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered) << "entered while held once more";
    lock.unlock();
    // The join returns only once the waiter has had the lock, so the last check does not depend on
    // timing.
    waiter.join();
    EXPECT_TRUE(entered);
}
