/*
 * Builds engine paths from short lists of pixel points, records them as strokes, fills, clips or
 * glyph outlines, and compares the result either decoded or as raw bytes. A path goes from
 * makePath through PathRecorder into a RecordBuffer, and a flush hands it to the decoder or to a
 * sink. The clip tests use the same buffer with a ClipCache, which remembers the clip in force and
 * so decides whether a record is needed. Running out of memory is provoked by filling the first
 * chunk and making the host refuse more.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/pre/records/ClipRecorder.h"
#include "driver/gr/mono/qivs/pre/records/PathRecorder.h"
#include "driver/gr/mono/qivs/pre/records/tests/RecordTestSupport.h"

namespace {

using namespace DisplayList;

struct PathDeleter {
    void operator()(PATHOBJ* p) const { EngDeletePath(p); }
};
using Path = std::unique_ptr<PATHOBJ, PathDeleter>;

// Converts whole pixels to fixed point with 4 fraction bits: pixel 300 becomes 4800, or 0x12C0,
// the form seen in the byte dumps below.
POINTFIX px(LONG x, LONG y) {
    return {x * 16, y * 16};
}

// Figures of whole-pixel points: a figure's first point is its start, then lines.
struct Figure {
    // Must not be empty, since makePath reads the first point unconditionally. For a curve, the
    // points after the start come in threes: two control points and an end point.
    std::vector<POINTFIX> points;
    bool closed = true;
    bool bezier = false;
};

Path makePath(std::initializer_list<Figure> figures) {
    Path p(EngCreatePath());
    for (const auto& f : figures) {
        PATHOBJ_bMoveTo(p.get(), f.points[0]);
        std::vector<POINTFIX> rest(f.points.begin() + 1, f.points.end());
        if (f.bezier)
            PATHOBJ_bPolyBezierTo(p.get(), rest.data(), static_cast<ULONG>(rest.size()));
        else
            PATHOBJ_bPolyLineTo(p.get(), rest.data(), static_cast<ULONG>(rest.size()));
        // Closing adds no point of its own: a closed triangle still has a start and two lines in
        // the record.
        if (f.closed)
            PATHOBJ_bCloseFigure(p.get());
    }
    return p;
}

// Covers x to x + 20 and 10 to 30, so triangles at 0 and 50 have the joint bounds (0,10) to
// (70,30).
Figure triangle(LONG x) {
    return {{px(x, 10), px(x + 20, 10), px(x + 10, 30)}};
}

struct PathRecorderTest : ::testing::Test {
    TestRecordHost host;
    RecordBuffer buffer{host};
    PathRecorder paths{buffer};
};

TEST_F(PathRecorderTest, RecordsPathsWithTheirFlagsAndSizeCounts) {
    struct Case {
        const char* what;
        Path path;
        // What the path is for, stored in the low bits of the flags: 0 stroke, 1 alternate fill, 2
        // winding fill, 5 clip.
        uint8_t kind;
        std::vector<RecordId> ids;
        // The kind, plus 0x08 for closed figures and 0x10 when the record holds more than one
        // subpath. The clip case is 0x10 + 0x08 + 5 = 0x1D.
        std::vector<uint8_t> flags;
        std::vector<uint32_t> sizeCounts;
    };
    // Strokes with a closed figure are split into one record a subpath, while fills, clips and
    // wholly open strokes keep their subpaths together. The record type follows the curves met so
    // far, which is why a triangle after a curve is a PolyBezier although it holds just lines.
    Case cases[] = {
        {"one closed square stroked",
         makePath({{{px(0, 0), px(10, 0), px(10, 10), px(0, 10), px(0, 0)}}}),
         0,
         {RecordId::PolyLine},
         {0x08},
         {15}},
        {"two closed triangles stroked",
         makePath({triangle(0), triangle(50)}),
         0,
         {RecordId::PolyLine, RecordId::PolyLine},
         {0x08, 0x08},
         {9, 9}},
        {"two triangles filled, alternate",
         makePath({triangle(0), triangle(50)}),
         1,
         {RecordId::PolyLine},
         {0x19},
         {19}},
        {"two triangles filled, winding",
         makePath({triangle(0), triangle(50)}),
         2,
         {RecordId::PolyLine},
         {0x1A},
         {19}},
        {"an open polyline",
         makePath({{{px(0, 0), px(5, 5), px(9, 0)}, false}}),
         0,
         {RecordId::PolyLine},
         {0x00},
         {9}},
        {"a curve",
         makePath({{{px(0, 0), px(5, 5), px(9, 5), px(9, 0)}, false, true}}),
         1,
         {RecordId::PolyBezier},
         {0x01},
         {10}},
        {"open strokes of two subpaths stay one record",
         makePath({{{px(0, 0), px(5, 5)}, false}, {{px(9, 9), px(20, 20)}, false}}),
         0,
         {RecordId::PolyLine},
         {0x10},
         {13}},
        {"a curve seen makes later subpaths curves too",
         makePath({{{px(0, 0), px(5, 5), px(9, 5), px(9, 0)}, true, true}, triangle(50)}),
         0,
         {RecordId::PolyBezier, RecordId::PolyBezier},
         {0x08, 0x08},
         {10, 9}},
        {"lines before a curve stay lines",
         makePath({triangle(50), {{px(0, 0), px(5, 5), px(9, 5), px(9, 0)}, false, true}}),
         0,
         {RecordId::PolyLine, RecordId::PolyBezier},
         {0x08, 0x00},
         {9, 10}},
        {"a clip path",
         makePath({triangle(0), triangle(50)}),
         5,
         {RecordId::PolyLine},
         {0x1D},
         {19}},
    };
    for (auto& c : cases) {
        ASSERT_NE(paths.recordPath(c.path.get(), c.kind), nullptr) << c.what;
        std::string error;
        // The flush empties the shared buffer, so each case sees its own records alone.
        auto r = flushedRecords(buffer, &error);
        ASSERT_TRUE(error.empty()) << c.what << ": " << error;
        EXPECT_EQ(idsOf(r), c.ids) << c.what;
        for (size_t i = 0; i < r.size() && i < c.flags.size(); ++i) {
            const auto* p = r[i].as<PathRecord>();
            ASSERT_NE(p, nullptr) << c.what;
            EXPECT_EQ(p->head.flags, c.flags[i]) << c.what << " record " << i;
            EXPECT_EQ(p->head.sizeCount, c.sizeCounts[i]) << c.what << " record " << i;
        }
    }
}

TEST_F(PathRecorderTest, CopiesPointsAndWholePathBounds) {
    Path p = makePath({triangle(0), triangle(50)});
    ASSERT_NE(paths.recordPath(p.get(), 0), nullptr);
    auto r = flushedRecords(buffer);
    ASSERT_EQ(r.size(), 2u);
    for (const auto& rec : r) {
        const auto& head = rec.as<PathRecord>()->head;
        // Both records carry the bounds of the whole path: the first triangle by itself would end
        // at 20, not 70.
        EXPECT_EQ(head.bounds.left, 0);
        EXPECT_EQ(head.bounds.top, 10);
        EXPECT_EQ(head.bounds.right, 70);
        EXPECT_EQ(head.bounds.bottom, 30);
    }
    const auto& second = r[1].as<PathRecord>()->subpaths;
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].start, (PointFx{50 * 16, 10 * 16}));
    ASSERT_EQ(second[0].elements.size(), 2u);
    EXPECT_EQ(second[0].elements[1].points[0], (PointFx{60 * 16, 30 * 16}));
    // 28 bytes of head, 12 for the subpath's element count and start, and two line elements of 12
    // each make 64.
    EXPECT_EQ(r[0].length, 28u + 12 + 24) << "the reservation's rest was given back";
}

TEST_F(PathRecorderTest, APathThatCannotBeRecordedLeavesNothing) {
    Path empty(EngCreatePath());
    EXPECT_EQ(paths.recordPath(empty.get(), 1), nullptr);
    EXPECT_EQ(paths.recordPath(nullptr, 1), nullptr);
    // An object the engine did not create: it claims curves, yet its points cannot be read.
    ForeignObject<PATHOBJ> unknown;
    unknown.object.cCurves = 3;
    EXPECT_EQ(paths.recordPath(&unknown, 1), nullptr);

    // Leaves 100 bytes, one of which must stay free. A stroked triangle takes 64 bytes, so two of
    // them (128) cannot fit without a heap chunk.
    ASSERT_NE(buffer.allocateRecord(RecordBuffer::kChunkBytes - 100), nullptr);
    host.failAllocations = true;
    Path big = makePath({triangle(0), triangle(50)});
    EXPECT_EQ(paths.recordPath(big.get(), 0), nullptr) << "no room for the second record";
    // The one record counted is the filler, so nothing of the failed path is left, not even its
    // first triangle.
    EXPECT_EQ(buffer.recordCount(), 1u);
    host.failAllocations = false;
    // The filler was never given contents and could not be decoded, so it has to be dropped before
    // the flush.
    buffer.reset();
    EXPECT_EQ(flushedRecords(buffer).size(), 0u);
}

// A buffer reads its paths into lists it keeps: after a path too large to keep them for and
// one with a curve, a small path is recorded exactly as a fresh buffer records it.
TEST_F(PathRecorderTest, EachPathIsReadAfreshAfterLargerOnes) {
    Figure large;
    // Points run along rows of 300 pixels, so neighbouring points differ and the figure has 4999
    // lines.
    for (LONG i = 0; i < 5000; ++i)
        large.points.push_back(px(i % 300, i / 300));
    // Filled, this is one record of 28 + 12 + 4999 x 12 + 12 + 28 = 60068 bytes, far more than a
    // chunk. Its curve would also turn the next path into a PolyBezier if that were remembered
    // from path to path.
    Path big = makePath({large, {{px(0, 0), px(5, 5), px(9, 0), px(3, 3)}, false, true}});
    Path small = makePath({triangle(7)});
    ASSERT_NE(paths.recordPath(big.get(), 1), nullptr);
    ASSERT_NE(paths.recordPath(small.get(), 1), nullptr);
    TestRecordHost aloneHost;
    RecordBuffer alone{aloneHost};
    // The reference: a recorder and buffer that have seen no other path.
    ASSERT_NE(PathRecorder(alone).recordPath(small.get(), 1), nullptr);

    const auto after = flushedRecords(buffer);
    const auto fresh = flushedRecords(alone);
    ASSERT_EQ(after.size(), 2u);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(after[1].id, fresh[0].id);
    EXPECT_EQ(after[1].length, fresh[0].length);
    const PathRecord* a = after[1].as<PathRecord>();
    const PathRecord* f = fresh[0].as<PathRecord>();
    ASSERT_TRUE(a && f);
    EXPECT_EQ(a->head.flags, f->head.flags);
    EXPECT_EQ(a->head.sizeCount, f->head.sizeCount);
    EXPECT_EQ(a->head.bounds.left, f->head.bounds.left);
    EXPECT_EQ(a->head.bounds.bottom, f->head.bounds.bottom);
    ASSERT_EQ(a->subpaths.size(), 1u);
    ASSERT_EQ(f->subpaths.size(), 1u);
    EXPECT_EQ(a->subpaths[0].start, f->subpaths[0].start);
    ASSERT_EQ(a->subpaths[0].elements.size(), f->subpaths[0].elements.size());
    // Loops over the reference's elements; the size check above keeps the other index in range.
    for (size_t i = 0; i < f->subpaths[0].elements.size(); ++i)
        EXPECT_EQ(a->subpaths[0].elements[i].points, f->subpaths[0].elements[i].points)
            << "element " << i;
}

std::string hexOf(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes)
        out += {digits[b >> 4], digits[b & 15]};
    return out;
}

// The records as they go to the post-processor, byte for byte: heads, subpath heads (element
// count, start), line and curve elements, a figure of its start alone, split strokes.
TEST_F(PathRecorderTest, WritesEachPathRecordByteForByte) {
    // A move with no lines after it still becomes a subpath, with an element count of 0, and adds
    // 3 to the size count.
    const Figure startOnly{{px(3, 4)}, false};
    struct Case {
        const char* what;
        Path path;
        uint8_t kind;
        const char* hex;
    };
    // Numbers are little-endian. In the first case the item head is 0xF5 with length 0x34 = 52: 28
    // for the record head, 12 for the subpath head and 12 for the line. Bounds are in whole pixels
    // (300 is 2c010000), whereas points are in sixteenths (c0120000). A curve element takes 28
    // bytes: its type and three points.
    Case cases[] = {
        {"a line stroked", makePath({{{px(1, 2), px(300, 40)}, false}}), 0,
         "f500000034000000"
         "120000003400000001000000020000002c0100002800000006000000"
         "010000001000000020000000"
         "00000000c012000080020000"},
        {"a closed curve filled",
         makePath({{{px(0, 0), px(5, 5), px(9, 5), px(9, 0)}, true, true}}), 1,
         "f500000044000000"
         "1100090044000000000000000000000009000000050000000a000000"
         "010000000000000000000000"
         "01000000500000005000000090000000500000009000000000000000"},
        {"a curve then lines, winding",
         makePath({{{px(0, 0), px(5, 5), px(9, 5), px(9, 0)}, false, true}, triangle(50)}), 2,
         "f500000068000000"
         "11001a00680000000000000000000000460000001e00000014000000"
         "010000000000000000000000"
         "01000000500000005000000090000000500000009000000000000000"
         "0200000020030000a0000000"
         "0000000060040000a0000000"
         "00000000c0030000e0010000"},
        {"two closed triangles stroked one record each", makePath({triangle(0), triangle(50)}), 0,
         "f500000080000000"
         "1200080040000000000000000a000000460000001e00000009000000"
         "0200000000000000a0000000"
         "0000000040010000a0000000"
         "00000000a0000000e0010000"
         "1200080040000000000000000a000000460000001e00000009000000"
         "0200000020030000a0000000"
         "0000000060040000a0000000"
         "00000000c0030000e0010000"},
        {"a start alone after a line", makePath({{{px(0, 0), px(5, 5)}, false}, startOnly}), 0,
         "f500000040000000"
         "1200100040000000000000000000000005000000050000000a000000"
         "010000000000000000000000"
         "000000005000000050000000"
         "000000003000000040000000"},
    };
    for (auto& c : cases) {
        ASSERT_NE(paths.recordPath(c.path.get(), c.kind), nullptr) << c.what;
        // A sink for each case, so its bytes begin with this case's item head.
        PostProcessorSink sink;
        sink.bindTo(buffer);
        ASSERT_TRUE(buffer.flush()) << c.what;
        // The sink dies at the end of this pass, so the buffer must not stay bound to it.
        buffer.unbind();
        EXPECT_EQ(hexOf(sink.bytes), c.hex) << c.what;
    }
}

// A glyph outline: the size count, then its subpaths moved to the bounds' top-left corner.
TEST_F(PathRecorderTest, WritesAnOutlineFromItsBoundsCorner) {
    Path p =
        makePath({triangle(40), {{px(45, 12), px(50, 20), px(55, 20), px(58, 12)}, true, true}});
    GlyphOutlineData outline;
    ASSERT_TRUE(PathRecorder::recordOutline(p.get(), outline));
    // The outline's bounds stay in fixed point, unlike those of a path record. The bytes are
    // relative to this corner: the curve's start (45,12) becomes (5,2), written as 0x50 and 0x20.
    EXPECT_EQ(outline.bounds.xLeft, 40 * 16);
    EXPECT_EQ(outline.bounds.yTop, 10 * 16);
    EXPECT_EQ(hexOf(outline.bytes),
              "14000000"
              "020000000000000000000000"
              "000000004001000000000000"
              "00000000a000000040010000"
              "010000005000000020000000"
              "01000000a0000000a0000000f0000000a00000002001000020000000");
    EXPECT_FALSE(PathRecorder::recordOutline(nullptr, outline));
}

TEST_F(PathRecorderTest, FilledRectanglesHoldTheRectangleTwice) {
    ASSERT_NE(paths.writeFilledRect(RECTL{1, 2, 30, 40}), nullptr);
    auto r = flushedRecords(buffer);
    ASSERT_EQ(r.size(), 1u);
    const auto* rect = r[0].as<RectRecord>();
    EXPECT_EQ(rect->head.kind, 1);
    // A clip rectangle's record takes 24 bytes; the second copy of the rectangle adds 16.
    EXPECT_EQ(rect->head.length, 40u);
    ASSERT_TRUE(rect->second.has_value());
    EXPECT_EQ(rect->second->right, 30);
    EXPECT_EQ(rect->head.rect.bottom, 40);
}

struct ClipRecorderTest : ::testing::Test {
    TestRecordHost host;
    RecordBuffer buffer{host};
    // Shared by reference with the recorder, so a test can change the remembered clip directly,
    // for instance to imitate a new page.
    ClipCache cache;
    ClipRecorder clips{buffer, cache};

    static CLIPOBJ rectClip(LONG right) {
        CLIPOBJ c{};
        c.iDComplexity = DC_RECT;
        c.rclBounds = {10, 20, right, 200};
        return c;
    }
};

TEST_F(ClipRecorderTest, WritesEachClipOnceAPage) {
    // A value-initialized CLIPOBJ has complexity DC_TRIVIAL, which counts as no clip, just like a
    // null pointer.
    CLIPOBJ a = rectClip(100), b = rectClip(150), trivial{};
    // Nothing was clipped before, so there is nothing to cancel and no record is written.
    EXPECT_EQ(clips.recordClip(nullptr), ClipResult::None);
    EXPECT_EQ(clips.recordClip(&a), ClipResult::Clipped);
    // The result reports that a clip is in force, not that a record was written: this repeat
    // writes none.
    EXPECT_EQ(clips.recordClip(&a), ClipResult::Clipped);
    EXPECT_EQ(clips.recordClip(&b), ClipResult::Clipped);
    // Follows a clipped call, so it writes the ResetClip; the null clip after it finds none in
    // force and writes nothing.
    EXPECT_EQ(clips.recordClip(&trivial), ClipResult::None);
    EXPECT_EQ(clips.recordClip(nullptr), ClipResult::None);
    auto r = flushedRecords(buffer);
    ASSERT_EQ(idsOf(r),
              (std::vector<RecordId>{RecordId::Rect, RecordId::Rect, RecordId::ResetClip}));
    EXPECT_EQ(r[0].as<RectRecord>()->head.kind, 5);
    EXPECT_EQ(r[0].length, 24u);
    EXPECT_EQ(r[1].as<RectRecord>()->head.rect.right, 150);

    // A new page: the same rectangle again, and after a clipped page a ResetClip first.
    EXPECT_EQ(clips.recordClip(&a), ClipResult::Clipped);
    // Invalidating the cache makes the same rectangle count as new, yet whether a clip was in
    // force is still known, as the ResetClip for the null clip below shows.
    cache.valid = false;
    EXPECT_EQ(clips.recordClip(&a), ClipResult::Clipped);
    cache.valid = false;
    EXPECT_EQ(clips.recordClip(nullptr), ClipResult::None);
    EXPECT_EQ(idsOf(flushedRecords(buffer)),
              (std::vector<RecordId>{RecordId::Rect, RecordId::Rect, RecordId::ResetClip}));
}

TEST_F(ClipRecorderTest, FailsWhenNoRecordOrClipPathCanBeHad) {
    // A complex clip is recorded from its path, which the engine cannot supply for an object it
    // did not create.
    ForeignObject<CLIPOBJ> complex;
    complex.object.iDComplexity = DC_COMPLEX;
    complex.object.iUniq = 7;
    EXPECT_EQ(clips.recordClip(&complex), ClipResult::Failed) << "the engine gives no path";
    ASSERT_NE(buffer.allocateRecord(RecordBuffer::kChunkBytes - 1), nullptr);
    host.failAllocations = true;
    CLIPOBJ a = rectClip(100);
    EXPECT_EQ(clips.recordClip(&a), ClipResult::Failed);
    // Set by hand so that a clip appears to be in force; otherwise the null clip would need no
    // record and could not fail.
    cache.state = ClipCache::kRect;
    EXPECT_EQ(clips.recordClip(nullptr), ClipResult::Failed) << "no room for ResetClip";
}

}  // namespace
