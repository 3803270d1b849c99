// Scan conversion of graphics records: the two point grids, the paths built from records, the
// span groups of each pass, their output band by band (read back with the reference decoder),
// saved clips, and the trimming of overdrawn span fills.
#include <set>

#include "driver/gr/mono/qivs/post/postprocessor/dl_out_graph.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/geregion.h"
#include "driver/gr/mono/qivs/post/postprocessor/scanconv.h"
#include "driver/gr/mono/qivs/post/postprocessor/spanpack.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/BandingFixture.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/RegionCapture.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsSpanBlock.h"

using namespace BandingTesting;

namespace {

// Turns hand-built PolyLine and PolyBezier records into spans and checks them at each stage: the
// path in the engine, the span groups hung on a BANDINFO, and the commands written for a band.
// pathRecord makes the input, scTrans or dobanding converts it, and the decoded commands are
// painted into a pixel set that can be held against the engine's own painting. The device is the
// shared state: band_top and band_bottom choose the rows written, pending holds the wanted
// graphics state and sent what the printer was last given. Span groups and saved clips are pool
// memory and go back by an explicit free, by the last band or by end_dobanding.
constexpr uint8_t kStroke = 0;
constexpr uint8_t kFill = 1;
constexpr uint8_t kFillStroke = 3;
// Lies above the three bits of the paint kind, so kFill | kClosed is 9 and 9 & 7 still gives kind
// 1.
constexpr uint8_t kClosed = 0x08;

using Pixels = RegionTest::Pixels;

// A PolyLine or PolyBezier record of one sub-path; points in 28.4.
Bytes pathRecord(uint8_t id, uint8_t flags, std::vector<std::pair<int32_t, int32_t>> pts,
                 uint8_t flags2 = SDL_SCAN_CONVERT) {
    // The extremes start inverted so that the first point sets all four. Right and bottom are
    // exclusive: a point at 174 lies in pixel 174 >> 4 = 10 and gives left 10, right 11. The shift
    // rounds down, so -1 falls in pixel -1. At least one point is needed, since pts[0] is read
    // below.
    int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
    for (const auto& [x, y] : pts)
        l = std::min(l, x >> 4), t = std::min(t, y >> 4), r = std::max(r, (x >> 4) + 1),
        b = std::max(b, (y >> 4) + 1);
    Record rec;
    // The header is 28 bytes: four single bytes, a zero word, the box of 16 and the total point
    // count. The tests that call the sub-path readers directly therefore start at data() + 28.
    rec.u8(id).u8(0).u8(flags).u8(flags2).u32(0).box(l, t, r, b).u32(uint32_t(pts.size()));
    // The sub-path's own count leaves out its start point: three points are written as a total of
    // 3, then 2, the start, and two further points with a zero word before each.
    rec.u32(uint32_t(pts.size() - 1)).i32(pts[0].first).i32(pts[0].second);
    for (size_t i = 1; i < pts.size(); ++i)
        rec.u32(0).i32(pts[i].first).i32(pts[i].second);
    return rec.done();
}

std::vector<GEELEMENT> pathElements(GECONTEXT* ge) {
    std::vector<GEELEMENT> out;
    GEPATHBLOCK* block = ge->path.first;
    // The walk starts on the placeholder in front of the first block's elements, so it steps
    // before it copies, and a path whose last element is still that placeholder gives an empty
    // vector. ge_nextelement takes the block by address because the next element may lie in
    // another block.
    for (GEELEMENT* e = &block->before; e != ge->path.last;) {
        e = ge_nextelement(&block, e);
        out.push_back(*e);
    }
    return out;
}

int groupCount(const BANDINFO& info) {
    int n = 0;
    for (auto* g = static_cast<SPANGROUP*>(info.spans); g; g = g->next)
        ++n;
    return n;
}

class ScanRecordTest : public BandingTest {
  protected:
    // The pixels a band's commands cover: rectangles, span blocks and single spans.
    Pixels covered(const std::vector<Command>& commands) {
        // Being a set, this hides pixels painted twice; it tells only which pixels are covered.
        Pixels out;
        for (const Command& c : commands) {
            if (c.opcode == Op::kRect) {
                // A rectangle's right and bottom are exclusive, while a span's x2 further down is
                // inclusive. Arguments 5, 0, 100, 1001, 200 cover columns 0 to 1000 and rows 100
                // to 199; the first argument is not a coordinate.
                for (int64_t y = c.args.at(2); y < c.args.at(4); ++y)
                    for (int64_t x = c.args.at(1); x < c.args.at(3); ++x)
                        out.insert({int32_t(x), int32_t(y)});
            } else if (c.opcode == Op::kSpans) {
                const QivsStream::DecodedSpanBlock block = QivsStream::decodeSpanBlock(c.data, 2);
                std::vector<QivsStream::BlockSpan> spans = block.spans;
                // Data that does not decode as a block is accepted only as a single span of six
                // bytes, three signed big-endian words. The bytes 0x01 0x2C give 1 * 256 + 44 =
                // 300, and the cast to int16_t makes 0xFFFF come out as -1.
                if (!block.ok()) {
                    EXPECT_EQ(c.data.size(), 6u) << block.error;
                    auto be16 = [&](size_t i) { return int16_t(c.data[i] << 8 | c.data[i + 1]); };
                    spans = {{be16(0), be16(2), be16(4)}};
                }
                for (const auto& s : spans)
                    for (int64_t x = s.x1; x <= s.x2; ++x)
                        out.insert({int32_t(x), int32_t(s.y)});
            }
        }
        return out;
    }
    // The record banded alone, after a ResetClip: each band's pixels, every one checked to lie in
    // its band's rows; the commands in banded.
    std::vector<Pixels> bandedPixels(const Bytes& record, Banded* banded = nullptr) {
        // Both the engine's clip and the recorded one are reset first, so a clip left by earlier
        // work cannot cut the record's pixels.
        EXPECT_EQ(ge_initclip(dev->ge), 1);
        add(state(SDL_RESETCLIP, 0));
        add(record);
        EXPECT_EQ(dobanding(&ctx, dev.get()), 1);
        Banded own;
        // The commands go to the caller's object if there is one and to a local one otherwise, so
        // the rest need not test for null.
        Banded& b = banded ? *banded : own;
        b = band();
        EXPECT_EQ(b.bands.size(), 5u);
        std::vector<Pixels> out;
        for (size_t i = 0; i < b.bands.size(); ++i) {
            out.push_back(covered(b.bands[i]));
            for (const auto& p : out.back()) {
                // Rows are counted from the top of the page, not of the band: band 2 may hold rows
                // 200 to 299 only.
                EXPECT_GE(p.second, int32_t(i) * 100) << "band " << i;
                EXPECT_LT(p.second, int32_t(i + 1) * 100) << "band " << i;
            }
        }
        return out;
    }
    // What the engine itself paints of the record's path, for comparison.
    Pixels engineFill(const Bytes& record, int kind) {
        RegionTest::Capture capture;
        // The converter takes a writable pointer, so it is given a copy and the caller's record
        // stays as it was built.
        Bytes copy = record;
        ge_newpath(dev->ge);
        capture.install(dev->ge->raster);
        EXPECT_EQ(sc_polybezier(&ctx, dev.get(), copy.data(), kind), 1);
        // The capture is a local object and the raster outlives it, so the callback has to be
        // taken out before returning.
        dev->ge->raster->callback = nullptr;
        return capture.pixels;
    }
};

TEST_F(ScanRecordTest, PolyLinePointsLoseTheirFractionPolyBezierPointsKeepIt) {
    // 174 in 28.4 is 10.875: a PolyLine point lands on 10, a PolyBezier point keeps it.
    struct Case {
        uint8_t id;
        float x;
    } cases[] = {{SDL_POLYLINE, 10.0f}, {SDL_POLYBEZIER, 10.875f}};
    for (const Case& c : cases) {
        Bytes rec = pathRecord(c.id, kStroke, {{174, 174}, {400, 174}});
        const BYTE* next = nullptr;
        ge_newpath(dev->ge);
        const BYTE* end = rec.data() + rec.size();
        const int added =
            c.id == SDL_POLYLINE
                ? sc_add_polyline(&ctx, dev.get(), rec.data() + 28, end, 1, kStroke, &next)
                : sc_add_polybezier(&ctx, dev.get(), rec.data() + 28, end, 1, kStroke, &next);
        // The readers answer 0 for success and leave next behind the sub-path they consumed; with
        // one sub-path that is the end of the record.
        ASSERT_EQ(added, 0);
        EXPECT_EQ(next, end);
        const std::vector<GEELEMENT> e = pathElements(dev->ge);
        // The move and one line; an open stroke adds no closing element that would make it three.
        ASSERT_EQ(e.size(), 2u) << int(c.id);
        EXPECT_EQ(e[0].x, c.x) << int(c.id);
        EXPECT_EQ(e[0].y, c.x) << int(c.id);
    }
    // -1 in 28.4 lies below 0 on both grids.
    Bytes rec = pathRecord(SDL_POLYBEZIER, kStroke, {{-1, -1}, {16, 16}});
    const BYTE* next = nullptr;
    ge_newpath(dev->ge);
    ASSERT_EQ(sc_add_polybezier(&ctx, dev.get(), rec.data() + 28, rec.data() + rec.size(), 1,
                                kStroke, &next),
              0);
    // The value is -1 / 16, kept exactly and not rounded towards 0.
    EXPECT_EQ(pathElements(dev->ge)[0].x, -0.0625f);
}

TEST_F(ScanRecordTest, SubpathsCloseByOpenFlagAndPaintKind) {
    // A fill is closed even when its record says open, unless its last point is already the first
    // one. A stroke follows the flag alone, because a closing segment would be visible as a line
    // of its own.
    struct Case {
        const char* what;
        uint8_t flags;
        std::vector<std::pair<int32_t, int32_t>> pts;
        int closepaths;
    } cases[] = {
        {"open fill back at its start", kFill, {{16, 16}, {160, 16}, {160, 160}, {16, 16}}, 0},
        {"open fill ending elsewhere", kFill, {{16, 16}, {160, 16}, {160, 160}}, 1},
        {"open stroke", kStroke, {{16, 16}, {160, 16}, {160, 160}}, 0},
        {"closed stroke", kStroke | kClosed, {{16, 16}, {160, 16}, {160, 160}}, 1},
    };
    for (const Case& c : cases) {
        Bytes rec = pathRecord(SDL_POLYLINE, c.flags, c.pts);
        const BYTE* next = nullptr;
        ge_newpath(dev->ge);
        const int open = (c.flags & kClosed) ? 0 : 1;
        ASSERT_EQ(sc_add_polyline(&ctx, dev.get(), rec.data() + 28, rec.data() + rec.size(), open,
                                  c.flags & 7, &next),
                  0)
            << c.what;
        int closes = 0;
        for (const GEELEMENT& e : pathElements(dev->ge))
            closes += e.opcode == GE_CLOSEPATH;
        EXPECT_EQ(closes, c.closepaths) << c.what;
    }
    // A stroked PolyBezier takes round joins whatever the pending join.
    dev->ge->stroke->cap_join = GE_CAP_FLAT | GE_JOIN_BEVEL;
    Bytes rec = pathRecord(SDL_POLYBEZIER, kStroke, {{16, 16}, {160, 16}});
    const BYTE* next = nullptr;
    ASSERT_EQ(sc_add_polybezier(&ctx, dev.get(), rec.data() + 28, rec.data() + rec.size(), 1,
                                kStroke, &next),
              0);
    // Only the join half of cap_join changes: the bevel becomes round and the flat cap set above
    // stays.
    EXPECT_EQ(dev->ge->stroke->cap_join, GE_CAP_FLAT | GE_JOIN_ROUND);
}

TEST_F(ScanRecordTest, TruncatedSubpathsAreRefused) {
    const Bytes whole = pathRecord(SDL_POLYLINE, kFill, {{16, 16}, {160, 16}, {160, 160}});
    // The record is 28 + 12 + 2 * 12 = 64 bytes long, so every end from 28, with no sub-path byte
    // at all, to 63, one byte short, is tried. Each must give -1, whether the cut falls in the
    // count, the start point or a later point.
    for (size_t cut = 28; cut < whole.size(); ++cut) {
        const BYTE* next = nullptr;
        ge_newpath(dev->ge);
        EXPECT_EQ(sc_add_polyline(&ctx, dev.get(), whole.data() + 28, whole.data() + cut, 1, kFill,
                                  &next),
                  -1)
            << "cut at " << cut;
    }
}

TEST_F(ScanRecordTest, APaintWhoseSpansCannotBeKeptFails) {
    // The span callback answers 0 when it cannot keep the spans (its pool is exhausted): the
    // fills, and the stroke in both modes, fail with it instead of counting as painted.
    struct Case {
        const char* what;
        int kind;
        BYTE rop;
    } cases[] = {
        {"stroke, outline", kStroke, 0x66},
        {"stroke, direct", kStroke, 0xCC},
        {"even-odd fill", 1, 0xCC},
        {"winding fill", 2, 0xCC},
    };
    GERASTER* raster = dev->ge->raster;
    for (const Case& c : cases) {
        // Stands in for a span callback that has no room. The paint has to pass this 0 on as its
        // own result, or a page would lose objects without an error.
        raster->callback = [](int, GEREGION*, unsigned, void**) { return 0; };
        raster->user_count = 0;
        // The raster operation chooses how the stroke is made: 0x66 goes by the outline and 0xCC
        // directly, so both routes to the callback are covered.
        dev->pending.rop = c.rop;
        ge_setlinewidth(dev->ge, 9);
        ASSERT_EQ(ge_newpath(dev->ge), 1);
        const GEPOINT start = {10, 10};
        ASSERT_EQ(ge_moveto(dev->ge, &start), 1);
        ASSERT_EQ(ge_curveto(dev->ge, 60, 0, 90, 80, 40, 90), 1);
        ASSERT_EQ(ge_linetoxy(dev->ge, 10, 60), 1);
        EXPECT_EQ(sc_paint(c.kind, dev.get()), 0) << c.what;
        raster->callback = nullptr;
    }
}

TEST_F(ScanRecordTest, FillAndStrokeGivesTwoGroupsFillFirst) {
    Bytes rec = pathRecord(SDL_POLYLINE, kFillStroke, {{160, 160}, {800, 160}, {800, 640}});
    BANDINFO info{};
    info.record = rec.data();
    ASSERT_EQ(scTrans(&ctx, rec.data(), &info, dev.get()), 0);
    ASSERT_EQ(groupCount(info), 2);
    // The groups are written in list order, so the fill has to come first for the stroke to lie on
    // top of it. The head's last points at the tail of the list.
    auto* first = static_cast<SPANGROUP*>(info.spans);
    EXPECT_EQ(first->kind, 1);
    EXPECT_EQ(first->next->kind, 0);
    EXPECT_EQ(first->last, first->next);
    EXPECT_NE(first->regions, nullptr);
    EXPECT_NE(first->next->regions, nullptr);
    // Written in its last band, the groups go back to the pool.
    info.countdown = -1;
    // The path covers rows 10 to 40, so this one band meets both groups.
    dev->band_top = 0;
    dev->band_bottom = 100;
    ASSERT_EQ(out_span_groups(&ctx, dev.get(), &info), 1);
    EXPECT_EQ(info.spans, nullptr);
    EXPECT_EQ(out_span_groups(&ctx, dev.get(), &info), 1);  // nothing more to write
}

TEST_F(ScanRecordTest, FillAndStrokePassesTakeTheirOwnColours) {
    // A two-colour record: fill 10 20 30, stroke 40 50 60.
    const BYTE twoColours[10] = {0x30, 10, 0x11, 0, 10, 20, 30, 40, 50, 60};
    std::memcpy(dev->pending.color, twoColours, sizeof twoColours);
    Bytes rec = pathRecord(SDL_POLYLINE, kFillStroke, {{160, 160}, {800, 160}, {800, 640}});
    BANDINFO info{};
    info.record = rec.data();
    ASSERT_EQ(scTrans(&ctx, rec.data(), &info, dev.get()), 0);
    dev->band_top = 0;
    dev->band_bottom = 100;
    info.countdown = -1;
    ASSERT_EQ(out_span_groups(&ctx, dev.get(), &info), 1);
    std::vector<std::string> colours;
    for (const Command& c : decoded())
        if (c.opcode == Op::kColor)
            colours.push_back(QivsStream::toString(c));
    // The colours are read by position: the first is the fill's triple alone, the last but one the
    // stroke's, and the last the record with both triples.
    ASSERT_GE(colours.size(), 3u);
    EXPECT_NE(colours.front().find("10 20 30"), std::string::npos) << colours.front();
    EXPECT_EQ(colours.front().find("40 50 60"), std::string::npos) << colours.front();
    EXPECT_NE(colours[colours.size() - 2].find("40 50 60"), std::string::npos);
    // The whole record goes out again at the end, and the next colour is sent whatever it is.
    EXPECT_NE(colours.back().find("10 20 30 40 50 60"), std::string::npos) << colours.back();
    EXPECT_EQ(dev->force_color, 1);
}

TEST_F(ScanRecordTest, BandingEndReturnsWhatAFailedPageLeft) {
    // A drawn object's groups that never reached their last band go back to the pool; a clip
    // record converted again keeps the clip saved from it.
    Bytes fill = pathRecord(SDL_POLYLINE, kFill | kClosed, {{160, 160}, {800, 160}, {800, 640}});
    Bytes clipRecord = pathRecord(SDL_POLYLINE, 5, {{0, 0}, {8000, 0}, {8000, 8000}});
    BANDINFO infos[2] = {};
    infos[0].record = clipRecord.data();
    infos[1].record = fill.data();
    // Taken before the first conversion, so that the equality at the end covers the clip, the
    // fill's groups and the engine's own records together.
    const uint64_t before = pool_->in_use;
    ASSERT_EQ(scTrans(&ctx, clipRecord.data(), &infos[0], dev.get()), 0);
    // sc_save_clip takes no BANDINFO; it finds the clip record through the pending state, so this
    // has to be set before the call.
    dev->pending.clip = &infos[0];
    dev->pending.clip_kind = CLIP_PATH;
    ASSERT_EQ(sc_save_clip(dev.get()), 1);
    void* saved = infos[0].spans;
    // The engine has converted the clip again, but the saved groups must stay the same pointer:
    // replacing them would lose the first ones to the pool.
    ASSERT_EQ(scTrans(&ctx, clipRecord.data(), &infos[0], dev.get()), 0);
    EXPECT_EQ(infos[0].spans, saved);
    ASSERT_EQ(scTrans(&ctx, fill.data(), &infos[1], dev.get()), 0);
    ASSERT_NE(infos[1].spans, nullptr);
    EXPECT_GT(pool_->in_use, before);
    // end_dobanding finds what is left through this array and its count. The array lives on the
    // stack here, so the pointer is cleared straight after the call.
    dev->band_infos = infos;
    dev->band_info_count = 2;
    end_dobanding(dev.get());
    dev->band_infos = nullptr;
    EXPECT_EQ(infos[0].spans, nullptr);
    EXPECT_EQ(infos[1].spans, nullptr);
    ASSERT_EQ(ge_initclip(dev->ge), 1);  // the engine's own records: the clip, the fill's
    EXPECT_EQ(pool_->in_use, before);
}

TEST_F(ScanRecordTest, PointsAtTheEndsOfTwentyEightFourAreConverted) {
    // Raw values at the ends of the 32-bit range, on both grids, filled and stroked.
    const int32_t lo = INT32_MIN, hi = INT32_MAX;
    for (const uint8_t id : {SDL_POLYLINE, SDL_POLYBEZIER}) {
        for (const uint8_t kind : {kFill, kStroke}) {
            Bytes rec =
                pathRecord(id, kind | kClosed, {{lo, lo}, {hi, lo}, {hi, hi}, {lo, 80 * 16}});
            BANDINFO info{};
            info.record = rec.data();
            ASSERT_EQ(scTrans(&ctx, rec.data(), &info, dev.get()), 0) << int(id) << int(kind);
            const Pixels got = [&] {
                Pixels p;
                for (auto* g = static_cast<SPANGROUP*>(info.spans); g; g = g->next)
                    for (const GEREGION* r = g->regions; r; r = r->next)
                        RegionTest::addRegion(p, r);
                return p;
            }();
            // The lower edge runs from row 80 at the far left to the end of the range at the far
            // right. Near column 0, half way along, it is about 67 million rows down, so the whole
            // page of 1000 by 500 lies inside the fill, its last pixel included.
            if (kind == kFill) {
                EXPECT_EQ(got.count({500, 10}), 1u) << int(id);
                EXPECT_EQ(got.count({999, 499}), 1u) << int(id);
            }
            // A stroke is held only to these bounds, since it need not touch the page at all;
            // coordinates that wrapped round would show here as pixels off the raster.
            for (const auto& px : got) {
                ASSERT_GE(px.first, 0);
                ASSERT_LT(px.first, 1000);
                ASSERT_GE(px.second, 0);
                ASSERT_LT(px.second, 500);
            }
            free_span_groups(dev.get(), info.spans);
        }
    }
}

TEST_F(ScanRecordTest, ARecordThePrinterCannotDrawReachesExactlyItsBandsAsSpans) {
    // A triangle over rows 150 to 260: bands 1 and 2 of five 100-row bands.
    const Bytes rec =
        pathRecord(SDL_POLYLINE, kFill | kClosed,
                   {{100 * 16, 150 * 16}, {600 * 16, 180 * 16}, {300 * 16, 260 * 16}});
    // Painted through the engine without any banding, so a row lost or doubled where two bands
    // meet shows as a difference from the union below.
    const Pixels expected = engineFill(rec, kFill);
    ASSERT_FALSE(expected.empty());
    Banded b;
    const std::vector<Pixels> bands = bandedPixels(rec, &b);
    ASSERT_EQ(bands.size(), 5u);
    Pixels all;
    for (int i = 0; i < 5; ++i) {
        // The bands outside the triangle may hold no command at all, which asks more than no
        // pixels: a stray colour or clip reset would fail here.
        if (i == 0 || i > 2)
            EXPECT_TRUE(b.bands[i].empty()) << i << ": " << names(b.bands[i]);
        else
            EXPECT_FALSE(bands[i].empty()) << i;
        all.insert(bands[i].begin(), bands[i].end());
    }
    EXPECT_EQ(all, expected) << RegionTest::rows(all);
}

TEST_F(ScanRecordTest, AWideStrokeKeepsItsPiecesSmallAndWritesThemWhole) {
    // A zigzag of 40 points 21 pixels wide with round joins over all five bands, stroked
    // directly: a piece a segment and a round dot a point, each kept for the bands it meets.
    dev->page_pen_width = 21;
    // The pen width is read from the page's value, so this call has to follow the assignment
    // above.
    sc_init_line_attr(&ctx, dev.get());
    std::vector<std::pair<int32_t, int32_t>> points;
    // Even points climb from row 30 to row 220 and odd ones stay at 460. The first segment alone
    // therefore runs through all five bands, and the last point, at column 40 + 22 * 39 = 898,
    // stays clear of the right edge.
    for (int i = 0; i < 40; ++i)
        points.push_back({(40 + 22 * i) * 16, (i % 2 ? 460 : 30 + 5 * i) * 16});
    const Bytes rec = pathRecord(SDL_POLYLINE, kStroke, points);
    sc_set_line_attr(&ctx, dev.get());
    const Pixels expected = engineFill(rec, kStroke);
    ASSERT_FALSE(expected.empty());

    // The spans are kept packed, the dots as references to one copy of the dot they repeat.
    Bytes copy = rec;
    BANDINFO info{};
    info.record = copy.data();
    ASSERT_EQ(scTrans(&ctx, copy.data(), &info, dev.get()), 0);
    ASSERT_EQ(groupCount(info), 1);
    std::set<const GEREGION*> dotCopies;
    int packed = 0, references = 0;
    Pixels kept;
    for (const GEREGION* r = static_cast<SPANGROUP*>(info.spans)->regions; r; r = r->next) {
        if (r->flags & GE_REGION_TRANSLATED) {
            ++references;
            // A translated region holds only an offset to another one; resolving it and collecting
            // the targets in a set counts how many real dots were kept.
            dotCopies.insert(ge_regionref(const_cast<GEREGION*>(r)));
        }
        packed += (r->flags & SC_REGION_PACKED) ? 1 : 0;
        RegionTest::addRegion(kept, r);
    }
    free_span_groups(dev.get(), info.spans);
    EXPECT_EQ(kept, expected);
    // Forty points make 39 segments, each of which must have been packed.
    EXPECT_GE(packed, 39);
    // Of the 40 dots at least 30 must be references. Without sharing, each dot would carry spans
    // of its own and the set of copies would grow with the number of points.
    EXPECT_GE(references, 30);
    EXPECT_LE(dotCopies.size(), 2u);

    // Banded, every band has its rows of the stroke and nothing else.
    Pixels all;
    for (const Pixels& band : bandedPixels(rec)) {
        EXPECT_FALSE(band.empty());
        all.insert(band.begin(), band.end());
    }
    EXPECT_EQ(all, expected) << RegionTest::rows(all);
}

TEST_F(ScanRecordTest, RegionRectanglesOfFiveRowsAreRectangleCommands) {
    dev->band_top = 100;
    dev->band_bottom = 200;
    // The choice goes by the rows left after cutting to the band, not by the height of the region.
    // With h of 4 there are 5 rows and one rectangle; with h of 3 there are 4 rows and four single
    // spans. Rows 97 to 102 are six, but only three lie in this band, so they go out as spans. A
    // region wholly outside writes nothing, not even the clip reset.
    struct Case {
        int32_t y, h;  // h + 1 rows
        std::vector<uint8_t> ops;
    } cases[] = {
        {120, 4, {Op::kClipReset, Op::kRect}},
        {120, 3, {Op::kClipReset, Op::kSpans, Op::kSpans, Op::kSpans, Op::kSpans}},
        {97, 5, {Op::kClipReset, Op::kSpans, Op::kSpans, Op::kSpans}},  // rows 100-102 here
        {200, 10, {}},                                                  // the next band's
        {80, 19, {}},                                                   // ends at row 99
    };
    for (const Case& c : cases) {
        // Drops what the case before has written, so that only this region's commands are decoded.
        out();
        // Set again for each case, because writing the reset also records it in sent and the next
        // case would then send none.
        dev->sent.clip_kind = CLIP_RECT;  // the printer may hold a clip
        GEREGION r{};
        r.flags = GE_REGION_RECT;
        r.x = 10, r.w = 20, r.y = c.y, r.h = c.h;
        ASSERT_EQ(out_span_regions(&ctx, dev.get(), &r, 0, 0, kFill, 0), 1) << c.y;
        std::vector<uint8_t> ops;
        for (const Command& cmd : decoded())
            if (cmd.opcode != Op::kColor)
                ops.push_back(cmd.opcode);
        EXPECT_EQ(ops, c.ops) << c.y << " " << c.h;
    }
}

TEST_F(ScanRecordTest, SpanRecordsGiveOnlyTheirRowsOfTheBand) {
    dev->band_top = 100;
    dev->band_bottom = 200;
    GEREGIONLIST list{};
    GEREGION* r = rg_newspans(dev->ge->raster, &list, 6);
    const GESPAN spans[] = {{98, 1, 2},  {99, 1, 3},  {100, 2, 4},
                            {101, 3, 5}, {199, 7, 8}, {200, 9, 9}};
    for (const GESPAN& s : spans)
        ge_regionspans(r)[r->count++] = s;
    // The end mark has row -1 and stands behind the counted spans; count stays at 6.
    ge_regionspans(r)[r->count] = GESPAN{-1, 0, 0};
    // The box has inclusive extents: columns 1 to 1 + 8 = 9 and rows 98 to 98 + 102 = 200.
    r->x = 1, r->w = 8, r->y = 98, r->h = 102;
    // A second record with no rows here does not keep the first from being written.
    GEREGION other{};
    other.flags = GE_REGION_SPARSE;
    other.y = 150, other.h = 5;
    // The record without rows comes first in the chain, so a loop that stopped at it instead of
    // going on would write nothing.
    other.next = r;
    ASSERT_EQ(out_span_regions(&ctx, dev.get(), &other, 0, 0, kFill, 0), 1);
    Pixels got;
    for (const Command& c : decoded())
        if (c.opcode == Op::kSpans) {
            const auto block = QivsStream::decodeSpanBlock(c.data, 2);
            ASSERT_TRUE(block.ok()) << block.error;
            for (const auto& s : block.spans)
                for (int64_t x = s.x1; x <= s.x2; ++x)
                    got.insert({int32_t(x), int32_t(s.y)});
        }
    // Rows 98 and 99 belong to the band before and row 200 to the next one, as band_bottom is
    // exclusive.
    EXPECT_EQ(RegionTest::rows(got), "100: 2-4\n101: 3-5\n199: 7-8");
    rg_free(dev->ge->raster, &list);
}

TEST_F(ScanRecordTest, SavedClipsGoOutAsMultiScanlineClipsOrRectangles) {
    // The engine's clip: a triangle.
    const GEPOINT a{10.5f, 110.5f}, b2{60.5f, 110.5f}, c{10.5f, 160.5f};
    ge_newpath(dev->ge);
    ASSERT_EQ(ge_moveto(dev->ge, &a), 1);
    ASSERT_EQ(ge_lineto(dev->ge, &b2), 1);
    ASSERT_EQ(ge_lineto(dev->ge, &c), 1);
    ASSERT_EQ(ge_closepath(dev->ge), 1);
    ASSERT_EQ(ge_clip(dev->ge, GE_RULE_NONZERO), 1);
    // The same triangle as the engine's clip, in 28.4: 1760 / 16 = 110 and 2560 / 16 = 160.
    Bytes clipRecord = pathRecord(SDL_POLYLINE, 5, {{160, 1760}, {960, 1760}, {160, 2560}});
    BANDINFO clip{};
    clip.record = clipRecord.data();
    dev->pending.clip = &clip;
    dev->pending.clip_kind = CLIP_PATH;
    // sc_keep_clip answers 0 on success, as scTrans does, while sc_save_clip further down answers
    // 1.
    ASSERT_EQ(sc_keep_clip(dev.get()), 0);
    ASSERT_NE(clip.spans, nullptr);
    EXPECT_EQ(static_cast<SPANGROUP*>(clip.spans)->kind, 5);
    dev->band_top = 100;
    dev->band_bottom = 200;
    ASSERT_EQ(sc_send_saved_clip(&ctx, &clip, dev.get()), 1);
    // '3' 0x0D, the size (each part's 4 + padded length), the parts, four zero bytes.
    const std::vector<uint8_t> bytes = out();
    ASSERT_GE(bytes.size(), 14u);
    auto be32 = [&](size_t i) {
        return uint32_t(bytes[i]) << 24 | uint32_t(bytes[i + 1]) << 16 | bytes[i + 2] << 8 |
               bytes[i + 3];
    };
    EXPECT_EQ(bytes[0], 0x33);
    EXPECT_EQ(bytes[1], 0x0D);
    // The part's length field lies behind the two command bytes and the four of the size. It
    // counts the padded bytes, so the command is 2 + 4 + 4 + part + 4 bytes long in all.
    const uint32_t part = be32(6);
    EXPECT_EQ(part % 4, 0u);
    EXPECT_EQ(be32(2), 4 + part);
    ASSERT_EQ(bytes.size(), 10 + part + 4);
    EXPECT_EQ(be32(10 + part), 0u);
    const QivsStream::DecodedCommands whole = QivsStream::decodeCommands(bytes);
    ASSERT_TRUE(whole.ok()) << whole.error << " at " << whole.errorOffset;
    ASSERT_EQ(whole.commands.size(), 1u);
    EXPECT_EQ(whole.commands[0].parts.size(), 1u) << "the reference decoder reads the one part";
    // Offset 16 is byte 6 of the block, which starts at 10. The two checks below allow at most
    // three bytes of padding: a block of 45 bytes would be carried in a part of 48.
    const size_t length = size_t(bytes[16]) << 8 | bytes[17];  // the block's own, unpadded
    ASSERT_LE(length, part);
    EXPECT_GT(length + 4, part);
    const auto block = QivsStream::decodeSpanBlock(
        std::vector<uint8_t>(bytes.begin() + 10, bytes.begin() + 10 + length), 2);
    ASSERT_TRUE(block.ok()) << block.error;
    EXPECT_EQ(block.spans.front().y, 110);
    EXPECT_EQ(block.spans.back().y, 160);
    // A band the clip does not reach: an empty clip of no parts.
    dev->band_top = 300;
    dev->band_bottom = 400;
    ASSERT_EQ(sc_send_saved_clip(&ctx, &clip, dev.get()), 1);
    EXPECT_EQ(out(), (std::vector<uint8_t>{0x33, 0x0D, 0, 0, 0, 0, 0, 0, 0, 0}));
    free_saved_clip(dev.get(), clip.spans);
    // The same BANDINFO takes the next clip, so it must not go on pointing at groups that have
    // been freed.
    clip.spans = nullptr;
    // A rectangular clip goes out as a rectangle of code 5.
    ASSERT_EQ(ge_initclip(dev->ge), 1);
    ASSERT_EQ(sc_save_clip(dev.get()), 1);
    dev->band_top = 100;
    dev->band_bottom = 200;
    ASSERT_EQ(sc_send_saved_clip(&ctx, &clip, dev.get()), 1);
    const std::vector<Command> rect = decoded();
    ASSERT_EQ(rect.size(), 1u);
    EXPECT_EQ(rect[0].opcode, Op::kRect);
    // The raster-rectangle clip's w is the raster's width, so its right edge lies one further.
    EXPECT_EQ(rect[0].args, (std::vector<int64_t>{5, 0, 100, 1001, 200}));
    free_saved_clip(dev.get(), clip.spans);
}

// The rows build on each other: cap 4 and join 3 leave the engine's setting alone, so the last
// row's flat cap and miter join are those of the row before. The miter limit counts in 256ths:
// 0x0280 is 640 / 256 = 2.5 and 0x0080 is 0.5.
TEST_F(ScanRecordTest, LineAttributesComeFromThePendingState) {
    struct Case {
        BYTE cap, join;
        DWORD miter;
        BYTE engineCapJoin;
        float miterLimit;
    } cases[] = {
        {0, 0, 256, GE_CAP_ROUND | GE_JOIN_ROUND, 10},
        {1, 1, 256, GE_CAP_FLAT | GE_JOIN_BEVEL, 10},
        {2, 2, 0x0280, GE_CAP_SQUARE | GE_JOIN_MITER, 2.5f},
        {3, 2, 0x0080, GE_CAP_FLAT | GE_JOIN_MITER, 10},  // a limit below 1 is not taken
        {4, 3, 256, GE_CAP_FLAT | GE_JOIN_MITER, 10},     // cap 4 keeps the one before
    };
    GESTROKE* stroke = dev->ge->stroke;
    stroke->cap_join = GE_CAP_SQUARE | GE_JOIN_BEVEL;
    for (const Case& c : cases) {
        // Put back for each row, so that a 10 afterwards means the pending limit was not taken.
        stroke->miter_limit = 10;
        dev->pending.line_cap = c.cap;
        dev->pending.line_join = c.join;
        dev->pending.miter_limit = c.miter;
        sc_set_line_attr(&ctx, dev.get());
        EXPECT_EQ(stroke->cap_join, c.engineCapJoin) << int(c.cap) << " " << int(c.join);
        EXPECT_EQ(stroke->miter_limit, c.miterLimit) << int(c.cap) << " " << int(c.join);
    }
    // The line style only with its dirty bit: the wider of the pending and the page pen width.
    dev->page_pen_width = 3;
    dev->pending.line_width = 2;
    // The pattern has 32 bits and 40 lies beyond them: the phase becomes 0, not 40 % 32 = 8. The
    // shift of 31 tried later is taken as it is.
    dev->pending.style_shift = 40;
    dev->pending.line_pattern = 0xF0F0F0F0;
    dev->pending.style_unit = 7;
    sc_set_line_attr(&ctx, dev.get());
    EXPECT_EQ(stroke->dash_mask, GE_DASH_SOLID);
    dev->pending.dirty |= GSTATE_DIRTY_LINESTYLE;
    sc_set_line_attr(&ctx, dev.get());
    EXPECT_EQ(stroke->width, 2.0f);  // 3, less the one the engine adds without exclusive strokes
    EXPECT_EQ(stroke->dash_phase, 0);
    EXPECT_EQ(stroke->dash_mask, 0xF0F0F0F0u);
    EXPECT_EQ(stroke->dash_unit, 7);
    // The dirty bit is not set again, so this also shows that sc_set_line_attr leaves it standing.
    dev->pending.style_shift = 31;
    sc_set_line_attr(&ctx, dev.get());
    EXPECT_EQ(stroke->dash_phase, 31);
    // The page's start: round caps and joins, solid, the page pen width.
    sc_init_line_attr(&ctx, dev.get());
    EXPECT_EQ(stroke->cap_join, GE_CAP_ROUND | GE_JOIN_ROUND);
    EXPECT_EQ(stroke->dash_mask, GE_DASH_SOLID);
    EXPECT_EQ(stroke->dash_unit, 0);
}

TEST_F(ScanRecordTest, SpanOutputBringsClipRopAndBackgroundUpToDate) {
    dev->sent.clip_kind = CLIP_PATH;
    dev->pending.rop = 0x88;
    dev->pending.bk_mode = 1;
    dev->pending.dirty |= GSTATE_DIRTY_BKMODE;
    ASSERT_EQ(prepare_span_output(&ctx, dev.get(), kFill, 0), 1);
    std::vector<uint8_t> ops;
    for (const Command& c : decoded())
        ops.push_back(c.opcode);
    EXPECT_EQ(ops, (std::vector<uint8_t>{Op::kClipReset, Op::kBackgroundMode, Op::kRop}));
    EXPECT_EQ(dev->sent.clip_kind, CLIP_RESET);
    EXPECT_EQ(dev->sent.rop, 0x88);
    EXPECT_EQ(dev->sent.bk_mode, 1);
    // Up to date: nothing more.
    ASSERT_EQ(prepare_span_output(&ctx, dev.get(), kFill, 0), 1);
    EXPECT_TRUE(decoded().empty());
    // A refused write fails.
    dev->pending.rop = 0xCC;
    breakStream();
    EXPECT_EQ(prepare_span_output(&ctx, dev.get(), kFill, 0), 0);
}

// ---- overdraw of span fills ----

TEST(OverdrawSpans, TrimSpans) {
    // A span covered completely is not taken out but made empty, with x1 one past x2: 21 and 20.
    // Covering 12 to 18 would leave two pieces, 10 to 11 and 19 to 20, which one span cannot hold,
    // so that span stays whole.
    struct Case {
        const char* what;
        GESPAN p, n, trimmed;
    } cases[] = {
        {"covered", {5, 10, 20}, {5, 8, 25}, {5, 21, 20}},
        {"right part covered", {5, 10, 20}, {5, 15, 25}, {5, 10, 14}},
        {"left part covered", {5, 10, 20}, {5, 5, 12}, {5, 13, 20}},
        {"inside, kept", {5, 10, 20}, {5, 12, 18}, {5, 10, 20}},
        {"apart", {5, 10, 20}, {5, 30, 40}, {5, 10, 20}},
        {"another row", {5, 10, 20}, {6, 0, 40}, {5, 10, 20}},
    };
    for (const Case& c : cases) {
        // The spans stand directly behind the header, with one place more than the count for the
        // end mark of row -1.
        struct Block {
            GEREGION head;
            GESPAN spans[2];
        } p{}, n{};
        p.head.count = n.head.count = 1;
        p.spans[0] = c.p;
        n.spans[0] = c.n;
        p.spans[1] = n.spans[1] = GESPAN{-1, 0, 0};
        trim_spans(&p.head, &n.head);
        EXPECT_EQ(p.spans[0].x1, c.trimmed.x1) << c.what;
        EXPECT_EQ(p.spans[0].x2, c.trimmed.x2) << c.what;
    }
}

TEST_F(ScanRecordTest, AnOpaqueSpanFillMostlyCoveredByTheNextLosesTheCoveredPart) {
    dev->scan_convert = 1;
    // Two triangles, the second a little larger: the first is drawn as nothing.
    const Bytes first = pathRecord(SDL_POLYLINE, kFill | kClosed,
                                   {{100 * 16, 10 * 16}, {300 * 16, 10 * 16}, {100 * 16, 80 * 16}});
    const Bytes second = pathRecord(SDL_POLYLINE, kFill | kClosed,
                                    {{98 * 16, 9 * 16}, {304 * 16, 9 * 16}, {98 * 16, 82 * 16}});
    add(state(SDL_RESETCLIP, 0));
    add(first);
    add(second);
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const Banded b = band();
    // Both triangles lie in rows 9 to 82, so the first band holds everything. The second encloses
    // the first on each row, for instance reaching about column 301 on row 10 against 300, so a
    // second span command would mean the hidden fill was still written.
    int spanCommands = 0;
    for (const Command& c : b.bands[0])
        spanCommands += c.opcode == Op::kSpans;
    EXPECT_EQ(spanCommands, 1) << names(b.bands[0]);
}

}  // namespace
