// The brush cache: patterns downloaded once per job, selected by number, the reset when the
// device's brush memory or numbers run out, and the origin choice of the brush method.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/drv_brush.h"
#include "driver/gr/mono/qivs/post/postprocessor/img_comp.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/CommandFixture.h"

namespace {

using CommandTesting::Bytes;
using QivsStream::Command;
namespace Op = QivsStream::Op;

constexpr BYTE kPatterned = 0x80;
constexpr BYTE k24Bit = 0x01;
constexpr BYTE kSentFlags = 0x04;  // a 1-bit pattern as the define command carries it

// A DefineBrush object of the page list: head, pattern and padding.
Bytes brushObject(BYTE flags, BYTE size, const Bytes& data) {
    // Six head bytes, the pattern, then two zero bytes: a 32-byte pattern makes a 40-byte object.
    Bytes b(data.size() + 8);
    // The data length is stored low byte first in two bytes, so the pattern must be shorter than
    // 65536 bytes.
    const BYTE head[] = {0x40, flags, size, 1, BYTE(data.size()), BYTE(data.size() >> 8)};
    std::copy(std::begin(head), std::end(head), b.begin());
    std::copy(data.begin(), data.end(), b.begin() + 6);
    return b;
}

// A 16 × 16 1-bit pattern: a diagonal hatch whose position depends on seed.
Bytes hatch(unsigned seed) {
    // The hatch itself repeats every 8 seeds, so the last two bytes are overwritten with the seed.
    // Seeds 0 and 8 differ only there, yet count as different patterns, which the test with 255
    // patterns relies on.
    Bytes d(32);
    for (unsigned row = 0; row < 16; ++row)
        d[row * 2 + (row / 8)] = BYTE(0x80 >> ((row + seed) % 8));
    d[31] = BYTE(seed);
    d[30] = BYTE(seed >> 8);
    return d;
}

// Expected data comes from the same run-length coder, so the tests check which form is sent and
// not the coding itself. A result of zero or less gives an empty vector.
Bytes coded(const Bytes& data) {
    Bytes out(data.size() * 2);
    const int32_t n = compress_runlength(data.data(), uint32_t(data.size()), out.data());
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
}

size_t cached(const DEVSTATE& dev) {
    size_t n = 0;
    for (const BRUSHENTRY* e = dev.brush_list; e; e = e->next)
        ++n;
    return n;
}

class BrushCacheTest : public CommandTesting::CommandTest {
  protected:
    // Puts the device at the start of a job: no brush memory taken, the next number 1, and a fresh
    // page state. The base class must be set up first because dev is used right after it.
    void SetUp() override {
        CommandTest::SetUp();
        dev->resolution = 600;
        dev->brush_used = BRUSH_MEMORY_FIRST_FREE;
        dev->brush_next_id = 1;
        drv_page_init_gstate(dev.get());
    }
    // The cache is released through dev, so this comes before the base class's teardown.
    void TearDown() override {
        drv_brush_cache_free(dev.get());
        CommandTest::TearDown();
    }
    // Realizes the brush, held in the page list's own buffer, and answers the commands written.
    std::vector<Command> realize(const Bytes& object) {
        // current_brush is a plain pointer, so the object is kept in a member that outlives the
        // call. The assignment may move the buffer, hence the pointer is set again each time.
        page_ = object;
        dev->current_brush = page_.data();
        EXPECT_EQ(drv_realize_brush(&ctx, dev.get()), 1);
        return decoded();
    }
    static std::vector<int64_t> selects(BYTE number) { return {0x00, number}; }

    Bytes page_;
};

void expectDefine(const Command& c, BYTE number, BYTE size, const Bytes& data) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(c.opcode, Op::kDefineBrush);
    EXPECT_EQ(c.args, (std::vector<int64_t>{kSentFlags, number, size, 1}));
    EXPECT_EQ(c.data, data);
}

void expectSelect(const Command& c, BYTE number) {
    ASSERT_EQ(c.opcode, Op::kBrushControl);
    EXPECT_EQ(c.args, (std::vector<int64_t>{0x00, number}));
}

TEST_F(BrushCacheTest, APatternUsedOnThreePagesIsDownloadedOnceAndSelectedByNumber) {
    const Bytes pattern = hatch(0);
    std::vector<Command> c = realize(brushObject(kPatterned, 16, pattern));
    ASSERT_EQ(c.size(), 2u);
    expectDefine(c[0], 1, 16, coded(pattern));
    expectSelect(c[1], 1);
    for (int page = 2; page <= 3; ++page) {
        // A new page forgets which brush is selected but keeps the cache list, so each further
        // page costs one select command and no define.
        drv_page_init_gstate(dev.get());
        c = realize(brushObject(kPatterned, 16, pattern));
        ASSERT_EQ(c.size(), 1u) << "page " << page;
        expectSelect(c[0], 1);
    }
    EXPECT_EQ(cached(*dev), 1u);
    // One 16 by 16 1-bit pattern takes 44 units of brush memory, 12 more than its 32 raw bytes.
    // The overflow tests build on this number.
    EXPECT_EQ(dev->brush_used, BRUSH_MEMORY_FIRST_FREE + 44);
    EXPECT_EQ(dev->brush_next_id, 2);
}

TEST_F(BrushCacheTest, SelectingTheBrushInForceAgainWritesNothing) {
    realize(brushObject(kPatterned, 16, hatch(0)));
    // The second object is built anew with equal bytes, so the match is by content.
    EXPECT_TRUE(realize(brushObject(kPatterned, 16, hatch(0))).empty());
}

// drv_brush_in_force answers true exactly where drv_realize_brush would write nothing, so that
// the band output may skip the call.
TEST_F(BrushCacheTest, TheBrushIsInForceExactlyWhenRealisingItWritesNothing) {
    struct Case {
        const char* what;
        bool brush, patterned, dirty;
        BYTE sent;
        bool inForce;
    };
    // Number 0 stands for the solid brush and is also the value of sent.brush_id in the case where
    // nothing was selected. The dirty bit tells the two apart: without it, a solid brush still has
    // to be selected.
    for (const Case& c : {Case{"no brush record", false, false, false, 0, true},
                          Case{"solid, selected", true, false, true, 0, true},
                          Case{"solid, never selected on the page", true, false, false, 0, false},
                          Case{"solid, a pattern selected", true, false, true, 3, false},
                          Case{"a pattern", true, true, true, 0, false}}) {
        drv_page_init_gstate(dev.get());
        // Page initialisation comes first, and the case's dirty bit and sent number are laid over
        // it.
        if (c.dirty)
            dev->pending.dirty |= GSTATE_DIRTY_BRUSH;
        dev->sent.brush_id = c.sent;
        page_ = c.patterned ? brushObject(kPatterned, 16, hatch(0)) : brushObject(0, 1, {0, 0, 0});
        dev->current_brush = c.brush ? page_.data() : nullptr;
        // Asked before realizing, because realizing changes the state the answer depends on.
        EXPECT_EQ(drv_brush_in_force(dev.get()), c.inForce) << c.what;
        EXPECT_EQ(drv_realize_brush(&ctx, dev.get()), 1) << c.what;
        EXPECT_EQ(decoded().empty(), c.inForce) << c.what;
        // Every case begins with an empty cache and number 1, so none can find a pattern left by
        // an earlier one.
        drv_brush_cache_free(dev.get());
        dev->brush_used = BRUSH_MEMORY_FIRST_FREE;
        dev->brush_next_id = 1;
    }
}

TEST_F(BrushCacheTest, PatternsDifferingInKindSizeOrBytesAreDistinct) {
    realize(brushObject(kPatterned, 16, hatch(0)));
    struct Case {
        const char* what;
        Bytes object;
        // The numbers depend on the order of the cases: each new pattern takes the next one, and
        // the last case must find number 1 again because the 0x40 flag plays no part in the
        // comparison.
        BYTE number;
    } cases[] = {
        {"other bytes", brushObject(kPatterned, 16, hatch(1)), 2},
        {"other kind", brushObject(kPatterned | k24Bit, 16, hatch(0)), 3},
        {"other size", brushObject(kPatterned, 32, hatch(0)), 4},
        {"colour-matched flag only", brushObject(kPatterned | 0x40, 16, hatch(0)), 1},
    };
    for (const Case& k : cases) {
        const std::vector<Command> c = realize(k.object);
        ASSERT_FALSE(c.empty()) << k.what;
        // The select is the last command whether or not a define precedes it. A new pattern writes
        // two commands, a known one only the select.
        expectSelect(c.back(), k.number);
        EXPECT_EQ(c.size(), k.number == 1 ? 1u : 2u) << k.what;
    }
}

TEST_F(BrushCacheTest, AZeroPatternGoesRawAndAnyOtherGoesCodedEvenWhenLonger) {
    Bytes noRuns(32);
    // Neighbouring bytes differ by 7 (1, 8, 15 and so on up to 218), so there is no run to
    // shorten.
    for (size_t i = 0; i < noRuns.size(); ++i)
        noRuns[i] = BYTE(i * 7 + 1);
    // Guards the premise of the case: coding must really make this pattern longer.
    ASSERT_GT(coded(noRuns).size(), noRuns.size());
    struct Case {
        const char* what;
        Bytes data;
        Bytes sent;
    } cases[] = {
        {"zero bytes only", Bytes(32), Bytes(32)},
        {"no repeats", noRuns, coded(noRuns)},
        {"hatch", hatch(3), coded(hatch(3))},
    };
    BYTE number = 1;
    for (const Case& k : cases) {
        const std::vector<Command> c = realize(brushObject(kPatterned, 16, k.data));
        ASSERT_EQ(c.size(), 2u) << k.what;
        // The define command carries the same flags for raw and coded data, since expectDefine
        // compares both with kSentFlags.
        expectDefine(c[0], number++, 16, k.sent);
    }
}

TEST_F(BrushCacheTest, APatternThatWouldOverflowTheMemoryDeletesAllBrushesFirst) {
    realize(brushObject(kPatterned, 16, hatch(0)));
    // Room for 43 is left and the pattern needs 44, so it misses by one.
    dev->brush_used = WORD(BRUSH_MEMORY_LIMIT - 43);
    const std::vector<Command> c = realize(brushObject(kPatterned, 16, hatch(1)));
    // In order: delete all brushes, flush the objects, define, select. Numbering and memory use
    // start over, so the new pattern is number 1 and the only cache entry.
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].opcode, Op::kBrushControl);
    EXPECT_EQ(c[0].args, (std::vector<int64_t>{0x02, 0}));
    EXPECT_EQ(c[1].opcode, Op::kFlushObjects);
    expectDefine(c[2], 1, 16, coded(hatch(1)));
    expectSelect(c[3], 1);
    EXPECT_EQ(cached(*dev), 1u);
    EXPECT_EQ(dev->brush_used, BRUSH_MEMORY_FIRST_FREE + 44);
}

TEST_F(BrushCacheTest, AfterTwoHundredFiftyFourPatternsTheNextResetsTheNumbers) {
    // These take the numbers 1 to 254.
    for (unsigned i = 0; i < 254; ++i)
        realize(brushObject(kPatterned, 16, hatch(i)));
    EXPECT_EQ(dev->brush_next_id, 255);
    // Makes sure memory still has room, so that the reset below can come only from the numbers
    // running out.
    ASSERT_LT(dev->brush_used + 44u, BRUSH_MEMORY_LIMIT);
    const std::vector<Command> c = realize(brushObject(kPatterned, 16, hatch(254)));
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].args, (std::vector<int64_t>{0x02, 0}));
    expectDefine(c[2], 1, 16, coded(hatch(254)));
    EXPECT_EQ(cached(*dev), 1u);
}

TEST_F(BrushCacheTest, TheNumberSelectedBeforeAResetIsSelectedAgainForTheNewBrushOne) {
    realize(brushObject(kPatterned, 16, hatch(0)));
    // With this method an origin command may stand before the select, so only the last command is
    // checked.
    dev->brush_method = 1;
    // Full memory forces the reset. Number 1 was selected before it and is given out again, so
    // comparing numbers alone would wrongly skip the select.
    dev->brush_used = WORD(BRUSH_MEMORY_LIMIT);
    const std::vector<Command> c = realize(brushObject(kPatterned, 16, hatch(1)));
    ASSERT_FALSE(c.empty());
    expectSelect(c.back(), 1);
}

TEST_F(BrushCacheTest, ASolidBrushSelectsBrushZeroOncePerPage) {
    // A solid brush has no pattern, so it is never defined or cached; it is brush 0.
    const Bytes solid = brushObject(0, 0, {});
    std::vector<Command> c = realize(solid);
    ASSERT_EQ(c.size(), 1u);
    expectSelect(c[0], 0);
    EXPECT_TRUE(dev->pending.dirty & GSTATE_DIRTY_BRUSH);
    EXPECT_TRUE(realize(solid).empty());
    // A pattern in between takes the selection away, so the solid brush must be selected again.
    // The pattern stays in the cache.
    realize(brushObject(kPatterned, 16, hatch(0)));
    c = realize(solid);
    ASSERT_EQ(c.size(), 1u);
    expectSelect(c[0], 0);
    EXPECT_EQ(cached(*dev), 1u);
}

TEST_F(BrushCacheTest, NoCurrentBrushWritesNothing) {
    dev->current_brush = nullptr;
    EXPECT_EQ(drv_realize_brush(&ctx, dev.get()), 1);
    EXPECT_TRUE(decoded().empty());
}

TEST_F(BrushCacheTest, AFailedDownloadKeepsNothingAndReportsFailure) {
    // Set by hand, since realize() expects success.
    page_ = brushObject(kPatterned, 16, hatch(0));
    dev->current_brush = page_.data();
    breakStream();
    EXPECT_EQ(drv_realize_brush(&ctx, dev.get()), 0);
    // Number, memory and list are as before the call, so a failed pattern uses up nothing.
    EXPECT_EQ(cached(*dev), 0u);
    EXPECT_EQ(dev->brush_next_id, 1);
    EXPECT_EQ(dev->brush_used, BRUSH_MEMORY_FIRST_FREE);
}

// ---- the brush method: origins ----

// A 16 × 16 pattern with the bits of (column, row) set.
Bytes bitsAt(std::initializer_list<std::pair<int, int>> set, bool others = false) {
    Bytes d(32, others ? 0xFF : 0x00);
    for (auto [col, row] : set) {
        // Two bytes per row, leftmost pixel in the highest bit: column 9 of row 2 is byte 5, bit
        // 0x40. With others set, the picture is inverted and the listed bits are the clear ones.
        BYTE& b = d[row * 2 + col / 8];
        const BYTE bit = BYTE(0x80 >> (col % 8));
        b = others ? BYTE(b & ~bit) : BYTE(b | bit);
    }
    return d;
}

TEST(BrushOriginTest, ThePairsShiftToTheFirstSetAndTheFirstClearBit) {
    struct Case {
        const char* what;
        Bytes pattern;
        // In these rows a first pixel at (column, row), searched row by row, gives (1 - column, 1
        // - row) modulo 16: (5, 3) becomes 12, 14 and (9, 2) becomes 8, 15. A set pixel at 0,0 is
        // the exception and gives 2, 0, while a clear one there gives 1, 1. If no such pixel
        // exists, the pair is 0, 0.
        BYTE set[2];
        BYTE clear[2];
    } cases[] = {
        {"set at 0,0", bitsAt({{0, 0}}), {2, 0}, {0, 1}},
        {"set at 1,0", bitsAt({{1, 0}}), {0, 1}, {1, 1}},
        {"set at 5,3", bitsAt({{5, 3}}), {12, 14}, {1, 1}},
        {"clear at 0,0 only", bitsAt({{0, 0}}, true), {0, 1}, {1, 1}},
        {"clear at 9,2 only", bitsAt({{9, 2}}, true), {2, 0}, {8, 15}},
        {"no set bit", Bytes(32), {0, 0}, {0, 0}},
        {"no clear bit", Bytes(32, 0xFF), {2, 0}, {0, 0}},
    };
    for (const Case& k : cases) {
        const Bytes object = brushObject(kPatterned, 16, k.pattern);
        BRUSHENTRY entry{};
        entry.brush = const_cast<BYTE*>(object.data());
        // The pattern is passed from behind the six head bytes. Context and device are null, so
        // the pairs come from the pattern and the entry alone.
        EXPECT_EQ(drv_brush_origin(nullptr, nullptr, object.data() + 6, &entry), 1);
        EXPECT_EQ(entry.origin_set[0], k.set[0]) << k.what;
        EXPECT_EQ(entry.origin_set[1], k.set[1]) << k.what;
        EXPECT_EQ(entry.origin_clear[0], k.clear[0]) << k.what;
        EXPECT_EQ(entry.origin_clear[1], k.clear[1]) << k.what;
    }
}

class BrushMethodTest : public BrushCacheTest {
  protected:
    void SetUp() override {
        BrushCacheTest::SetUp();
        // Turns the origin choice on; the tests of the base fixture see no origin command between
        // define and select.
        dev->brush_method = 1;
    }
    // An RGB colour with a background colour.
    void colours(std::initializer_list<BYTE> foreground, std::initializer_list<BYTE> background) {
        // The whole record is cleared so that no byte of an earlier step remains. The foreground
        // takes bytes 4 to 6 and the background 7 to 9, so each list must hold three values.
        BYTE* c = dev->pending.color;
        std::memset(c, 0, sizeof dev->pending.color);
        c[0] = 0x30;
        c[1] = 12;
        c[2] = 0x09;
        std::copy(foreground.begin(), foreground.end(), c + 4);
        std::copy(background.begin(), background.end(), c + 7);
    }
};

TEST_F(BrushMethodTest, TheOriginFollowsTheColoursAndIsWrittenOnlyWhenItChanges) {
    // The first set pixel at (5, 3) gives the pair 12, 14, and the first clear one at (0, 0) gives
    // 1, 1; the steps below switch between these two.
    const Bytes object = brushObject(kPatterned, 16, bitsAt({{5, 3}}));
    std::vector<Command> c = realize(object);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].opcode, Op::kDefineBrush);
    ASSERT_EQ(c[1].opcode, Op::kBrushOrigin);
    EXPECT_EQ(c[1].args, (std::vector<int64_t>{12, 14}));
    expectSelect(c[2], 1);

    // The steps build on each other: nothing is written when the choice equals that of the step
    // before. Black over red takes the clear pair and white over blue keeps it; red over black
    // returns to the set pair and black over white keeps that.
    struct Step {
        const char* what;
        std::vector<BYTE> fg, bg;
        size_t written;  // 0 or origin and select
        std::vector<int64_t> origin;
    } steps[] = {
        {"black over red", {0, 0, 0}, {0xFF, 0, 0}, 2, {1, 1}},
        {"white over blue, same choice", {0xFF, 0xFF, 0xFF}, {0, 0, 0xFF}, 0, {}},
        {"red over black", {0xFF, 0, 0}, {0, 0, 0}, 2, {12, 14}},
        {"black over white", {0, 0, 0}, {0xFF, 0xFF, 0xFF}, 0, {}},
    };
    for (const Step& s : steps) {
        colours({s.fg[0], s.fg[1], s.fg[2]}, {s.bg[0], s.bg[1], s.bg[2]});
        c = realize(object);
        ASSERT_EQ(c.size(), s.written) << s.what;
        if (s.written) {
            // The pattern is already cached, so a changed origin costs no new define, but the
            // brush is selected again after it although its number stays 1.
            EXPECT_EQ(c[0].args, s.origin) << s.what;
            expectSelect(c[1], 1);
        }
    }
}

}  // namespace
