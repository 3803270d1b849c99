// The run-length coder: runs, literals, folded zero runs, extensions, and a decoder written from
// the format that restores random rows.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/img_comp.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The buffer allows two bytes for each input byte, and one more so that it is not empty for an
// empty row. A refused input gives an empty result, just as a row of zeros does.
Bytes code(const Bytes& in) {
    Bytes out(2 * in.size() + 1);
    int32_t n = compress_runlength(in.data(), static_cast<uint32_t>(in.size()), out.data());
    out.resize(n < 0 ? 0 : n);
    return out;
}

std::string hex(const Bytes& b) {
    std::string s;
    char buf[4];
    for (uint8_t c : b) {
        // Four characters hold two digits, the space and the terminating zero.
        std::snprintf(buf, sizeof buf, "%02X ", c);
        s += buf;
    }
    return s;
}

Bytes repeat(uint8_t byte, size_t n) {
    return Bytes(n, byte);
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Reads one extension value.
bool extension(const Bytes& in, size_t& pos, uint32_t& value) {
    value = 0;
    // Each FF adds 255 and the first smaller byte ends the value, so 254 is FE and 255 is FF 00.
    // Input that stops after an FF is an error.
    while (pos < in.size() && in[pos] == 0xFF) {
        value += 255;
        ++pos;
    }
    if (pos >= in.size())
        return false;
    value += in[pos++];
    return true;
}

// Decodes to the known length, filling its end with 00 bytes.
bool decode(const Bytes& in, size_t length, Bytes& out) {
    out.clear();
    size_t pos = 0;
    while (pos < in.size()) {
        const uint8_t head = in[pos++];
        // Bit 7 of the head tells a run from a literal, bits 3-6 count the 00 bytes ahead of it,
        // and bits 0-2 hold the count less one. 0x91 is thus a run behind two zeros, with c = 2.
        uint32_t z = (head >> 3) & 0x0F, c = (head & 7) + 1, e = 0;
        if (z == 15) {
            if (!extension(in, pos, e))
                return false;
            z += e;
        }
        // The extension for the zeros comes before the one for the count, so the two must be read
        // in this order.
        if (c == 8) {
            if (!extension(in, pos, e))
                return false;
            c += e;
        }
        out.insert(out.end(), z, 0);
        if (head & 0x80) {
            if (pos >= in.size())
                return false;
            // A run is one longer than c: 0x82 has c = 3 and repeats its byte four times.
            out.insert(out.end(), c + 1, in[pos++]);
        } else {
            if (pos + c > in.size())
                return false;
            out.insert(out.end(), in.begin() + pos, in.begin() + pos + c);
            pos += c;
        }
    }
    // Zeros at the end of a row are not coded, so a shorter result is filled up with 00, while a
    // longer one is an error.
    if (out.size() > length)
        return false;
    out.resize(length, 0);
    return true;
}

TEST(RunLengthTest, RunsLiteralsAndFoldedZeros) {
    struct Case {
        Bytes in, expected;
    };
    // In the first row 01 02 is a literal (head 01), 03 four times a run (82), 04 a literal (00),
    // and the two zeros are folded into the run of 05 (91); the last zeros vanish. Three equal
    // bytes between literal bytes stay literal, since a run there would save nothing.
    const Case cases[] = {
        {{0x01, 0x02, 0x03, 0x03, 0x03, 0x03, 0x04, 0x00, 0x00, 0x05, 0x05, 0x05, 0x00, 0x00},
         {0x01, 0x01, 0x02, 0x82, 0x03, 0x00, 0x04, 0x91, 0x05}},
        {{0x07, 0x07}, {0x01, 0x07, 0x07}},
        {{0x01, 0x03, 0x03, 0x03, 0x02}, {0x04, 0x01, 0x03, 0x03, 0x03, 0x02}},
        {{0x01, 0x03, 0x03, 0x03, 0x00, 0x02}, {0x00, 0x01, 0x81, 0x03, 0x08, 0x02}},
        {{0x09}, {0x00, 0x09}},
        {{0x00, 0x00, 0x00}, {}},
        {{}, {}},
        {join({repeat(0, 15), {0x01}}), {0x78, 0x00, 0x01}},
        {join({repeat(0, 269), {0x01}}), {0x78, 0xFE, 0x01}},
        {join({repeat(0, 270), {0x01}}), {0x78, 0xFF, 0x00, 0x01}},
        {repeat(0x0C, 9), {0x87, 0x00, 0x0C}},
        {repeat(0x0C, 3), {0x81, 0x0C}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(code(c.in), c.expected) << "input " << hex(c.in) << "gave " << hex(code(c.in));
}

TEST(RunLengthTest, LongLiteralsCarryCountExtensions) {
    struct Case {
        size_t length;
        Bytes head;
    };
    // A head of 07 means eight bytes plus the extension: 262 is 8 + 254 and 263 is 8 + 255, where
    // the second extension byte begins.
    for (const Case& c :
         {Case{8, {0x07, 0x00}}, Case{262, {0x07, 0xFE}}, Case{263, {0x07, 0xFF, 0x00}}}) {
        Bytes literal;
        for (size_t i = 0; i < c.length; ++i)
            literal.push_back(static_cast<uint8_t>(1 + i % 2));  // 01 02 01 02 ...
        const Bytes out = code(literal);
        ASSERT_EQ(out.size(), c.head.size() + c.length) << c.length;
        EXPECT_EQ(Bytes(out.begin(), out.begin() + c.head.size()), c.head) << c.length;
    }
}

TEST(RunLengthTest, RandomRowsDecodeBackAndStayWithinTwiceTheirLength) {
    // A fixed seed gives the same rows each time, so a failure can be repeated.
    std::mt19937 random(20261227);
    for (int round = 0; round < 400; ++round) {
        const size_t length = random() % 600;
        const unsigned alphabet = 1 + random() % 4;  // few values: many runs and zeros
        Bytes row(length);
        for (auto& b : row)
            b = static_cast<uint8_t>(random() % alphabet * 0x41);
        const Bytes out = code(row);
        // A single literal byte already costs two, its head and itself, so twice the length is a
        // bound that short rows reach.
        ASSERT_LE(out.size(), 2 * length) << hex(row);
        Bytes back;
        ASSERT_TRUE(decode(out, length, back)) << hex(row);
        ASSERT_EQ(back, row) << "coded " << hex(out);
    }
}

uint32_t floorOf(RunLengthKernel kernel, const Bytes& in) {
    return runlength_literal_floor(kernel, in.data(), static_cast<uint32_t>(in.size()));
}

// The floor counted one byte at a time.
uint32_t exactFloor(const Bytes& row) {
    const size_t length = row.size();
    uint32_t exact = 0;
    for (size_t i = 0; i < length; ++i) {
        // The length checks stop runs at the row's end; at its start the tests on i below keep i -
        // 1 and i - 2 from wrapping.
        const auto same = [&](size_t a, size_t b) {
            return a < length && b < length && row[a] == row[i] && row[b] == row[i];
        };
        // A byte is in a run of three if it is the first, the middle or the last of three equal
        // bytes, hence the three tests.
        const bool run =
            same(i + 1, i + 2) || (i >= 1 && same(i - 1, i + 1)) || (i >= 2 && same(i - 2, i - 1));
        exact += row[i] != 0 && !run;
    }
    return exact;
}

// Each kernel the processor has, with a trace naming it.
template <typename Check>
void forEachKernel(Check check) {
    // The wide kernel is passed over on a processor that lacks it, so there only the baseline is
    // checked.
    for (const auto kernel : {RunLengthKernel::Baseline, RunLengthKernel::Wide}) {
        if (!runlength_has_kernel(kernel))
            continue;
        SCOPED_TRACE(kernel == RunLengthKernel::Wide ? "wide kernel" : "baseline kernel");
        check(kernel);
    }
}

// The bytes certainly coded as literals: not 00 and in no run of three equal bytes.
TEST(RunLengthTest, TheLiteralFloorCountsBytesOutsideRunsAndZeros) {
    struct Case {
        Bytes in;
        uint32_t floor;
    };
    // Two equal bytes still count, so 7 7 8 7 7 gives 5, while a run of three or more counts
    // nothing, however long it is.
    const Case cases[] = {
        {{}, 0},
        {{5}, 1},
        {{5, 5}, 2},
        {{5, 5, 5}, 0},
        {{5, 5, 5, 5, 6}, 1},
        {{0, 0, 7}, 1},
        {{7, 7, 8, 7, 7}, 5},
        {{1, 2, 2, 2, 3, 0, 4, 4, 4}, 2},
        {{9, 9, 9, 1, 9, 9, 9}, 1},
    };
    forEachKernel([&](RunLengthKernel kernel) {
        for (const Case& c : cases)
            EXPECT_EQ(floorOf(kernel, c.in), c.floor) << hex(c.in);
        // The same bytes at every offset of a long row, past the 16- and 32-byte steps.
        for (size_t at = 0; at < 80; ++at) {
            Bytes row(at, 0);
            // The three leading 3s are a run; 8, 3, 3 and 9 are left, which makes four wherever
            // the group lies.
            row.insert(row.end(), {3, 3, 3, 8, 3, 3, 9});
            // The number of zeros behind varies from 21 to 37, so the row's end moves against the
            // kernels' steps too.
            row.resize(row.size() + 37 - at % 17, 0);
            EXPECT_EQ(floorOf(kernel, row), 4u) << "at " << at << ": " << hex(row);
        }
    });
}

// The floor never exceeds the code's length, for rows of every length and mixes of runs.
TEST(RunLengthTest, RandomRowsCodeToAtLeastTheirLiteralFloor) {
    forEachKernel([](RunLengthKernel kernel) {
        std::mt19937 random(27122026);
        for (int round = 0; round < 2000; ++round) {
            const size_t length = random() % 300;
            const unsigned alphabet = 1 + random() % 6;
            Bytes row(length);
            for (auto& b : row)
                b = static_cast<uint8_t>(random() % alphabet * 0x29);
            const Bytes out = code(row);
            // The kernel must match the plain count exactly; being no greater than the coded
            // length is a second, weaker condition.
            ASSERT_EQ(floorOf(kernel, row), exactFloor(row)) << hex(row);
            ASSERT_LE(floorOf(kernel, row), out.size()) << hex(row);
        }
    });
}

// Rows long enough that the lanes' counts are summed on the way, mostly literal as photographs
// are, with every length of the last steps.
TEST(RunLengthTest, LongRowsCountTheirLiteralFloorExactly) {
    forEachKernel([](RunLengthKernel kernel) {
        std::mt19937 random(28122026);
        // A hundred consecutive lengths cover each remainder of a 16- or 32-byte step.
        for (size_t length = 16300; length < 16400; ++length) {
            Bytes row(length);
            for (auto& b : row)
                b = static_cast<uint8_t>(random() % 200);
            ASSERT_EQ(floorOf(kernel, row), exactFloor(row)) << "length " << length;
        }
        const Bytes literal(65535, 0x5A);
        EXPECT_EQ(floorOf(kernel, literal), 0u);
        // No two neighbours are equal and none is 00, so all 65535 bytes count, the highest floor
        // for the longest row the coder accepts.
        Bytes alternating(65535);
        for (size_t i = 0; i < alternating.size(); ++i)
            alternating[i] = static_cast<uint8_t>(1 + i % 2);
        EXPECT_EQ(floorOf(kernel, alternating), 65535u);
    });
}

// A literal ends exactly where a 00 byte, four equal bytes or three equal bytes and a 00 byte
// begin, wherever that lies in the row; three equal bytes before another byte do not end it.
TEST(RunLengthTest, LiteralsEndExactlyBeforeAStopAtEveryOffset) {
    struct Stop {
        const char* name;
        Bytes bytes;
        bool ends;
    };
    const Stop stops[] = {{"a 00 byte", {0x00, 0x09}, true},
                          {"four equal bytes", {0x05, 0x05, 0x05, 0x05}, true},
                          {"three equal bytes and 00", {0x05, 0x05, 0x05, 0x00, 0x09}, true},
                          {"three equal bytes and another", {0x05, 0x05, 0x05, 0x06}, false}};
    for (const Stop& stop : stops)
        for (size_t at = 1; at <= 40; ++at)
            for (size_t after : {size_t{0}, size_t{1}, size_t{30}}) {
                Bytes row;
                for (size_t i = 0; i < at; ++i)
                    row.push_back(static_cast<uint8_t>(1 + i % 2));  // 01 02 01 02 ...
                row.insert(row.end(), stop.bytes.begin(), stop.bytes.end());
                for (size_t i = 0; i < after; ++i)
                    row.push_back(static_cast<uint8_t>(2 - i % 2));
                // Without a stop the literal runs on to the row's end. The longest row has 40 + 4
                // + 30 = 74 bytes, so a single extension byte is always enough for the head.
                const size_t literal = stop.ends ? at : row.size();
                Bytes head = literal < 8 ? Bytes{static_cast<uint8_t>(literal - 1)}
                                         : Bytes{0x07, static_cast<uint8_t>(literal - 8)};
                const Bytes out = code(row);
                // Has to hold before the head is cut out of the output below, or the range could
                // pass its end.
                ASSERT_GE(out.size(), head.size() + literal) << stop.name << " at " << at;
                EXPECT_EQ(Bytes(out.begin(), out.begin() + head.size()), head)
                    << stop.name << " at " << at << " then " << after << ": " << hex(row);
                Bytes back;
                ASSERT_TRUE(decode(out, row.size(), back)) << hex(row);
                EXPECT_EQ(back, row) << hex(row);
            }
}

// The longest row accepted is 65535 bytes; one more is answered with -1.
TEST(RunLengthTest, InputsOverTheCountLimitAreRefused) {
    Bytes big(65536, 0x11);
    Bytes out(2 * big.size());
    EXPECT_EQ(compress_runlength(big.data(), 65536, out.data()), -1);
    EXPECT_GT(compress_runlength(big.data(), 65535, out.data()), 0);
}

}  // namespace
