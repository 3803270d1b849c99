/*
 * Checks the records that set drawing state: raster operation, background mode, pen, colours and
 * brush. The state writer compares a request with the cache of what was last written and puts a
 * record into the buffer when they differ, so most tests issue a run of requests, flush, and count
 * or decode what came out. Flushing empties the buffer but leaves the cache alone; clearing the
 * cache makes the next request count as new. Two tests without a fixture cover the conversion
 * tables between raster operation codes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/gr/mono/qivs/pre/records/GraphicStateRecords.h"
#include "driver/gr/mono/qivs/pre/records/tests/RecordTestSupport.h"

namespace {

using namespace DisplayList;

// The order of the members matters: the buffer is built on the host, and the state writer on the
// buffer and the cache, so each has to exist before what uses it. The null argument leaves out
// colour matching.
struct GraphicStateTest : ::testing::Test {
    TestRecordHost host;
    RecordBuffer buffer{host};
    GraphicStateCache cache;
    GraphicStateRecords states{buffer, cache, nullptr};
};

// A null realized brush marks the solid case; the colour then stands in the selection itself.
SelectedBrush solid(ULONG colour) {
    return {nullptr, BrushKind::kSolid, colour, 0xFFFFFF, false, 0, 0};
}

RealizedBrush hatch(uint8_t bits = 1) {
    RealizedBrush b{};
    b.kind = BrushKind::kHatch;
    b.bitsPerPixel = bits;
    b.size = 32;
    // Neighbouring bytes differ, so a pattern copied from a wrong offset would fail the
    // comparison. The whole array is filled, which serves both 1 and 24 bits a pixel.
    for (size_t i = 0; i < sizeof(b.pattern); ++i)
        b.pattern[i] = static_cast<uint8_t>(i * 7);
    return b;
}

// The result points at the realized brush passed in, which must stay alive while the selection is
// used.
SelectedBrush selected(const RealizedBrush& b, bool matched = false) {
    return {&b, static_cast<uint8_t>(b.kind), b.foreground, b.background, matched, 0, 0};
}

// A ROP3 ignores the source when its bits 0 and 2, 1 and 3, 4 and 6, and 5 and 7 agree. The four
// values left, read as a number, plus one give the code: 0x5A leaves 0110, which is 6, so 7. 0xCC
// depends on the source and 0x01 sets bit 0 without bit 2, so both give 0, meaning no such code.
TEST(RopTable, GivesBinaryCodesToPatternAndDestinationOperationsOnly) {
    const std::pair<uint8_t, uint8_t> cases[] = {
        {0x00, 1},  {0x05, 2},  {0x0A, 3},  {0x0F, 4},  {0x50, 5},  {0x55, 6},  {0x5A, 7},
        {0x5F, 8},  {0xA0, 9},  {0xA5, 10}, {0xAA, 11}, {0xAF, 12}, {0xF0, 13}, {0xF5, 14},
        {0xFA, 15}, {0xFF, 16}, {0xCC, 0},  {0x66, 0},  {0x88, 0},  {0x01, 0}};
    for (auto [rop3, code] : cases)
        EXPECT_EQ(rop2OfRop3(rop3), code) << "ROP3 " << int(rop3);
    // BLACKNESS and WHITENESS come back as the device's own operations for them.
    EXPECT_EQ(ropOfRop2(rop2OfRop3(0x00)), 0xFF);
    EXPECT_EQ(ropOfRop2(rop2OfRop3(0xFF)), 0x00);
}

// Codes outside 1 to 16 fall back to 0xCC, as 0, 17 and 255 show, so a bad code still yields a
// usable operation.
TEST(RopTable, MapsTheForegroundRop2) {
    const std::pair<ULONG, uint8_t> cases[] = {{0, 0xCC},  {1, 0xFF},  {2, 0x11},  {6, 0x55},
                                               {11, 0xAA}, {13, 0xCC}, {15, 0xEE}, {16, 0x00},
                                               {17, 0xCC}, {255, 0xCC}};
    for (auto [rop2, rop] : cases)
        EXPECT_EQ(ropOfRop2(rop2), rop) << "ROP2 " << rop2;
    // The low byte of a mix is the foreground operation and the next byte the background one. 0x0B
    // is the operation that leaves the destination alone, hence transparent; 0x0D draws, hence
    // opaque.
    EXPECT_EQ(backgroundModeOfMix(0x0B0D), kBackgroundTransparent);
    EXPECT_EQ(backgroundModeOfMix(0x0D0D), kBackgroundOpaque);
}

TEST_F(GraphicStateTest, RopAndBackgroundModeAreWrittenWhenTheyChange) {
    ASSERT_TRUE(states.writeRop(0xF0));
    // No record comes from this call: 0xF0 was already written as 0xCC, and the comparison is with
    // the written value.
    ASSERT_TRUE(states.writeRop(0xCC));
    ASSERT_TRUE(states.writeRop(0x66));
    ASSERT_TRUE(states.writeBackgroundMode(1));
    ASSERT_TRUE(states.writeBackgroundMode(1));
    ASSERT_TRUE(states.writeBackgroundMode(2));
    // Forgets what was written, as a new page must, since it cannot rely on state set before it.
    cache.clearWritten();
    ASSERT_TRUE(states.writeBackgroundMode(2));
    auto r = flushedRecords(buffer);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].as<IdlSetRop>()->rop, 0xCC) << "0xF0 is written as 0xCC";
    EXPECT_EQ(r[1].as<IdlSetRop>()->rop, 0x66);
    EXPECT_EQ(r[2].as<IdlSetBackgroundMode>()->mode, 1);
    EXPECT_EQ(r[3].as<IdlSetBackgroundMode>()->mode, 2);
    EXPECT_EQ(r[4].as<IdlSetBackgroundMode>()->mode, 2) << "a new page writes it again";
}

TEST_F(GraphicStateTest, PenRecordsFollowWhatChanged) {
    PenDescription pen;
    ASSERT_TRUE(states.writePen(pen));
    // The first pen meets an empty cache, so all four records appear even though the pen holds
    // default values.
    EXPECT_EQ(idsOf(flushedRecords(buffer)),
              (std::vector<RecordId>{RecordId::SetLineStyle, RecordId::LineStyleShift,
                                     RecordId::SetLineCap, RecordId::SetLineJoin}));
    ASSERT_TRUE(states.writePen(pen));
    EXPECT_TRUE(flushedRecords(buffer).empty()) << "the same pen writes nothing";

    struct Case {
        const char* what;
        void (*change)(PenDescription&);
        RecordId id;
    } cases[] = {
        {"width", [](PenDescription& p) { p.width = 3; }, RecordId::SetLineStyle},
        {"pattern", [](PenDescription& p) { p.pattern = 0xFF00FF00; }, RecordId::SetLineStyle},
        {"unit", [](PenDescription& p) { p.styleUnit = 4; }, RecordId::SetLineStyle},
        {"phase", [](PenDescription& p) { p.stylePhase = 5; }, RecordId::LineStyleShift},
        {"cap", [](PenDescription& p) { p.cap = 2; }, RecordId::SetLineCap},
        {"join", [](PenDescription& p) { p.join = 1; }, RecordId::SetLineJoin},
        {"miter limit", [](PenDescription& p) { p.miterLimit = 512; }, RecordId::SetLineJoin},
    };
    // Each case changes one field of the pen now in force and expects exactly the record that
    // carries it. Width, pattern and unit share a record, as do join and miter limit.
    for (const auto& c : cases) {
        PenDescription changed = pen;
        c.change(changed);
        ASSERT_TRUE(states.writePen(changed)) << c.what;
        EXPECT_EQ(idsOf(flushedRecords(buffer)), std::vector<RecordId>{c.id}) << c.what;
        // Going back to the base pen writes a record too; it is flushed away so that the next case
        // starts from a known cache and an empty buffer.
        ASSERT_TRUE(states.writePen(pen)) << c.what;
        flushedRecords(buffer);
    }
    // Three fields of one record change together and still cost a single record.
    pen.width = 2;
    pen.pattern = 0xFFFF0000;
    pen.styleUnit = 2;
    ASSERT_TRUE(states.writePen(pen));
    auto r = flushedRecords(buffer);
    ASSERT_EQ(r.size(), 1u);
    const auto* style = r[0].as<IdlSetLineStyle>();
    EXPECT_EQ(style->width, 2);
    EXPECT_EQ(style->pattern, 0xFFFF0000u);
    EXPECT_EQ(style->styleUnit, 2);
}

TEST_F(GraphicStateTest, ColourRecordsCarryTheirColoursAndFlags) {
    ColourRequest fill{ColourKind::Fill, 1, 0x123456, 0xFFFFFF, false, 0, false};
    ASSERT_TRUE(states.writeColour(fill));
    ASSERT_TRUE(states.writeColour(fill));
    ColourRequest opaque = fill;
    // Only in opaque mode does the background join the comparison and the record; the same
    // foreground is therefore written again, now with two colours.
    opaque.backgroundMode = 2;
    opaque.background = 0xA0B0C0;
    ASSERT_TRUE(states.writeColour(opaque));
    ColourRequest both{ColourKind::FillAndStroke, 2, 0x010203, 0x040506, true, 0x070809, false};
    ASSERT_TRUE(states.writeColour(both));
    ColourRequest text{ColourKind::Text, 1, 0xFF0000, 0xFFFFFF, true, 0x99, true};
    ASSERT_TRUE(states.writeColour(text));
    ColourRequest otherPenIgnored = text;
    otherPenIgnored.hasPen = false;
    ASSERT_TRUE(states.writeColour(otherPenIgnored));
    // The pen colour differs but its flag is off, so nothing is written and the count stays at
    // five for seven calls.
    ColourRequest samePen = otherPenIgnored;
    samePen.pen = 0x55;
    ASSERT_TRUE(states.writeColour(samePen)) << "a pen colour without its flag is not compared";

    std::string error;
    auto r = flushedRecords(buffer, &error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(r.size(), 5u) << "two fills with the same colour write one SetColor";
    // Length is 4 bytes of head plus 4 for each colour, so one, two and three colours give 8, 12
    // and 16. In the flags, 0x08 comes with a background and 0x10 with a pen: a fill of 0x01 with
    // both becomes 0x19, and text of 0xC1 with a pen becomes 0xD1. Colours are stored red first,
    // 0x123456 as 12 34 56.
    struct Want {
        uint8_t length, flags;
        std::vector<std::array<uint8_t, 3>> colours;
    } want[] = {
        {8, 0x01, {{0x12, 0x34, 0x56}}},
        {12, 0x09, {{0x12, 0x34, 0x56}, {0xA0, 0xB0, 0xC0}}},
        {16, 0x19, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
        {12, 0xD1, {{0xFF, 0, 0}, {0, 0, 0x99}}},
        {8, 0xC1, {{0xFF, 0, 0}}},
    };
    for (size_t i = 0; i < r.size(); ++i) {
        const auto* c = r[i].as<SetColorRecord>();
        ASSERT_NE(c, nullptr) << i;
        EXPECT_EQ(c->head.length, want[i].length) << i;
        EXPECT_EQ(c->head.flags, want[i].flags) << i;
        EXPECT_EQ(c->colours, want[i].colours) << i;
    }
}

// A solid brush after a solid one is skipped even when the colour differs, because its record has
// no colour in it. A hatch is written again although it is the same brush, so six calls give five
// records.
TEST_F(GraphicStateTest, BrushesAreWrittenUnlessSolidFollowsSolid) {
    RealizedBrush h = hatch();
    RealizedBrush deep = hatch(24);
    deep.kind = BrushKind::kPattern;
    ASSERT_TRUE(states.writeBrush(solid(0x112233)));
    ASSERT_TRUE(states.writeBrush(solid(0x445566)));
    ASSERT_TRUE(states.writeBrush(selected(h)));
    ASSERT_TRUE(states.writeBrush(selected(h)));
    ASSERT_TRUE(states.writeBrush(solid(0)));
    ASSERT_TRUE(states.writeBrush(selected(deep, true)));
    auto r = flushedRecords(buffer);
    ASSERT_EQ(r.size(), 5u);
    // The data is 32 by 32 pixels: at 1 bit 1024 / 8 = 128 bytes, at 24 bits 1024 * 3 = 3072. The
    // 8-byte head comes on top, giving 136 and 3080; a solid brush is the head alone.
    struct Want {
        uint8_t flags, size;
        uint16_t dataLength;
        size_t length;
    } want[] = {{0x00, 0, 0, 8},
                {0x80, 32, 128, 136},
                {0x80, 32, 128, 136},
                {0x00, 0, 0, 8},
                {0xC1, 32, 3072, 3080}};
    for (size_t i = 0; i < r.size(); ++i) {
        const auto* b = r[i].as<DefineBrushRecord>();
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(b->head.flags, want[i].flags) << i;
        EXPECT_EQ(b->head.size, want[i].size) << i;
        EXPECT_EQ(b->head.one, 1) << i;
        EXPECT_EQ(b->head.dataLength, want[i].dataLength) << i;
        EXPECT_EQ(r[i].length, want[i].length) << i;
    }
    EXPECT_EQ(0, std::memcmp(r[1].as<DefineBrushRecord>()->pattern.data(), h.pattern, 128));

    // Refusal has to come before anything is reserved, which the empty flush at the end confirms.
    RealizedBrush odd = hatch(8);
    EXPECT_FALSE(states.writeBrush(selected(odd))) << "8 bits a pixel is not written";
    odd = hatch();
    odd.kind = 5;
    EXPECT_FALSE(states.writeBrush(selected(odd))) << "an unknown kind is not written";
    EXPECT_TRUE(flushedRecords(buffer).empty());
}

TEST_F(GraphicStateTest, SelectsSolidColoursAndRefusesUnrealizedBrushes) {
    ForeignObject<BRUSHOBJ> foreign;
    BRUSHOBJ& bo = foreign.object;
    bo.iSolidColor = 0x00FF00;
    // This flag says the colour was already matched by the host, and it must arrive in the
    // selection as colourMatched.
    bo.flColorType = BR_HOST_ICM;
    SelectedBrush s{};
    ASSERT_TRUE(states.selectBrush(&bo, nullptr, s));
    EXPECT_EQ(s.realized, nullptr);
    EXPECT_EQ(s.kind, BrushKind::kSolid);
    EXPECT_EQ(s.foreground, 0x00FF00u);
    EXPECT_EQ(s.background, 0xFFFFFFu);
    EXPECT_TRUE(s.colourMatched);
    bo.iSolidColor = 0xFFFFFFFF;  // a pattern the engine does not know
    EXPECT_FALSE(states.selectBrush(&bo, nullptr, s));
    // No brush object is a failure too, not a default colour.
    EXPECT_FALSE(states.selectBrush(nullptr, nullptr, s));
}

TEST_F(GraphicStateTest, ARecordThatCannotBeAllocatedFailsAndIsRetried) {
    // Fill the first chunk so the next record needs the heap.
    ASSERT_NE(buffer.allocateRecord(RecordBuffer::kChunkBytes - 1), nullptr);
    host.failAllocations = true;
    RealizedBrush h = hatch();
    EXPECT_FALSE(states.writeRop(0xCC));
    EXPECT_FALSE(states.writeBackgroundMode(1));
    EXPECT_FALSE(states.writePen(PenDescription{}));
    EXPECT_FALSE(states.writeBrush(selected(h)));
    EXPECT_FALSE(states.writeColour(ColourRequest{}));
    host.failAllocations = false;
    // Drops the filler record, so the final flush holds nothing but the retried ones.
    buffer.reset();
    ASSERT_TRUE(states.writeRop(0xCC));
    ASSERT_TRUE(states.writeBackgroundMode(1));
    ASSERT_TRUE(states.writePen(PenDescription{}));
    ASSERT_TRUE(states.writeBrush(selected(h)));
    ASSERT_TRUE(states.writeColour(ColourRequest{}));
    // One raster operation, one background mode, four pen records, one brush and one colour make
    // 8. Had a failed call updated the cache, its record would be absent here.
    EXPECT_EQ(flushedRecords(buffer).size(), 8u) << "nothing failed counts as written";
}

}  // namespace
