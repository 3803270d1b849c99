/*
 * Checks the glyph bitmap coding against fixed byte strings, against a decoder written here, and
 * through the cache that keeps codings. A coded segment is a control byte, optional extensions of
 * its skip and its length, and then one repeated byte or a row of literal bytes. An empty result
 * means that the raw rows are sent instead. The random test catches coder output that does not
 * expand back; the cache test compares each answer with a direct coding.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/pre/records/GlyphCoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string hex(const Bytes& b) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t v : b) {
        out += digits[v >> 4];
        out += digits[v & 15];
        out += ' ';
    }
    return out;
}

Bytes coded(const Bytes& rows) {
    // The output is given its full capacity first, then cut to the count the coder returns; a
    // return of 0 leaves it empty.
    Bytes out(GlyphCoder::capacity(rows.size()), 0xEE);
    out.resize(GlyphCoder::code(rows.data(), rows.size(), out.data()));
    return out;
}

Bytes repeat(size_t n, uint8_t value) {
    return Bytes(n, value);
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Reads coding 2 back into n bytes: how the post-processor expands a glyph.
size_t extended(const Bytes& c, size_t& at, size_t field, size_t inlineMax) {
    // A field below its maximum is the value itself. At the maximum, extension bytes are added up
    // to and including the first that is not 255: a skip field of 15 followed by 0xFF, 0x1E is 15
    // + 255 + 30 = 300.
    if (field < inlineMax)
        return field;
    size_t value = field;
    while (c.at(at) == 255)
        value += c.at(at++);
    // The closing byte is read even when it is 0, or the decoder would take it for data.
    return value + c.at(at++);
}

Bytes expand(const Bytes& c, size_t n) {
    Bytes out;
    size_t at = 0;
    while (at < c.size()) {
        // Bit 7 marks a run, bits 3 to 6 hold the skip and bits 0 to 2 the length. 0x91 is a run
        // with skip 2 and length field 1, so two zeros and then three equal bytes.
        const uint8_t control = c[at++];
        const size_t skip = extended(c, at, (control >> 3) & 15, 15);
        // The skip's extension comes before the length's, so these two reads cannot change places.
        // In 0xFF, 0x01, 0x01, 0x3C they give 16 zeros and a run of 7 + 1 + 2 = 10.
        const size_t code = extended(c, at, control & 7, 7);
        out.insert(out.end(), skip, 0);
        if (control & 0x80) {
            // A run's length field counts from 2 and a literal's from 1, so field 1 means three
            // equal bytes here but two literal bytes below.
            out.insert(out.end(), code + 2, c.at(at++));
        } else {
            for (size_t i = 0; i <= code; ++i)
                out.push_back(c.at(at++));
        }
    }
    // Zeros at the end of the rows are not coded, so they are put back here.
    out.resize(n, 0);
    return out;
}

TEST(GlyphCoder, CodesRunsLiteralsSkipsAndExtensions) {
    struct Case {
        const char* what;
        Bytes rows;
        Bytes coded;  // empty: the raw rows are sent
    };
    const Bytes ff3 = repeat(3, 0xFF);
    // The cases sit at the limits of the coding. A run of 264 is 7 + 255 + 0 + 2 and needs its
    // closing 0. Three literal bytes code to 4 and are kept, while four would code to 5 and are
    // sent raw.
    const Case cases[] = {
        {"skip 2, run of three, literal, trailing zeros dropped",
         {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x81, 0x00, 0x00},
         {0x91, 0xFF, 0x00, 0x81}},
        {"a literal ends before four equal bytes",
         {0x81, 0x82, 0xFF, 0xFF, 0xFF, 0xFF},
         {0x01, 0x81, 0x82, 0x82, 0xFF}},
        {"three equal bytes before a zero leave the literal",
         Bytes{0x81} + ff3 + Bytes{0x00, 0x01},
         {0x00, 0x81, 0x81, 0xFF, 0x08, 0x01}},
        {"three equal bytes before another byte stay in the literal",
         Bytes{0x81} + ff3 + Bytes{0x82, 0x00, 0x00},
         {0x04, 0x81, 0xFF, 0xFF, 0xFF, 0x82}},
        {"two equal bytes are no run", {0x81, 0xFF, 0xFF, 0x00}, {0x02, 0x81, 0xFF, 0xFF}},
        {"skip of 15 carries an extension of 0", repeat(15, 0) + Bytes{0x01}, {0x78, 0x00, 0x01}},
        {"skip of 20", repeat(20, 0) + Bytes{0x7F}, {0x78, 0x05, 0x7F}},
        {"skip of 300", repeat(300, 0) + Bytes{0x7F}, {0x78, 0xFF, 0x1E, 0x7F}},
        {"run of 300", repeat(300, 0xAA), {0x87, 0xFF, 0x24, 0xAA}},
        {"run of 264: a full 255 then 0", repeat(264, 0xAA), {0x87, 0xFF, 0x00, 0xAA}},
        {"skip and length both extended",
         repeat(16, 0) + repeat(10, 0x3C),
         {0xFF, 0x01, 0x01, 0x3C}},
        {"literal of 8 then a run of 16",
         Bytes{1, 2, 3, 4, 5, 6, 7, 8} + repeat(16, 0xFF),
         {0x07, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x87, 0x07, 0xFF}},
        {"a literal that just fits", {0x01, 0x02, 0x03}, {0x02, 0x01, 0x02, 0x03}},
        {"longer than the raw rows rounded up", {0x01, 0x02, 0x03, 0x04}, {}},
        {"nothing but zeros codes nothing", repeat(8, 0), {}},
        {"an empty bitmap", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex(coded(c.rows)), hex(c.coded)) << c.what;
}

TEST(GlyphCoder, CodedBitmapsExpandToTheirRows) {
    // The fixed seed gives the same 2000 bitmaps on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        Bytes rows(1 + random() % 700);
        // Sparse rows with long runs, as glyph bitmaps have them.
        const uint8_t palette[] = {0x00, 0x00, 0x00, 0xFF, 0x81, 0x3C, 0x00, 0xFF};
        for (size_t at = 0; at < rows.size();) {
            // About one stretch in four may reach 400 bytes, far enough to need extended skips and
            // lengths.
            const size_t run = 1 + random() % (random() % 4 == 0 ? 400 : 5);
            const uint8_t value = palette[random() % 8];
            // Roughly one byte in nine is replaced by a random one, which breaks up runs and
            // forces literals between them.
            for (size_t k = 0; k < run && at < rows.size(); ++k)
                rows[at++] = random() % 9 == 0 ? static_cast<uint8_t>(random()) : value;
        }
        const Bytes c = coded(rows);
        // These rows would be sent raw, so there is nothing to expand.
        if (c.empty())
            continue;
        EXPECT_LE(c.size(), GlyphCoder::capacity(rows.size()));
        EXPECT_EQ(expand(c, rows.size()), rows) << hex(rows);
    }
}

// The kept codings answer what the coder answers, also when the rows at one place change
// (a glyph store let go and its memory used again) or grow, and for rows not worth coding.
TEST(GlyphCodings, AKeptCodingIsUsedOnlyForTheSameRows) {
    GlyphCodings codings;
    Bytes place = repeat(64, 0) + repeat(40, 0xFF) + Bytes{1, 2, 3, 0, 0, 9};
    const std::vector<Bytes> contents = {
        place,
        place,                                         // found again
        repeat(110, 0x3C),                             // other rows, same length, same place
        Bytes{0x01, 0x02, 0x03, 0x04, 0x05},           // not worth coding: 0
        repeat(8, 0),                                  // nothing to code: 0
        repeat(30, 0) + Bytes{7} + repeat(200, 0xAA),  // longer rows
        place,
    };
    // One vector holds all contents in turn, so the address stays the same and cannot tell them
    // apart. The first and third contents even share the length of 110 bytes, so the kept coding
    // has to be checked against the bytes themselves.
    Bytes rows(512, 0);
    for (size_t i = 0; i < contents.size(); ++i) {
        const Bytes& c = contents[i];
        std::copy(c.begin(), c.end(), rows.begin());
        Bytes out(GlyphCoder::capacity(c.size()), 0);
        out.resize(codings.code(rows.data(), c.size(), out.data()));
        EXPECT_EQ(hex(out), hex(coded(c))) << "content " << i << ": " << hex(c);
    }
}

}  // namespace
