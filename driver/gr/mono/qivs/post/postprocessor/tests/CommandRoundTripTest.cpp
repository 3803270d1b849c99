// Writer output read back by the reference decoder: the commands that were written come back,
// and no cut of any written command is taken for a whole one.
#include <cstring>

#include "driver/gr/mono/qivs/displaylist/DisplayListCodec.h"
#include "driver/gr/mono/qivs/displaylist/DisplayListFormat.h"
#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/font.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/CommandFixture.h"

using namespace CommandTesting;
using QivsStream::Command;

namespace {

// Fills only the opcode, arguments and data. Options, subpaths and characters keep their defaults,
// so commands that carry those get them assigned by index after the expected list is built.
Command expect(uint8_t opcode, std::vector<int64_t> args, Bytes data = {}) {
    Command c;
    c.opcode = opcode;
    c.args = std::move(args);
    c.data = std::move(data);
    return c;
}

// One Bezier subpath: from (1, 2) a curve through (3, 4), (5, 6) to (7, 8), all in 28.4.
Bytes bezierRecord() {
    Bytes record;
    DisplayList::IdlPathHead head{};
    head.id = static_cast<uint8_t>(DisplayList::RecordId::PolyBezier);
    head.flags = 0x02;
    // The length covers the whole record: this head, the subpath head and the single curve
    // element. Adding another element means growing it too.
    head.length =
        sizeof head + sizeof(DisplayList::IdlSubpathHead) + sizeof(DisplayList::IdlCurveElement);
    // Comes back unchanged as the second argument of the expected 0x32 command.
    head.sizeCount = 10;
    DisplayList::append(record, head);
    // 28.4 has four fraction bits, so 1 and 2 are stored as 16 and 32, and the curve points 3 to 8
    // as 48 to 128.
    DisplayList::append(record, DisplayList::IdlSubpathHead{1, 16, 32});
    DisplayList::append(
        record, DisplayList::IdlCurveElement{DisplayList::kCurveElement, 48, 64, 80, 96, 112, 128});
    return record;
}

}  // namespace

// The parameter is the coordinate width of the job. It changes the job start command and the width
// the decoder is told, while the other expected commands are the same for both.
class CommandRoundTrip : public CommandTest, public ::testing::WithParamInterface<BYTE> {};

TEST_P(CommandRoundTrip, WrittenCommandsDecodeAsWritten) {
    if (GetParam() == CDCCOORD_4BYTE) {
        wide();
    }
    dev->page_width = 1000;
    dev->page_height = 1500;
    dev->band_height = 512;
    dev->resolution = 600;
    dev->mono = 1;
    dev->image_memory = 1024000;
    dev->charobj.info.regist_mode = CHARINFO_REGIST_UNCOMPRESSED;
    // The pending values are what the setters below have to send: width 2 and the pattern in 0x61,
    // miter limit 0x300 in 0x68, background mode 1 in 0x65.
    dev->pending.dirty = GSTATE_DIRTY_LINESTYLE | GSTATE_DIRTY_LINEJOIN | GSTATE_DIRTY_BKMODE;
    dev->pending.line_width = 2;
    dev->pending.line_pattern = 0xF0F0F0F0;
    dev->pending.miter_limit = 0x300;
    dev->pending.bk_mode = 1;
    // Bytes not listed are zero. The fifth, 0x80, is the value expected back in the 0x66 command.
    const BYTE gray[16] = {0x30, 5, 0x00, 0, 0x80};
    std::memcpy(dev->pending.color, gray, sizeof gray);
    FONTIDKEY font{};
    font.key.flags = 2;
    CACHEDBITMAPOBJ chars[2] = {};
    // One row of 32 pixels is exactly 4 bytes, so the registration adds no padding and the decoded
    // bitmap can be compared with these rows directly.
    const Bytes glyphRows(4, 0xFF);
    // Only the low half of the key, 0x0041, goes out as the character's identifier.
    chars[0].key = 0x0001'0041;
    chars[0].bitmap_width = 32;
    chars[0].bitmap_height = 1;
    chars[0].bitmap = const_cast<BYTE*>(glyphRows.data());
    // The second entry only marks the end of the chain. It is passed as the end pointer and is not
    // registered.
    chars[0].link.chain_next = &chars[1].link;
    const Bytes bezier = bezierRecord();
    const BYTE spans[4] = {9, 9, 9, 9};
    const BYTE pattern[2] = {0xAA, 0x55};

    ASSERT_TRUE(PrnComment(&ctx, "QIVS driver product version 1.0.0.1"));
    ASSERT_TRUE(PrnJobStart(&ctx, dev.get()));
    ASSERT_EQ(PrnPageStart(&ctx, dev.get()), 3);
    ASSERT_TRUE(PrnSetFont(&ctx, dev.get(), &font, 1, 90));
    // The character cache writes the head of the registration: 'B', 0x00 and the font.
    const BYTE registHead[4] = {0x42, 0x00, 0x00, 0x01};
    // PrnCharCTRLRegist starts its output with the character count, so without these bytes the
    // list would have no opcode in front of it.
    ASSERT_TRUE(dorwcwrite(&ctx, registHead, sizeof registHead));
    ASSERT_TRUE(PrnCharCTRLRegist(&ctx, dev.get(), 1, &chars[0], &chars[1]));
    ASSERT_TRUE(PrnBandStart(&ctx, dev.get(), 0));
    ASSERT_TRUE(PrnSetLineStyle(&ctx, dev.get()));
    ASSERT_TRUE(PrnSetLineJoin(&ctx, dev.get()));
    ASSERT_TRUE(PrnSetBackgroundMode(&ctx, dev.get()));
    ASSERT_TRUE(PrnSetColor(&ctx, dev.get()));
    ASSERT_TRUE(PrnRect(&ctx, dev.get(), 100, 200, 300, 400, 2));
    ASSERT_TRUE(PrnPathData(&ctx, dev.get(), bezier.data(), static_cast<DWORD>(bezier.size()),
                            PrnPathPaintByte(0x02)));
    ASSERT_TRUE(PrnScanline(&ctx, dev.get(), 0x04, 4, spans));
    ASSERT_TRUE(PrnPutChar(&ctx, dev.get(), PRN_CHAR_CACHED_ID, 50, 60, 0x41, 1));
    ASSERT_TRUE(PrnDefineBrush(&ctx, dev.get(), 0x00, 1, 8, pattern, 2));
    ASSERT_TRUE(PrnBrushControl(&ctx, PRN_BRUSH_SELECT, 1));
    ASSERT_TRUE(PrnSetBrushOrg(&ctx, 1, 2));
    ASSERT_TRUE(PrnBandEnd(&ctx, dev.get(), 0));
    ASSERT_TRUE(PrnPaintForm(&ctx, 1));
    ASSERT_TRUE(PrnPageEnd(&ctx));
    ASSERT_TRUE(PrnJobEnd(&ctx));
    const Bytes bytes = out();

    // Kept as a number, but used below only to choose between the two widths.
    const int64_t wideJob = GetParam() == CDCCOORD_4BYTE;
    std::vector<Command> expected = {
        expect(0xF0, {}, Bytes{'Q', 'I', 'V', 'S', ' ', 'd', 'r', 'i', 'v', 'e', 'r', ' ',
                               'p', 'r', 'o', 'd', 'u', 'c', 't', ' ', 'v', 'e', 'r', 's',
                               'i', 'o', 'n', ' ', '1', '.', '0', '.', '0', '.', '1'}),
        wideJob ? expect(0x20, {2, '4'}) : expect(0x20, {1}),
        expect(0x22, {1000, 1500, 0, 60, 60, 512, 1000, 0, 0, 0, 6}),
        expect(0x40, {0x1E, 1}),
        expect(0x42, {0x00, 1}),
        expect(0x24, {0}),
        expect(0x61, {2, 0xF0F0F0F0, 0, 0}),
        expect(0x68, {0, 0x300}),
        expect(0x65, {1}),
        expect(0x66, {0, 0x80}),
        expect(0x30, {2, 100, 200, 300, 400}),
        expect(0x32, {2, 10}),
        expect(0x33, {4}, Bytes{9, 9, 9, 9}),
        expect(0x43, {2, 50, 60, 0x41}),
        expect(0x80, {0x04, 1, 8, 1}, Bytes{0xAA, 0x55}),
        expect(0x81, {0, 1}),
        expect(0x63, {1, 2}),
        expect(0x25, {0}),
        expect(0x92, {1}),
        expect(0x23, {}),
        expect(0x04, {}),
    };
    // The indexes are positions in the expected list: 2 is the page start, 11 the path and 4 the
    // registration. Inserting a command before them means moving these too.
    expected[2].options = {{'g', {0}}, {'d', {0}}, {'w', {0}}};
    // The decoder gives path points with eight fraction bits, sixteen times the 28.4 values: 16
    // becomes 256 and 128 becomes 2048.
    expected[11].subpaths = {{{256, 512}, {{true, {{768, 1024}, {1280, 1536}, {1792, 2048}}}}}};

    expected[4].characters = {{0x41, 32, 1, glyphRows}};

    // The decoder is told the coordinate width, which has to agree with the one the device wrote.
    const QivsStream::DecodedCommands all = QivsStream::decodeCommands(bytes, {wideJob ? 4 : 2});
    ASSERT_TRUE(all.ok()) << all.error << " at " << all.errorOffset;
    // Has to stop the test on a mismatch, because the loop indexes both lists with the same
    // counter.
    ASSERT_EQ(all.commands.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(all.commands[i], expected[i])
            << "command " << i << ": " << toString(all.commands[i]) << " expected "
            << toString(expected[i]);
    }

    // Every cut of every command is refused, never read as a shorter command.
    for (const Command& c : all.commands) {
        // Starts at 1, since a cut of no bytes is just an empty stream, and stops one short of the
        // whole command. A command of a single byte therefore has no cuts to try.
        for (size_t n = 1; n < c.length; ++n) {
            const Bytes cut(bytes.begin() + c.offset, bytes.begin() + c.offset + n);
            const auto r = QivsStream::decodeCommands(cut, {wideJob ? 4 : 2});
            EXPECT_FALSE(r.ok()) << toString(c) << " cut to " << n << " bytes: " << hexOf(cut);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CoordinateWidths, CommandRoundTrip,
                         ::testing::Values(CDCCOORD_2BYTE, CDCCOORD_4BYTE));

TEST_F(CommandTest, DefinedFormIsItsOwnJob) {
    dev->page_width = 64;
    dev->page_height = 64;
    dev->band_height = 64;
    dev->resolution = 600;
    // Writes one complete small job of seven commands. The chain of && stops at the first writer
    // that fails, and the same lambda serves both passes so that they describe the same content.
    auto form = [&] {
        return PrnJobStart(&ctx, dev.get()) && PrnPageStart(&ctx, dev.get()) &&
               PrnBandStart(&ctx, dev.get(), 0) && PrnRect(&ctx, dev.get(), 1, 2, 3, 4, 1) &&
               PrnBandEnd(&ctx, dev.get(), 0) && PrnPageEnd(&ctx) && PrnJobEnd(&ctx);
    };
    // The define command carries the form's length ahead of its content, so the length must be
    // known first. This pass only counts: nothing of it appears among the three decoded commands,
    // and byte_count then supplies the length.
    drv_set_count_only(&ctx, true);
    ASSERT_TRUE(form());
    drv_set_count_only(&ctx, false);
    ASSERT_TRUE(PrnDeleteForm(&ctx));
    ASSERT_TRUE(PrnDefineForm(&ctx, 1, dev->byte_count));
    // The real pass has to produce exactly the bytes that were counted, or the decoder would end
    // the form in the wrong place.
    ASSERT_TRUE(form());
    ASSERT_TRUE(PrnPaintForm(&ctx, 1));
    const auto commands = decoded();
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].opcode, 0x91);
    ASSERT_EQ(commands[1].opcode, 0x90);
    // The seven commands of the job are nested in the definition, not listed beside it, which is
    // why the outer list has only three.
    ASSERT_EQ(commands[1].nested.size(), 7u);
    // Index 3 follows the job, page and band starts. The last parameter of PrnRect, 1, comes first
    // in the command.
    EXPECT_EQ(commands[1].nested[3], expect(0x30, {1, 1, 2, 3, 4}));
    EXPECT_EQ(commands[2], expect(0x92, {1}));
}
