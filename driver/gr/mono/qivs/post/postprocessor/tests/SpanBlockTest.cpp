// Span blocks: the first-span formats, every delta code, block splits at row gaps and at 7200
// spans, empty spans, the scanline modes, the single-span command, failures, and spans read
// back by the reference reader of span blocks.
#include <cmath>
#include <random>

#include "driver/gr/mono/qivs/post/postprocessor/scanlinev2.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/CommandFixture.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsSpanBlock.h"
#include "platform/testing/Faults.h"

namespace {

using CommandTesting::Bytes;
using CommandTesting::hexOf;
using QivsStream::BlockSpan;

// The tests encode spans with sc_encode_spans, then either compare the block's bytes or read it
// back with QivsStream::decodeSpanBlock and compare spans. Blocks that the encoder has to write
// before the last one go into the command stream, where writtenBlocks collects them; the last one
// is the return value.
class SpanBlockTest : public CommandTesting::CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        // The base SetUp has to run first, because dev and heap_ are used here. A block that needs
        // no memory of its own is built in this buffer.
        dev->work_buffer =
            static_cast<BYTE*>(HeapAlloc(heap_, HEAP_ZERO_MEMORY, DRIVERCTX_WORK_BUFFER_SIZE));
    }
    void TearDown() override {
        // Disarmed before the base class tears down, so a fault that a test armed and did not use
        // up cannot strike there or in a later test.
        platform::faults::disarmAll();
        CommandTest::TearDown();
    }

    // The block sc_encode_spans returns, copied; flag_ holds its out flag.
    Bytes encode(const std::vector<GESPAN>& spans, int32_t columns = 0, int32_t rows = 0,
                 int separate = 0) {
        // The final 4 is the mode byte for blocks written to the stream during the call, which is
        // why writtenBlocks expects 4 by default.
        BYTE* block = sc_encode_spans(spans.data(), int(spans.size()), dev.get(), &flag_, &ctx,
                                      columns, rows, separate, 4);
        // A null block means either no spans or a failure, and both come back as an empty copy.
        // Only flag_ tells them apart: SPANBLOCK_NOTHING for no spans, a lower value for a
        // failure.
        if (!block)
            return {};
        Bytes b(block, block + sc_spanblock_length(block));
        // Only an allocated block belongs to the caller. The work buffer stays with the device and
        // is reused, so the bytes are copied out before anything else is encoded.
        if (flag_ == SPANBLOCK_ALLOCATED)
            HeapFree(heap_, 0, block);
        return b;
    }
    int width() const { return dev->coord_width == CDCCOORD_4BYTE ? 4 : 2; }
    std::vector<BlockSpan> read(const Bytes& block) {
        // The reader must be given the coordinate width the block was encoded with, because the
        // block does not record it: format 4 holds 6 bytes in 2-byte mode and 12 in 4-byte mode.
        const QivsStream::DecodedSpanBlock d = QivsStream::decodeSpanBlock(block, width());
        EXPECT_TRUE(d.ok()) << d.error << " at " << d.errorOffset << " in " << hexOf(block);
        return d.spans;
    }
    // The blocks of the scanline commands written so far.
    std::vector<Bytes> writtenBlocks(BYTE mode = 4) {
        std::vector<Bytes> blocks;
        for (const QivsStream::Command& c : decoded()) {
            EXPECT_EQ(c.opcode, QivsStream::Op::kSpans);
            EXPECT_EQ(c.args.at(0), mode);
            blocks.push_back(c.data);
        }
        return blocks;
    }
    // The expected result for spans from up to but not including to. It applies no offsets, drops
    // no empty spans and does not raise the first column, so tests of those rules spell their
    // spans out.
    static std::vector<BlockSpan> asRead(const std::vector<GESPAN>& spans, size_t from = 0,
                                         size_t to = SIZE_MAX) {
        std::vector<BlockSpan> out;
        for (size_t i = from; i < spans.size() && i < to; ++i)
            out.push_back(BlockSpan{spans[i].y, spans[i].x1, spans[i].x2});
        return out;
    }

    int flag_ = -1;
};

TEST_F(SpanBlockTest, SingleSpanIsAThirteenByteBlockInTheWorkBuffer) {
    const GESPAN span = {10, 5, 5};
    BYTE* block = sc_encode_spans(&span, 1, dev.get(), &flag_, &ctx, 0, 0, 0, 4);
    ASSERT_EQ(block, dev->work_buffer);
    EXPECT_EQ(flag_, SPANBLOCK_WORK_BUFFER);
    // Four zero bytes, the first-span format 0x000C = 12, the length 0x000D = 13 counting the
    // whole block, the packed first span, and a zero that ends the codes.
    EXPECT_EQ(hexOf(Bytes(block, block + 13)), "00 00 00 00 00 0C 00 0D 0A 50 00 00 00 ");
    EXPECT_TRUE(out().empty());
}

TEST_F(SpanBlockTest, FirstSpanTakesTheFirstFormatThatFits) {
    // Formats 12 and 20 pack the first span into 32 bits, low byte first, with the width w = x2 -
    // x1. Format 12 gives 12 bits to the row, 12 to x1 and 8 to w: {10, 5, 5} is 10 + (5 << 12) =
    // 0x0000500A. Format 20 gives them 14, 14 and 4 bits: {100, 5000, 5003} is 100 + (5000 << 14)
    // + (3 << 28) = 0x34E20064.
    struct Case {
        BYTE coord;
        GESPAN span;
        unsigned format;
        // Formats 260 and 4 store high byte first. Format 260 holds 16-bit row, x1 and width, so 5
        // to 300 ends in 0x0127 = 295. Format 4 holds row, x1 and x2 at the device's coordinate
        // width, so the same span ends in 0x012C = 300.
        const char* bytes;
    } cases[] = {
        {2, {10, 5, 5}, 12, "0A 50 00 00 "},
        {2, {4095, 4095, 4350}, 12, "FF FF FF FF "},
        {2, {4096, 0, 0}, 20, "00 10 00 00 "},
        {2, {100, 5000, 5003}, 20, "64 00 E2 34 "},
        {2, {10, 5, 261}, 4, "00 0A 00 05 01 05 "},  // w 256 fits no short format
        {4, {20000, 5, 300}, 260, "4E 20 00 05 01 27 "},
        {2, {20000, 5, 300}, 4, "4E 20 00 05 01 2C "},
        {4, {70000, 5, 6}, 4, "00 01 11 70 00 00 00 05 00 00 00 06 "},
        {2, {3, -5, 2}, 12, "03 00 00 02 "},  // the first column is raised to 0
        {4, {-1, 0, 0}, 4, "FF FF FF FF 00 00 00 00 00 00 00 00 "},
    };
    for (const Case& c : cases) {
        dev->coord_width = c.coord;
        const Bytes b = encode({c.span});
        const std::string where = std::to_string(c.span.y) + "," + std::to_string(c.span.x1) + "," +
                                  std::to_string(c.span.x2) + " width " + std::to_string(c.coord);
        // Guards the indexing below: 8 header bytes and the closing zero are the least a block can
        // have.
        ASSERT_GE(b.size(), 9u) << where;
        EXPECT_EQ((b[4] << 8 | b[5]), int(c.format)) << where;
        EXPECT_EQ(hexOf(Bytes(b.begin() + 8, b.end() - 1)), c.bytes) << where;
        EXPECT_EQ(b.back(), 0) << where;
        EXPECT_EQ(size_t(b[6] << 8 | b[7]), b.size()) << where;
    }
}

TEST_F(SpanBlockTest, EachDeltaCodeHasItsBytes) {
    // Codes hold the moves of x1 and x2 from the span before. 2n packs n steps of two bits a move,
    // stored plus 1: moves (1,0), (-1,2), (0,0) become 1001 0011 0101, padded to 93 50. 6n packs n
    // steps of four bits a move, stored plus 7: (5,-3) is C4. 5n repeats one such byte n times,
    // and 41 is a single such step within the same row.
    struct Case {
        BYTE coord;
        std::vector<GESPAN> after;  // spans after the first {10, 100, 110}
        // A, B and F keep the width change plus 7 in the low nibble and follow it with the move of
        // x1: from 100..110 to 120..125 the width falls by 5, giving A2, then 0x14 = 20. A stays
        // on the row; B and F go to the next, with one and two bytes. 90, D0 and DF carry both
        // moves in one, two and four bytes each.
        const char* codes;
        // A move of 40000 is 0x9C40, which a 16-bit reader takes as -25536, so the span cannot
        // come back. At 4-byte width such a move uses DF instead, while 30000 still fits D0.
        bool readsBack = true;  // false where 16-bit coordinates cut a difference
    } cases[] = {
        {2, {{11, 101, 110}, {12, 100, 112}, {13, 100, 112}}, "23 93 50 "},
        {2, {{11, 105, 107}, {12, 106, 114}}, "62 C4 8E "},
        {2, {{10, 103, 112}}, "41 A9 "},
        {2, {{11, 101, 111}, {12, 102, 112}}, "52 88 "},
        {2, {{10, 120, 125}}, "A2 14 "},
        {2, {{11, 120, 90}}, "90 14 EC "},
        {2, {{11, 120, 130}, {12, 140, 150}, {13, 160, 170}}, "B7 14 B7 14 B7 14 "},
        {2, {{11, 400, 415}}, "FC 01 2C "},
        {2, {{11, 400, -190}}, "D0 01 2C FE D4 "},
        {4, {{11, 40100, -39890}}, "DF 00 00 9C 40 FF FF 63 C0 "},
        {2, {{11, 40100, -39890}}, "D0 9C 40 63 C0 ", false},
        {4, {{11, 30100, -29890}}, "D0 75 30 8A D0 "},
        {4, {{11, 40100, 40105}}, "DF 00 00 9C 40 00 00 9C 3B "},
    };
    for (const Case& c : cases) {
        dev->coord_width = c.coord;
        std::vector<GESPAN> spans = {{10, 100, 110}};
        spans.insert(spans.end(), c.after.begin(), c.after.end());
        const Bytes b = encode(spans);
        // The first span {10, 100, 110} takes format 12, so its codes begin at byte 8 + 4 = 12,
        // and the closing zero makes 13 the least size.
        ASSERT_GE(b.size(), 13u) << c.codes;
        EXPECT_EQ(hexOf(Bytes(b.begin() + 12, b.end() - 1)), c.codes) << c.codes;
        if (c.readsBack) {
            EXPECT_EQ(read(b), asRead(spans)) << c.codes;
        }
    }
}

TEST_F(SpanBlockTest, SixteenEqualStepsTakeTheCountByte) {
    // The low nibble of 5n counts up to 15. From 16 on it is 0 and a count byte follows, up to
    // 255. With 256 steps, one is left over and goes out as a two-bit step: 21, then 1010 padded
    // to A0.
    struct Case {
        int steps;
        const char* codes;
    } cases[] = {{15, "5F 88 "}, {16, "50 10 88 "}, {255, "50 FF 88 "}, {256, "50 FF 88 21 A0 "}};
    for (const Case& c : cases) {
        std::vector<GESPAN> spans;
        for (int i = 0; i <= c.steps; ++i)
            spans.push_back({10 + i, 5 + i, 5 + i});
        const Bytes b = encode(spans);
        EXPECT_EQ(hexOf(Bytes(b.begin() + 12, b.end() - 1)), c.codes) << c.steps;
        EXPECT_EQ(read(b), asRead(spans)) << c.steps;
    }
}

TEST_F(SpanBlockTest, RowGapWritesTheBlockBeforeIt) {
    // Row 11 is missing, and no delta code moves down by more than one row, so the second span has
    // to start a new block with its own absolute position.
    const std::vector<GESPAN> spans = {{10, 5, 5}, {12, 5, 5}};
    const Bytes last = encode(spans);
    EXPECT_EQ(flag_, SPANBLOCK_WORK_BUFFER);
    const std::vector<Bytes> written = writtenBlocks();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(hexOf(written[0]), "00 00 00 00 00 0C 00 0D 0A 50 00 00 00 ");
    EXPECT_EQ(read(last), asRead(spans, 1));
}

TEST_F(SpanBlockTest, MoreThan7200SpansAreEncodedInPieces) {
    std::vector<GESPAN> spans;
    for (int i = 0; i < 7201; ++i)
        spans.push_back({i, 100 + (i / 3) % 40, 300 + (i * 7) % 90});
    const Bytes last = encode(spans);
    EXPECT_EQ(flag_, SPANBLOCK_WORK_BUFFER);
    const std::vector<Bytes> written = writtenBlocks();
    ASSERT_EQ(written.size(), 1u);
    // The split falls after exactly 7200 spans although the rows have no gap. The last block holds
    // the one remaining span and reads back without the first.
    EXPECT_EQ(read(written[0]), asRead(spans, 0, 7200));
    EXPECT_EQ(read(last), asRead(spans, 7200));
}

TEST_F(SpanBlockTest, LargestPieceFitsItsLengthField) {
    // Every span a 9-byte code: the worst case the block size is computed for.
    wide();
    std::vector<GESPAN> spans;
    // Both columns move by 100000 at each step, too far for 16 bits, so each step takes DF and 8
    // bytes. That makes 7199 * 9 + 8 + 4 + 1 = 64804 bytes, under the 65535 the two-byte length
    // can hold.
    for (int i = 0; i < 7200; ++i)
        spans.push_back({i, (i % 2) * 100000, (i % 2) * -100000});
    const Bytes last = encode(spans);
    // No separate block was asked for, so it is the size alone that leads to an allocation.
    EXPECT_EQ(flag_, SPANBLOCK_ALLOCATED);
    EXPECT_LE(last.size(), SPANBLOCK_MAX_BYTES);
    EXPECT_EQ(read(last), asRead(spans));
}

TEST_F(SpanBlockTest, EmptyLeadingSpansAreDropped) {
    // {2, -9, -1} counts as empty because raising its first column to 0 puts it past -1. {4, 9, 7}
    // is empty too, but stays: dropping stops at the first span that has pixels.
    EXPECT_EQ(read(encode({{1, 5, 3}, {2, -9, -1}, {3, 5, 6}, {4, 9, 7}})),
              (std::vector<BlockSpan>{{3, 5, 6}, {4, 9, 7}}));
    EXPECT_TRUE(encode({{1, 5, 3}, {2, -4, -2}}).empty());
    EXPECT_EQ(flag_, SPANBLOCK_NOTHING);
    EXPECT_TRUE(encode({}).empty());
    EXPECT_EQ(flag_, SPANBLOCK_NOTHING);
    const GESPAN empty = {1, 5, 3};
    // Having nothing to draw is a success: the call returns 1 and writes no command.
    EXPECT_EQ(sc_send_spans(dev.get(), &ctx, &empty, 1, 0, 0, 1), 1);
    EXPECT_TRUE(out().empty());
}

TEST_F(SpanBlockTest, OnlyTheFirstSpanIsRaisedToColumnZero) {
    EXPECT_EQ(read(encode({{3, -5, 2}, {4, -3, 4}})),
              (std::vector<BlockSpan>{{3, 0, 2}, {4, -3, 4}}));
}

TEST_F(SpanBlockTest, OffsetsMoveEverySpan) {
    EXPECT_EQ(read(encode({{0, 0, 3}, {1, -2, 4}, {1, 8, 9}}, 10, 20)),
              (std::vector<BlockSpan>{{20, 10, 13}, {21, 8, 14}, {21, 18, 19}}));
    // The column offset decides which leading spans are empty.
    EXPECT_EQ(read(encode({{0, -12, -11}, {1, -2, 4}}, 10, 0)),
              (std::vector<BlockSpan>{{1, 8, 14}}));
}

TEST_F(SpanBlockTest, SeparateBlockIsAllocated) {
    const GESPAN span = {10, 5, 5};
    BYTE* block = sc_encode_spans(&span, 1, dev.get(), &flag_, &ctx, 0, 0, 1, 4);
    ASSERT_NE(block, nullptr);
    EXPECT_NE(block, dev->work_buffer);
    EXPECT_EQ(flag_, SPANBLOCK_ALLOCATED);
    EXPECT_EQ(sc_spanblock_length(block), 13u);
    HeapFree(heap_, 0, block);
}

TEST_F(SpanBlockTest, SmoothEdgesCostAboutAByteASpan) {
    // The rows of a filled disc of radius 400: one span a row.
    std::vector<GESPAN> spans;
    // Neighbouring rows mostly differ by a few columns at each end, which suits the two-bit and
    // four-bit codes. The limit for 801 spans is 801 * 13 / 10 = 1041 bytes, header included.
    for (int y = -400; y <= 400; ++y) {
        const int half = int(std::sqrt(400.0 * 400.0 - double(y) * y));
        spans.push_back({y + 400, 1000 - half, 1000 + half});
    }
    const Bytes b = encode(spans, 0, 0, 1);
    EXPECT_EQ(read(b), asRead(spans));
    EXPECT_LT(b.size(), spans.size() * 13 / 10) << b.size() << " bytes";
}

TEST_F(SpanBlockTest, RandomRunsReadBackUnchanged) {
    std::mt19937 random(48);
    for (BYTE coord : {CDCCOORD_2BYTE, CDCCOORD_4BYTE}) {
        dev->coord_width = coord;
        for (int round = 0; round < 40; ++round) {
            std::vector<GESPAN> spans;
            int y = int(random() % 3000), x1 = int(random() % 3000), x2 = x1 + int(random() % 300);
            const int reach = coord == CDCCOORD_4BYTE ? 100000 : 12000;
            for (int i = 0; i < 800; ++i) {
                spans.push_back({y, x1, x2});
                // The row stays or moves down by one, so there is no gap, and 800 spans are below
                // the piece limit: each round must yield a single block.
                y += random() % 5 == 0 ? 0 : 1;
                // The four scales aim at the different sizes of code: two-bit, four-bit, one-byte
                // and larger moves.
                const int scale = std::vector<int>{2, 8, 120, reach}[random() % 4];
                x1 += int(random() % (2 * scale + 1)) - scale;
                x2 += int(random() % (2 * scale + 1)) - scale;
                if (random() % 7 == 0)
                    x2 = x1 + int(random() % 3);
                if (coord == CDCCOORD_2BYTE) {  // keep the coordinates 16-bit
                    // With columns within 16000 of zero, a move is at most 32000 and fits a signed
                    // 16-bit difference.
                    x1 = std::max(-16000, std::min(16000, x1));
                    x2 = std::max(-16000, std::min(16000, x2));
                }
            }
            const Bytes b = encode(spans, 0, 0, 1);
            EXPECT_EQ(read(b), asRead(spans)) << "round " << round << " width " << int(coord);
        }
    }
}

TEST_F(SpanBlockTest, ScanlineModeFollowsPaintKindAndObjectClass) {
    // Low bits 5 and 6 give 0x01 whatever the class bits. Otherwise, with class bit 1 set, exactly
    // one of 0x20, 0x40 and 0x80 selects 0x40, 0x80 or 0xC0. With none or several of them, as in
    // 0x60 or 0xE1, the low bits decide: 0x10 for zero, else 0x00.
    struct Case {
        BYTE classBits;
        BYTE kind;
        BYTE mode;
    } cases[] = {
        {0, 0x00, 0x10}, {0, 0x01, 0x00}, {0, 0x02, 0x00}, {0, 0x04, 0x00}, {0, 0x05, 0x01},
        {0, 0x06, 0x01}, {0, 0x20, 0x10}, {0, 0x41, 0x00}, {1, 0x00, 0x10}, {1, 0x20, 0x40},
        {1, 0x21, 0x40}, {1, 0x40, 0x80}, {1, 0x82, 0xC0}, {1, 0x25, 0x01}, {1, 0x86, 0x01},
        {1, 0x60, 0x10}, {1, 0xE1, 0x00}, {1, 0xA3, 0x00},
    };
    for (const Case& c : cases) {
        dev->modifier_mode = c.classBits;
        EXPECT_EQ(sc_scanline_mode(dev.get(), c.kind), c.mode)
            << "kind " << int(c.kind) << " class bits " << int(c.classBits);
    }
}

TEST_F(SpanBlockTest, SendSpansWritesTheEncodedMode) {
    dev->modifier_mode = 1;
    const std::vector<GESPAN> spans = {{10, 5, 5}, {11, 6, 6}};
    ASSERT_EQ(sc_send_spans(dev.get(), &ctx, spans.data(), 2, 0, 0, 0x41), 1);
    // Encoded spans add 4 to the scanline mode: kind 0x41 gives 0x80 and goes out as 0x84, and
    // kind 0x05 gives 0x01 and goes out as 0x05.
    const std::vector<Bytes> written = writtenBlocks(0x84);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(read(written[0]), asRead(spans));
    ASSERT_EQ(sc_send_spans(dev.get(), &ctx, spans.data(), 2, 0, 0, 0x05), 1);
    EXPECT_EQ(writtenBlocks(0x05).size(), 1u);
}

TEST_F(SpanBlockTest, SingleSpanGoesOutUnencoded) {
    const GESPAN span = {300, -2, 70000};
    ASSERT_EQ(sc_send_span(dev.get(), &ctx, &span, 0x00), 1);
    // The mode byte goes out without the added 4, then a four-byte length and plain coordinates.
    // x1 stays -2 instead of being raised to 0, and at 2-byte width 70000 = 0x11170 is cut to
    // 0x1170.
    EXPECT_EQ(hexOf(out()), "33 10 00 00 00 06 01 2C FF FE 11 70 ");
    wide();
    ASSERT_EQ(sc_send_span(dev.get(), &ctx, &span, 0x06), 1);
    EXPECT_EQ(hexOf(out()), "33 01 00 00 00 0C 00 00 01 2C FF FF FF FE 00 01 11 70 ");
}

TEST_F(SpanBlockTest, FailuresReturnNothing) {
    const std::vector<GESPAN> spans = {{10, 5, 5}, {12, 5, 5}};
    platform::faults::arm("HeapAlloc");
    // The separate block is requested so that the call has to allocate and meets the fault.
    EXPECT_EQ(sc_encode_spans(spans.data(), 1, dev.get(), &flag_, &ctx, 0, 0, 1, 4), nullptr);
    EXPECT_LT(flag_, SPANBLOCK_NOTHING);
    platform::faults::arm("HeapAlloc");
    EXPECT_EQ(sc_send_span(dev.get(), &ctx, spans.data(), 1), 0);

    breakStream();
    // The row gap forces the first block into the broken stream, so encoding fails although the
    // last block could have been built.
    EXPECT_EQ(sc_encode_spans(spans.data(), 2, dev.get(), &flag_, &ctx, 0, 0, 0, 4), nullptr);
    EXPECT_LT(flag_, SPANBLOCK_NOTHING);
    EXPECT_EQ(sc_send_spans(dev.get(), &ctx, spans.data(), 1, 0, 0, 1), 0);
    EXPECT_EQ(sc_send_span(dev.get(), &ctx, spans.data(), 1), 0);
}

TEST(SpanBlockReader, RejectsDamagedBlocks) {
    const Bytes good = {0, 0, 0, 0, 0, 0x0C, 0, 0x0F, 0x0A, 0x50, 0, 0, 0x41, 0xA9, 0};
    EXPECT_TRUE(QivsStream::decodeSpanBlock(good, 2).ok());
    for (size_t cut = 0; cut < good.size(); ++cut) {
        Bytes b(good.begin(), good.begin() + cut);
        // The length byte is set to match the shortened data, so the refusal must come from the
        // missing content and not from a length mismatch. Even the longest cut, 14 bytes, lacks
        // the closing zero.
        if (b.size() >= 8)
            b[7] = BYTE(cut);
        EXPECT_FALSE(QivsStream::decodeSpanBlock(b, 2).ok()) << cut;
    }
    Bytes unknown = good;
    // Byte 12 is where the first delta code stands, here 41 for one step on the same row.
    unknown[12] = 0x85;
    EXPECT_FALSE(QivsStream::decodeSpanBlock(unknown, 2).ok());
}

}  // namespace
