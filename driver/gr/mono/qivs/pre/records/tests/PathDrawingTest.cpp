/*
 * Strokes and fills one small path through PathDrawing and decodes what the writer's buffer then
 * holds, so that both the BOOL returned and the exact sequence of records are checked. Path, pen,
 * brushes and clip come from the fixture, and a flush between two calls separates their records.
 * The writer remembers pen, raster operation, colour and clip across calls and flushes until
 * startPage, so the order of calls within a test decides which state records appear. Failure tests
 * tell FALSE from DDI_ERROR.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "driver/gr/mono/qivs/pre/records/PathDrawing.h"
#include "driver/gr/mono/qivs/pre/records/tests/RecordTestSupport.h"

namespace {

using namespace DisplayList;

constexpr MIX kCopyTransparent = 0x0B0D;  // R2_COPYPEN over R2_NOP
constexpr MIX kCopyOpaque = 0x0D0D;
// DDI_ERROR has all bits set, so as a BOOL it is -1. That is nonzero, and a plain truth test would
// count it as success; hence the tests compare exact values.
constexpr BOOL kDdiError = static_cast<BOOL>(DDI_ERROR);

struct PathDeleter {
    void operator()(PATHOBJ* p) const { EngDeletePath(p); }
};

// Coordinates are fixed point with 16 units a pixel: for x = 50 the corners are (50,10), (70,10)
// and (60,30). Both figures are closed, which is why a stroke of this path gives two records and a
// fill gives one.
std::unique_ptr<PATHOBJ, PathDeleter> twoTriangles() {
    std::unique_ptr<PATHOBJ, PathDeleter> p(EngCreatePath());
    for (LONG x : {0, 50}) {
        PATHOBJ_bMoveTo(p.get(), POINTFIX{x * 16, 160});
        POINTFIX rest[2] = {{(x + 20) * 16, 160}, {(x + 10) * 16, 480}};
        PATHOBJ_bPolyLineTo(p.get(), rest, 2);
        PATHOBJ_bCloseFigure(p.get());
    }
    return p;
}

struct PathDrawingTest : ::testing::Test {
    // Declaration order matters: the writer refers to the host and the drawing to the writer, so
    // each must be constructed before, and destroyed after, its user.
    TestRecordHost host;
    DisplayListWriter writer{host};
    PathDrawing drawing{writer};
    std::unique_ptr<PATHOBJ, PathDeleter> path = twoTriangles();
    LINEATTRS cosmetic{};
    // Red sits in the high byte of the solid colour, so 0xFF0000 is recorded as the bytes FF 00
    // 00.
    BRUSHOBJ red{0xFF0000, nullptr, 0};
    BRUSHOBJ blue{0x0000FF, nullptr, 0};
    // In the DDI a solid colour of 0xFFFFFFFF means that the brush is not solid and has to be
    // realized.
    BRUSHOBJ unrealized{0xFFFFFFFF, nullptr, 0};
    CLIPOBJ clip{};

    void SetUp() override {
        clip.iDComplexity = DC_RECT;
        clip.rclBounds = {0, 0, 100, 100};
    }
    // Drains the buffer: a second call returns just what was drawn since the first. The writer's
    // remembered state survives this.
    std::vector<DecodedRecord> records() { return flushedRecords(writer.buffer()); }
};

TEST_F(PathDrawingTest, AStrokeWritesItsStateThenItsPathAndOnlyChangesAfterwards) {
    ASSERT_EQ(
        drawing.strokePath(path.get(), &clip, nullptr, &red, nullptr, &cosmetic, kCopyTransparent),
        TRUE);
    auto r = records();
    EXPECT_EQ(idsOf(r), (std::vector<RecordId>{RecordId::SetLineStyle, RecordId::LineStyleShift,
                                               RecordId::SetLineCap, RecordId::SetLineJoin,
                                               RecordId::DefineBrush, RecordId::SetBackgroundMode,
                                               RecordId::SetRop, RecordId::Rect, RecordId::SetColor,
                                               RecordId::PolyLine, RecordId::PolyLine}));
    // The background half of the mix, R2_NOP, becomes mode 1 (transparent); the foreground half,
    // R2_COPYPEN, becomes the source copy code 0xCC.
    EXPECT_EQ(r[5].as<IdlSetBackgroundMode>()->mode, 1);
    EXPECT_EQ(r[6].as<IdlSetRop>()->rop, 0xCC);
    const auto* colour = r[8].as<SetColorRecord>();
    EXPECT_EQ(colour->head.flags, 0x01);
    EXPECT_EQ(colour->colours[0], (std::array<uint8_t, 3>{0xFF, 0, 0}));

    ASSERT_EQ(
        drawing.strokePath(path.get(), &clip, nullptr, &red, nullptr, &cosmetic, kCopyTransparent),
        TRUE);
    EXPECT_EQ(idsOf(records()), (std::vector<RecordId>{RecordId::PolyLine, RecordId::PolyLine}))
        << "the same state and clip are not written again";

    // The page before ended with a clip in force, so this unclipped stroke has to cancel it
    // explicitly.
    writer.startPage();
    ASSERT_EQ(
        drawing.strokePath(path.get(), nullptr, nullptr, &blue, nullptr, &cosmetic, kCopyOpaque),
        TRUE);
    EXPECT_EQ(
        idsOf(records()),
        (std::vector<RecordId>{RecordId::SetLineStyle, RecordId::LineStyleShift,
                               RecordId::SetLineCap, RecordId::SetLineJoin, RecordId::DefineBrush,
                               RecordId::SetBackgroundMode, RecordId::SetRop, RecordId::ResetClip,
                               RecordId::SetColor, RecordId::PolyLine, RecordId::PolyLine}))
        << "a new page writes every state again, and its unclipped shape a ResetClip";
}

TEST_F(PathDrawingTest, FillsRecordOnePathOfTheirRule) {
    for (FLONG rule : {FP_ALTERNATEMODE, FP_WINDINGMODE}) {
        // Without a new page the second pass would find the colour unchanged and write no
        // SetColor, and r[1] would be another record.
        writer.startPage();
        ASSERT_EQ(drawing.fillPath(path.get(), nullptr, &red, nullptr, kCopyOpaque, rule), TRUE);
        auto r = records();
        ASSERT_EQ(idsOf(r).back(), RecordId::PolyLine);
        const auto* p = r.back().as<PathRecord>();
        // The low bits hold the rule (1 alternate, 2 winding), 0x08 marks closed figures and 0x10
        // more than one subpath: 0x10 + 0x08 + 2 = 0x1A.
        EXPECT_EQ(p->head.flags, rule == FP_WINDINGMODE ? 0x1A : 0x19);
        // Each triangle counts 3 for its start and 3 for each of its two lines, and a record of
        // several subpaths adds 1: 9 + 9 + 1 = 19.
        EXPECT_EQ(p->head.sizeCount, 19u);
        const auto* colour = r[1].as<SetColorRecord>();
        ASSERT_NE(colour, nullptr);
        EXPECT_EQ(colour->head.flags, 0x09) << "opaque: the white background follows";
        EXPECT_EQ(colour->head.length, 12);
    }
}

TEST_F(PathDrawingTest, StrokeAndFillOfSolidBrushesIsOneRecordWithThePenColour) {
    ASSERT_EQ(drawing.strokeAndFillPath(path.get(), nullptr, nullptr, &blue, &cosmetic, &red,
                                        nullptr, kCopyTransparent, FP_WINDINGMODE),
              TRUE);
    auto r = records();
    // With no clip, and none to cancel, nothing stands between the pen state and the colour, so
    // the colour is at 7 and the single path record at 8.
    ASSERT_EQ(r.size(), 9u);
    const auto* colour = r[7].as<SetColorRecord>();
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->head.flags, 0x11);
    EXPECT_EQ(colour->colours[1], (std::array<uint8_t, 3>{0, 0, 0xFF}));
    EXPECT_EQ(r[8].as<PathRecord>()->head.flags, 0x1C);
}

TEST_F(PathDrawingTest, FalseAndDdiErrorAreToldApart) {
    LINEATTRS wideStyled{};
    wideStyled.fl = LA_GEOMETRIC | LA_STYLED;
    wideStyled.elWidth.e = 4;
    // The pen just points at this array, so it has to live until the last stroke below.
    FLOAT_LONG style[2];
    style[0].e = style[1].e = 3;
    wideStyled.cstyle = 2;
    wideStyled.pstyle = style;
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers and reach the
        // fixture through their parameter.
        BOOL (*call)(PathDrawingTest&);
        BOOL result;
    } cases[] = {
        {"a stroke with a brush that is no solid colour",
         [](PathDrawingTest& t) {
             return t.drawing.strokePath(t.path.get(), nullptr, nullptr, &t.unrealized, nullptr,
                                         &t.cosmetic, kCopyOpaque);
         },
         FALSE},
        {"a stroke without a brush",
         [](PathDrawingTest& t) {
             return t.drawing.strokePath(t.path.get(), nullptr, nullptr, nullptr, nullptr,
                                         &t.cosmetic, kCopyOpaque);
         },
         kDdiError},
        {"a fill whose brush cannot be realized",
         [](PathDrawingTest& t) {
             return t.drawing.fillPath(t.path.get(), nullptr, &t.unrealized, nullptr, kCopyOpaque,
                                       0);
         },
         kDdiError},
        {"a fill of nothing",
         [](PathDrawingTest& t) {
             PATHOBJ none{0, 0};
             return t.drawing.fillPath(&none, nullptr, &t.red, nullptr, kCopyOpaque, 0);
         },
         FALSE},
        {"stroke and fill: the fill erred, no stroke",
         [](PathDrawingTest& t) {
             return t.drawing.strokeAndFillPath(t.path.get(), nullptr, nullptr, &t.red, &t.cosmetic,
                                                &t.unrealized, nullptr, kCopyOpaque, 0);
         },
         kDdiError},
        {"stroke and fill: the stroke failed",
         [](PathDrawingTest& t) {
             return t.drawing.strokeAndFillPath(t.path.get(), nullptr, nullptr, &t.unrealized,
                                                &t.cosmetic, &t.red, nullptr, kCopyOpaque, 0);
         },
         FALSE},
    };
    for (const auto& c : cases) {
        // Clears the code left by the previous case, which could otherwise satisfy the check
        // below.
        SetLastError(0);
        EXPECT_EQ(c.call(*this), c.result) << c.what;
        if (c.result == kDdiError) {
            EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << c.what;
        }
    }
    // Throws away what the cases recorded, such as the fill that preceded the failed stroke, so
    // that the emptiness check below sees this last stroke alone.
    records();
    EXPECT_EQ(
        drawing.strokePath(path.get(), nullptr, nullptr, &red, nullptr, &wideStyled, kCopyOpaque),
        FALSE)
        << "a geometric pen that cannot be recorded";
    // The pen is refused before anything is written, so not even a state record remains.
    EXPECT_TRUE(records().empty());
}

TEST_F(PathDrawingTest, ARecordThatCannotBeAllocatedFailsTheCall) {
    // Uses up the first chunk except for the byte that must stay free, so the next record needs a
    // heap chunk, which the host then refuses.
    ASSERT_NE(writer.buffer().allocateRecord(RecordBuffer::kChunkBytes - 1), nullptr);
    host.failAllocations = true;
    EXPECT_EQ(drawing.fillPath(path.get(), nullptr, &red, nullptr, kCopyOpaque, 0), FALSE);
    EXPECT_EQ(
        drawing.strokePath(path.get(), nullptr, nullptr, &red, nullptr, &cosmetic, kCopyOpaque),
        FALSE);
}

}  // namespace
