// The reference decoder against hand-made bytes of the stream format.
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsStreamDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QivsStream;

namespace {

using Bytes = std::vector<uint8_t>;

// The left operand is taken by value, so the caller's bytes stay as they are and the appended copy
// is returned. A chain such as regist + stretch + object therefore leaves its parts usable for the
// offset sums later in a test.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A literal becomes a std::string up to its first zero byte, so bytes that contain zeros must be
// given as a Bytes list and joined on with operator+.
Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

std::string hexOf(const Bytes& b) {
    std::string s;
    // Room for two hex digits, the space and the closing null: 0x0A prints as "0A ".
    char part[4];
    for (uint8_t v : b) {
        std::snprintf(part, sizeof part, "%02X ", v);
        s += part;
    }
    return s;
}

// A stretch of bytes that holds exactly one command, with what the decoder must report for it.
// Both table-driven tests use it: one reads the bytes whole, the other cuts them at each length.
struct Case {
    const char* what;
    // Passed to the decoder as its starting width, since a lone command has no job start before it
    // to set the mode.
    int width;
    Bytes bytes;
    // 64 bits wide, so that 0xFFFF0000 stays a positive number in the same list type that also
    // holds -10 or -200.
    std::vector<int64_t> args;
    size_t dataSize;
};

// One case per layout of the format, in 2-byte and 4-byte mode where the width matters.
const Case kCases[] = {
    {"job start, mode 1", 2, {0x20, 0, 1, 0, 1, 0, 0, 0, 0}, {1}, 0},
    {"job start, 4-byte mode 3", 2, {0x20, 0, 2, 0, 1, 0, 0, 0, 2, '4', 'r'}, {2, '4', 'r'}, 0},
    {"band start", 2, {0x24, 0x00, 0x05}, {5}, 0},
    {"band end, 4 bytes", 4, {0x25, 0, 0, 0, 0x1C}, {28}, 0},
    {"rectangle", 2, {0x30, 3, 0, 100, 0, 200, 1, 44, 1, 144}, {3, 100, 200, 300, 400}, 0},
    {"rectangle, negative", 2, {0x30, 0, 0xFF, 0xF6, 0, 0, 0, 10, 0, 10}, {0, -10, 0, 10, 10}, 0},
    {"rectangle, 4 bytes",
     4,
     {0x30, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 4},
     {1, 1, 2, 65536, 4},
     0},
    {"span list", 2, {0x33, 0x14, 0, 0, 0, 3, 9, 8, 7}, {0x14}, 3},
    {"define font, extended", 2, {0x40, 0x0F, 0, 7, 0, 1, 0, 40, 0, 50}, {0x0F, 7, 1, 40, 50}, 0},
    {"define font", 2, {0x40, 0x20, 1, 2}, {0x20, 0x102}, 0},
    {"select font", 2, {0x41, 0, 0, 3}, {0, 3}, 0},
    {"delete font", 2, {0x41, 1, 0, 3}, {1, 3}, 0},
    {"font control 2", 2, {0x41, 2}, {2}, 0},
    {"delete characters", 2, {0x42, 2, 0, 1, 0, 2, 2, 1, 4, 3}, {2, 1, 0x0102, 0x0304}, 0},
    {"put cached character, relative",
     2,
     {0x43, 0x06, 0x9C, 0x00, 0x02, 0x01},
     {6, -100, 0, 0x0102},
     0},
    {"put device character, absolute",
     2,
     {0x43, 0x01, 0, 10, 0, 20, 0x41, 0x42},
     {1, 10, 20, 0x4142},
     0},
    {"put character, relative 4-byte", 4, {0x43, 0x06, 0xFF, 0x38, 0, 0, 1, 0}, {6, -200, 0, 1}, 0},
    {"put glyph bitmap",
     2,
     {0x43, 0x00, 0, 5, 0, 6, 0, 32, 0, 2, 0, 0, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8},
     {0, 5, 6, 32, 2},
     8},
    {"bit-block image",
     2,
     {0x50, 0x41, 0, 1, 0, 2, 0, 3, 0, 4, 0, 0, 0, 2, 0xAA, 0x55},
     {0x41, 1, 2, 3, 4},
     2},
    {"raster operation", 2, {0x60, 0xCC}, {0xCC}, 0},
    {"line style", 2, {0x61, 0, 3, 0xFF, 0xFF, 0, 0, 0, 2}, {3, 0xFFFF0000, 0, 2}, 0},
    {"line style, 4 bytes",
     4,
     {0x61, 0, 0, 0, 3, 0xFF, 0xFF, 0, 0, 0, 2},
     {3, 0xFFFF0000, 0, 2},
     0},
    {"line-style shift", 2, {0x62, 4}, {4}, 0},
    {"brush origin", 2, {0x63, 2, 0}, {2, 0}, 0},
    {"clip reset", 2, {0x64}, {}, 0},
    {"background mode", 2, {0x65, 1}, {1}, 0},
    {"colour, gray", 2, {0x66, 0x00, 0x80}, {0, 0x80}, 0},
    {"colour, RGB", 2, {0x66, 0x01, 1, 2, 3}, {1, 1, 2, 3}, 0},
    {"colour, two RGB and a gray background", 2, {0x66, 0x18, 9, 8, 7}, {0x18, 9, 8, 7}, 0},
    {"colour, data byte and two four-component values",
     2,
     {0x66, 0x0E, 5, 1, 2, 3, 4, 5, 6, 7, 8},
     {0x0E, 5, 1, 2, 3, 4, 5, 6, 7, 8},
     0},
    {"colour, type 3", 2, {0x66, 0x03}, {3}, 0},
    {"line cap", 2, {0x67, 1}, {1}, 0},
    {"line join", 2, {0x68, 2, 0, 1, 0}, {2, 256}, 0},
    {"line join, 4 bytes", 4, {0x68, 2, 0, 0, 1, 0}, {2, 256}, 0},
    {"flush objects", 2, {0x71, 2, 0, 0}, {2, 0, 0}, 0},
    {"draw object", 2, {0x72, 0, 9}, {9}, 0},
    {"define brush", 2, {0x80, 0x05, 1, 8, 1, 0, 3, 1, 2, 3}, {5, 1, 8, 1}, 3},
    {"select brush", 2, {0x81, 0, 4}, {0, 4}, 0},
    {"reset brushes", 2, {0x81, 2, 0}, {2, 0}, 0},
    {"delete forms", 2, {0x91, 2}, {2}, 0},
    {"paint form", 2, {0x92, 0, 1}, {1}, 0},
    {"define profile", 2, {0xA0, 0, 0, 0, 33, 0, 0, 0, 5, 5, 0, 0, 0, 9}, {33, 5}, 5},
    {"comment", 2, text("\xF0QIVS\xFF"), {}, 4},
    {"page end", 2, {0x23}, {}, 0},
    {"job end", 2, {0x04}, {}, 0},
    {"job abort", 2, {0x26}, {}, 0},
};

}  // namespace

// Decodes each case on its own. The ASSERT on the command count comes before the first
// commands[0], so an empty result ends the test instead of being indexed.
TEST(QivsStreamDecoder, ReadsEveryLayout) {
    for (const Case& c : kCases) {
        const DecodedCommands d = decodeCommands(c.bytes, {c.width});
        ASSERT_TRUE(d.ok()) << c.what << ": " << d.error;
        ASSERT_EQ(d.commands.size(), 1u) << c.what;
        EXPECT_EQ(d.commands[0].opcode, c.bytes[0]) << c.what;
        // The whole list is compared, which also fixes sign and byte order. In the relative
        // character case 0x9C is one signed byte, 156 - 256 = -100, and the code bytes 02 01 give
        // 0x0102, low byte first. The absolute device character reads 41 42 as 0x4142, high byte
        // first.
        EXPECT_EQ(d.commands[0].args, c.args) << c.what << ": " << toString(d.commands[0]);
        EXPECT_EQ(d.commands[0].data.size(), c.dataSize) << c.what;
        // The command must account for each byte of the case, so a layout that reads too few
        // operands fails here even if its arguments look right.
        EXPECT_EQ(d.commands[0].length, c.bytes.size()) << c.what;
    }
}

// Cuts each case at every length from one byte up to one short of whole, so the opcode is present
// and its operands are not complete. One-byte commands such as page end have no such prefix and
// pass through without a check.
TEST(QivsStreamDecoder, RefusesEveryTruncation) {
    for (const Case& c : kCases) {
        for (size_t n = 1; n < c.bytes.size(); ++n) {
            // A fresh vector of n bytes, not a shorter view of the case: a read beyond the cut
            // leaves the buffer instead of finding the missing operands there.
            const Bytes cut(c.bytes.begin(), c.bytes.begin() + n);
            const DecodedCommands d = decodeCommands(cut, {c.width});
            EXPECT_FALSE(d.ok()) << c.what << " cut to " << n << " bytes: " << hexOf(cut);
            // The command that ran short must not be left in the list half filled.
            EXPECT_TRUE(d.commands.empty()) << c.what << " cut to " << n;
        }
    }
}

// Twenty bytes of opcode and fixed fields come first, then the options as pairs of a letter and a
// value byte. The last fixed field, 00 08, is the byte length of the option block: four options of
// two bytes.
TEST(QivsStreamDecoder, PageStartWithOptions) {
    // 4960 x 7016 px, depth code 1, 600 dpi, bands of 256, the four budgets, options g d w p.
    const Bytes page = {0x22, 0x13, 0x60, 0x1B, 0x68, 0x01, 60,   60,   0x01, 0x00,
                        0x03, 0xE8, 0x00, 0xC8, 0x01, 0xF4, 0x00, 0x10, 0x00, 0x08,
                        'g',  0xE4, 'd',  0x00, 'w',  0x02, 'p',  0x01};
    const DecodedCommands d = decodeCommands(page);
    ASSERT_TRUE(d.ok()) << d.error;
    ASSERT_EQ(d.commands.size(), 1u);
    const Command& c = d.commands[0];
    // Two-byte fields are high byte first: 13 60 is 4960 and 03 E8 is 1000. The depth code and the
    // two resolution values take one byte each, so 600 dpi appears as 60.
    EXPECT_EQ(c.args, (std::vector<int64_t>{4960, 7016, 1, 60, 60, 256, 1000, 200, 500, 16, 8}));
    const std::vector<PageOption> options = {
        {'g', {0xE4}}, {'d', {0x00}}, {'w', {0x02}}, {'p', {0x01}}};
    EXPECT_EQ(c.options, options);
    for (size_t n = 1; n < page.size(); ++n) {
        EXPECT_FALSE(decodeCommands(Bytes(page.begin(), page.begin() + n)).ok()) << n;
    }
    Bytes unknown = page;
    // Index 20 is the first option's letter. An unknown letter must be refused, not skipped.
    unknown[20] = 'z';
    EXPECT_FALSE(decodeCommands(unknown).ok());
    Bytes overrun = page;
    // Length 7 covers g, d and w with their values and the bare letter p. Dropping the last byte
    // keeps the length and the bytes in agreement, 20 + 7 = 27, so the refusal has to come from
    // the option without a value.
    overrun[19] = 0x07;  // the option block ends inside 'p'
    overrun.pop_back();
    EXPECT_FALSE(decodeCommands(overrun).ok());
}

// The size count in a path header counts values, not bytes. A subpath's element count and start
// point make 3, a curve is its tag and six coordinates, 7, a line is its tag and two, 3, and the
// end mark is 1. The 17 values of the closed path take 48 bytes with the header.
TEST(QivsStreamDecoder, Paths) {
    // A closed Bezier path of two subpaths: a curve and a line (size count 3+7 + 3+3 + 1 = 17).
    // clang-format off
    const Bytes bezier = {
        0x32, 0x02, 0x00, 17,
        0, 1, 0x00, 0x0A, 0x80, 0, 0, 0,                   // one element from (10.5, 0)
        1, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 5, 0, 0, 6, 0,  // a curve
        0, 1, 0xFF, 0xFF, 0xFF, 0, 0, 0,                   // one element from (-1/256, 0)
        0, 0, 0, 0, 0, 1, 0,                               // a line to (0, 1)
        0, 0};
    // clang-format on
    const DecodedCommands d = decodeCommands(bezier);
    ASSERT_TRUE(d.ok()) << d.error;
    ASSERT_EQ(d.commands.size(), 1u);
    const Command& c = d.commands[0];
    ASSERT_EQ(c.subpaths.size(), 2u);
    // Bezier coordinates are 24-bit fixed point with 8 fraction bits: 00 0A 80 is 0x0A80 = 2688,
    // and 2688 / 256 = 10.5.
    EXPECT_EQ(c.subpaths[0].start, (Point{0x0A80, 0}));
    EXPECT_TRUE(c.subpaths[0].elements[0].curve);
    EXPECT_EQ(c.subpaths[0].elements[0].points[2], (Point{5 * 256, 6 * 256}));
    // FF FF FF must be sign-extended from 24 bits to -1; read as unsigned it would be 16777215.
    EXPECT_EQ(c.subpaths[1].start, (Point{-1, 0}));
    EXPECT_FALSE(c.subpaths[1].elements[0].curve);
    // The two zero bytes after the last subpath stand where the next element count would be, and a
    // count of zero closes the path.
    EXPECT_TRUE(c.terminated);
    // The cut at byte 31 falls exactly behind the first subpath. It must fail as well, since the
    // size count has promised 17 values and 10 have been read.
    for (size_t n = 1; n < bezier.size(); ++n) {
        EXPECT_FALSE(decodeCommands(Bytes(bezier.begin(), bezier.begin() + n)).ok()) << n;
    }

    // A line path of one subpath with two elements: size count 3 + 2 × 2 = 7, no end mark.
    const Bytes line = {0x31, 0x00, 0, 7, 0, 2, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6};
    // Here the coordinates are plain two-byte numbers without tags: the start (1, 2), then (3, 4)
    // and (5, 6). The seven values use up the size count, so no end mark is looked for and
    // terminated stays false.
    const DecodedCommands l = decodeCommands(line);
    ASSERT_TRUE(l.ok()) << l.error;
    EXPECT_EQ(l.commands[0].subpaths[0].elements.size(), 2u);
    EXPECT_FALSE(l.commands[0].terminated);

    Bytes wrongCount = line;
    // Index 3 is the low byte of the size count. It now asks for one value more than the subpath
    // holds.
    wrongCount[3] = 8;
    const DecodedCommands w = decodeCommands(wrongCount);
    EXPECT_FALSE(w.ok());
}

// The block has a total, then a part with its own four-byte length, then a zero length that ends
// the list. The total of 12 is the part's 8 bytes plus one four-byte length.
TEST(QivsStreamDecoder, SpanBlock) {
    const Bytes block = {0x33, 0x0D, 0, 0, 0, 12, 0, 0, 0, 8, 1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0};
    const DecodedCommands d = decodeCommands(block);
    ASSERT_TRUE(d.ok()) << d.error;
    ASSERT_EQ(d.commands[0].parts.size(), 1u);
    // The part is kept at its stated length of 8, including the two zero bytes at its end.
    EXPECT_EQ(d.commands[0].parts[0], (Bytes{1, 2, 3, 4, 5, 6, 0, 0}));
    for (size_t n = 1; n < block.size(); ++n) {
        EXPECT_FALSE(decodeCommands(Bytes(block.begin(), block.begin() + n)).ok()) << n;
    }
    Bytes wrongTotal = block;
    // 16 is the number of all the bytes behind the total field, 4 + 8 + 4. The input is thus long
    // enough for the wrong total, and the refusal has to come from the sum.
    wrongTotal[5] = 16;
    EXPECT_FALSE(decodeCommands(wrongTotal).ok());
}

// Three commands with inner counts and lengths stand back to back, so a length misread in one
// would shift the start of the next. The commands have 19, 26 and 13 bytes.
TEST(QivsStreamDecoder, RegistrationStretchedImageAndObjects) {
    const Bytes regist = {0x42, 0x08, 0, 1, 0, 1, 0x02, 0x01, 0,   32,
                          0,    1,    0, 0, 0, 3, 0x26, 0xA0, 0xD4};
    const Bytes stretch = {0x51, 0x04, 1, 0, 8, 0,    1,    0,    0, 0, 0, 0, 16,
                           0,    2,    0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0x5A};
    const Bytes object = {0x70, 0, 1, 0x30, 0, 0, 1, 0, 2, 0, 3, 0, 4};
    const Bytes all = regist + stretch + object;
    const DecodedCommands d = decodeCommands(all);
    ASSERT_TRUE(d.ok()) << d.error;
    ASSERT_EQ(d.commands.size(), 3u);
    ASSERT_EQ(d.commands[0].characters.size(), 1u);
    // The character code is stored low byte first, 02 01 for 0x0102, while the numbers behind it
    // are high byte first: 00 20 is 32.
    EXPECT_EQ(d.commands[0].characters[0], (RegisteredChar{0x0102, 32, 1, {0x26, 0xA0, 0xD4}}));
    // The palette count in the bytes is 2, and each entry has three components, which gives six
    // values.
    EXPECT_EQ(d.commands[1].palette.size(), 6u);
    EXPECT_EQ(d.commands[1].data, Bytes{0x5A});
    ASSERT_EQ(d.commands[2].nested.size(), 1u);
    EXPECT_EQ(d.commands[2].nested[0].args, (std::vector<int64_t>{0, 1, 2, 3, 4}));
    for (size_t n = 1; n < all.size(); ++n) {
        const DecodedCommands cut = decodeCommands(Bytes(all.begin(), all.begin() + n));
        // The cuts at 19 and 45 bytes fall between whole commands and leave a valid shorter
        // stream, so they are left out of the check.
        if (n != regist.size() && n != regist.size() + stretch.size()) {
            EXPECT_FALSE(cut.ok()) << n;
        }
    }
    // The raster operation decodes well on its own in kCases; inside an object it must be refused,
    // because an object holds a drawing command and not a state change.
    EXPECT_FALSE(decodeCommands(Bytes{0x70, 0, 1, 0x60, 0xCC}).ok()) << "an object of a state";
}

// The bytes of a form are a job of their own: job start, page end, job end. They come back as the
// nested commands of the one define command, not as further commands of the outer list.
TEST(QivsStreamDecoder, DefinedFormIsANestedJob) {
    const Bytes form = {0x20, 0, 1, 0, 1, 0, 0, 0, 0, 0x23, 0x04};
    // Eight header bytes come before the form, the last four being its length, high byte first.
    // The form has 11 bytes, so the lowest byte is enough.
    const Bytes define = Bytes{0x90, 0, 0, 1, 0, 0, 0, static_cast<uint8_t>(form.size())} + form;
    const DecodedCommands d = decodeCommands(define);
    ASSERT_TRUE(d.ok()) << d.error;
    ASSERT_EQ(d.commands[0].nested.size(), 3u);
    EXPECT_EQ(d.commands[0].nested[1].opcode, Op::kPageEnd);

    Bytes broken = define;
    broken[8 + 9] = 0x01;  // no opcode inside the form
    const DecodedCommands b = decodeCommands(broken);
    EXPECT_FALSE(b.ok());
    // The offset counts from the start of the outer input: 8 header bytes and 9 of the job start
    // give 17, not 9 within the form.
    EXPECT_EQ(b.errorOffset, 8u + 9u);
}

// 0x60 0xCC is a whole command, so the fault lies at offset 2. The 0x64 behind it would be a valid
// clip reset, but decoding stops at the fault and does not search for the next opcode.
TEST(QivsStreamDecoder, UnknownOpcodeIsAnErrorAtItsOffset) {
    const DecodedCommands d = decodeCommands(Bytes{0x60, 0xCC, 0x01, 0x64});
    EXPECT_FALSE(d.ok());
    EXPECT_EQ(d.errorOffset, 2u);
    EXPECT_EQ(d.commands.size(), 1u) << "what came before the fault is kept";
}

// A job may be interrupted by job language and then go on. Its start selects four-byte mode in the
// first section, and the band end in the second section still has a four-byte number. If the width
// fell back to two there, two stray zero bytes would be left before the page end.
TEST(QivsStreamDecoder, JobWithJobLanguage) {
    const Bytes exitCmd = text("\x1B%-12345X");
    const Bytes stream = exitCmd + text("@PJL SET RESOLUTION = 600\r\n") +
                         text("@PJL ENTER LANGUAGE = QIVS\n") +
                         Bytes{0x20, 0, 2, 0, 1, 0, 0, 0, 1, '4', 0x24, 0, 0, 0, 0} + exitCmd +
                         text("@PJL SET PAGE = 1\r\n") + text("@PJL ENTER LANGUAGE = QIVS\n") +
                         Bytes{0x25, 0, 0, 0, 0, 0x23, 0x04} + exitCmd + text("@PJL EOJ\r\n");
    const DecodedStream d = decodeStream(stream);
    ASSERT_TRUE(d.ok()) << d.error;
    // Lines keep their own endings, "\r\n" or "\n", and the exit sequences between them are not
    // listed.
    EXPECT_EQ(d.jobLanguage(),
              (std::vector<std::string>{"@PJL SET RESOLUTION = 600\r\n",
                                        "@PJL ENTER LANGUAGE = QIVS\n", "@PJL SET PAGE = 1\r\n",
                                        "@PJL ENTER LANGUAGE = QIVS\n", "@PJL EOJ\r\n"}));
    const std::vector<Command> commands = d.commands();
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[1].args, std::vector<int64_t>{0}) << "4-byte band number";
    // Block lengths come from the framing of a remote print job, and this stream has none.
    EXPECT_TRUE(d.blockLengths.empty());

    EXPECT_FALSE(decodeStream(text("\x1B%-12345X@PJL EOJ")).ok()) << "no line feed";
    EXPECT_FALSE(decodeStream(text("\x1B%-12345Y@PJL EOJ\n")).ok()) << "no universal exit";
    EXPECT_FALSE(decodeStream(text("\x1B%-12345XPJL\n")).ok()) << "no @ line";
}

// After the REMOTEPRINTJOB line the job travels in blocks, each with an eight-byte header whose
// first four bytes are the length, high byte first. A header of length zero ends them, and plain
// job language follows.
TEST(QivsStreamDecoder, RemotePrintBlocks) {
    const Bytes exitCmd = text("\x1B%-12345X");
    const Bytes inner = exitCmd + text("@PJL ENTER LANGUAGE = QIVS\n") +
                        Bytes{0x20, 0, 1, 0, 1, 0, 0, 0, 0, 0x04} + exitCmd + text("@PJL EOJ\r\n");
    // 20 bytes are the 9 of the exit sequence and "@PJL ENTER ", so the block boundary falls
    // inside a line. The decoder has to join the blocks before it looks for line ends.
    const size_t firstPart = 20;
    const Bytes stream =
        exitCmd + text("@PJL JOB\n") +
        text("@PJL REMOTEPRINTJOB TELNO=\"1\" TELLINE=2 QIVSVER=3\n") +
        Bytes{0, 0, 0, static_cast<uint8_t>(firstPart), 0, 0, 0, 0} +
        Bytes(inner.begin(), inner.begin() + firstPart) +
        Bytes{0, 0, 0, static_cast<uint8_t>(inner.size() - firstPart), 0, 0, 0, 0} +
        Bytes(inner.begin() + firstPart, inner.end()) + Bytes(8, 0) + exitCmd +
        text("@PJL EOJ\r\n");
    const DecodedStream d = decodeStream(stream);
    ASSERT_TRUE(d.ok()) << d.error;
    // The closing header is recorded too, which gives 20, 45 and 0.
    EXPECT_EQ(d.blockLengths,
              (std::vector<uint32_t>{static_cast<uint32_t>(firstPart),
                                     static_cast<uint32_t>(inner.size() - firstPart), 0}));
    ASSERT_EQ(d.commands().size(), 2u);
    const Element& last = d.elements.back();
    EXPECT_EQ(last.text, "@PJL EOJ\r\n");
    // The job inside the blocks ends with the same text, so framed is what tells the outer line
    // from the inner one.
    EXPECT_FALSE(last.framed);
    EXPECT_TRUE(d.elements[4].framed);

    Bytes cut(stream.begin(), stream.end() - 18);  // inside the closing header
    EXPECT_FALSE(decodeStream(cut).ok());
    Bytes bigBlock = stream;
    // 9 and 50 are the lengths of the two @PJL lines in front of the first block header. They must
    // follow any change to those texts.
    const size_t header = exitCmd.size() + 9 + 50;
    bigBlock[header + 2] = 0x10;
    bigBlock[header + 3] = 0x01;  // 4097 bytes
    EXPECT_FALSE(decodeStream(bigBlock).ok());
}

// Input can claim far more nesting than a recursive reader's stack could take. Both kinds of
// nesting must end in an ordinary error.
TEST(QivsStreamDecoder, NestingIsBounded) {
    // Objects inside objects are refused at the first inner opcode.
    Bytes objects;
    for (int i = 0; i < 100000; ++i) {
        objects.insert(objects.end(), {0x70, 0, 1});
    }
    const DecodedCommands o = decodeCommands(objects);
    EXPECT_FALSE(o.ok());
    // Offset 3 is the second 0x70, the first one inside an object, so the remaining 99,999 levels
    // are not entered.
    EXPECT_EQ(o.errorOffset, 3u);

    // Forms inside forms end at a small depth.
    Bytes form = {0x04};
    // Each round wraps the bytes so far in a define-form header with their correct length: 1, 9,
    // 17, 25, then 33 bytes. Since no length is wrong, the depth is what remains to be refused.
    for (int depth = 0; depth < 5; ++depth) {
        const uint32_t n = static_cast<uint32_t>(form.size());
        Bytes outer = {0x90,
                       0,
                       0,
                       1,
                       static_cast<uint8_t>(n >> 24),
                       static_cast<uint8_t>(n >> 16),
                       static_cast<uint8_t>(n >> 8),
                       static_cast<uint8_t>(n)};
        form = outer + form;
    }
    const DecodedCommands f = decodeCommands(form);
    EXPECT_FALSE(f.ok());
    // Searching the message separates the depth limit from any other error. Its wording must keep
    // the word "nested".
    EXPECT_NE(f.error.find("nested"), std::string::npos) << f.error;
}

// Takes one sound remote print job and spoils it in two ways, first by cutting it at each length,
// then by overwriting bytes. The sound stream is checked first, since otherwise the failures below
// would prove nothing.
TEST(QivsStreamDecoder, DamagedStreamsEndInAnErrorNotACrash) {
    const Bytes exitCmd = text("\x1B%-12345X");
    // The job start selects four-byte mode, so page size, band height, band numbers and
    // coordinates take four bytes, while the budgets and the option length stay at two.
    const Bytes qivs = {0x20, 0, 2,    0,  1, 0, 0, 0,    1,    '4', 0x22, 0, 0, 0,    64,  0, 0, 0,
                        64,   0, 60,   60, 0, 0, 0, 64,   0,    1,   0,    1, 0, 1,    0,   1, 0, 2,
                        'w',  1, 0x24, 0,  0, 0, 0, 0x30, 1,    0,   0,    0, 1, 0,    0,   0, 2, 0,
                        0,    0, 3,    0,  0, 0, 4, 0x43, 0,    0,   0,    0, 1, 0,    0,   0, 2, 0,
                        8,    0, 1,    0,  0, 0, 1, 0xFF, 0x25, 0,   0,    0, 0, 0x23, 0x04};
    const Bytes inner = exitCmd + text("@PJL ENTER LANGUAGE = QIVS\n") + qivs;
    // The length must fit the single byte used in the block header below. It is 123 now; past 255
    // the cast would cut it.
    const uint8_t n = static_cast<uint8_t>(inner.size());
    const Bytes job = text("@PJL REMOTEPRINTJOB TELNO=\"\" TELLINE= QIVSVER=\n");
    const Bytes stream = exitCmd + job + Bytes{0, 0, 0, n, 0, 0, 0, 0} + inner + Bytes(8, 0) +
                         exitCmd + text("@PJL EOJ\r\n");
    ASSERT_TRUE(decodeStream(stream).ok()) << decodeStream(stream).error;
    // A cut between whole parts is a shorter stream; a cut inside the blocks is not.
    const size_t blocksStart = exitCmd.size() + job.size();
    const size_t blocksEnd = blocksStart + 8 + n + 8;
    for (size_t cut = 0; cut < stream.size(); ++cut) {
        const DecodedStream d = decodeStream(Bytes(stream.begin(), stream.begin() + cut));
        // With these texts the blocks run from 56 to 195, so cuts at 57 to 194 must fail. At 56
        // and 195 the cut lies on a boundary, and outside the range either outcome is accepted.
        if (cut > blocksStart && cut < blocksEnd) {
            EXPECT_FALSE(d.ok()) << "cut at " << cut;
        }
        // An error may not point beyond the input, and for the empty input the offset has to be 0.
        EXPECT_LE(d.errorOffset, cut);
    }
    uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        Bytes damaged = stream;
        for (int k = 0; k < 3; ++k) {
            // A fixed seed and unsigned arithmetic, which wraps by definition, give the same
            // damage in each run, so a failing round can be repeated. The position comes from bits
            // 8 and up, the new value from the top byte.
            seed = seed * 1103515245u + 12345u;
            damaged[(seed >> 8) % damaged.size()] = static_cast<uint8_t>(seed >> 24);
        }
        // The result is not checked, because some damage, such as a changed bitmap byte, leaves a
        // valid stream.
        decodeStream(damaged);  // must come back; the sanitizers watch the reads
    }
}
