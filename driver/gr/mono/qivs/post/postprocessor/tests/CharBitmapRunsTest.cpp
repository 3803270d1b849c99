// The byte-run decoder of character bitmaps: items of every kind, counts with extensions, and
// codes that would run past the bitmap or end inside an item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/charbmprun.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Renders bytes for the failure messages, so a failing case shows its code in hex.
std::string hexOf(const Bytes& b) {
    std::string s;
    // Two hex digits, a space and the terminating zero fill the four characters exactly.
    char part[4];
    for (uint8_t v : b) {
        std::snprintf(part, sizeof part, "%02X ", v);
        s += part;
    }
    return s;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// Test bytes that step by 7 modulo 256. Since 7 is odd, no value returns within 256 bytes, so a
// literal copied from the wrong offset or with a byte skipped compares unequal.
Bytes counting(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        b[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    return b;
}

// Decodes into a guarded buffer of outSize bytes; checks nothing past it was written.
DWORD decode(const Bytes& code, DWORD outSize, Bytes* out) {
    // Eight guard bytes of 0xEE follow the bitmap. They are checked for failing codes too, so a
    // decoder that writes first and reports the overrun afterwards is still caught.
    out->assign(outSize + 8, 0xEE);
    const DWORD n =
        DecodeCharBitmapRuns(static_cast<DWORD>(code.size()), code.data(), out->data(), outSize);
    for (size_t i = outSize; i < out->size(); ++i) {
        EXPECT_EQ((*out)[i], 0xEE) << "written past the bitmap at " << i << " for " << hexOf(code);
    }
    // A failed decode leaves an empty vector, so callers never compare half-written output.
    out->resize(n == CHARBMP_RUNS_INVALID ? 0 : n);
    return n;
}

// The cases fix the item layout. Bit 7 of the first byte chooses a run over a literal, bits 3 to 6
// count leading zeros and bits 0 to 2 count the bytes after them, plus 1 for a literal or 2 for a
// run. A field at its maximum, 15 or 7, goes on in extension bytes, and an extension byte of 0xFF
// calls for another. 0x9F is a run with 3 zeros and count 7; its extension 0x02 makes 7 + 2 + 2 =
// 11 bytes.
TEST(CharBitmapRuns, DecodesItems) {
    const Bytes literal266 = counting(266);
    struct Case {
        const char* what;
        Bytes code;
        Bytes plain;
    } cases[] = {
        {"a literal of one byte", {0x00, 0x41}, {0x41}},
        {"a run of two", {0x80, 0xFF}, {0xFF, 0xFF}},
        {"15 + 255 + 10 zeros, then a literal",
         {0x78, 0xFF, 0x0A, 0x41},
         concat({Bytes(280, 0), {0x41}})},
        {"a literal of 7 + 255 + 3 + 1 bytes", concat({{0x07, 0xFF, 0x03}, literal266}),
         literal266},
        {"nothing", {}, {}},
        {"three zeros and a run of 7 + 2 + 2",
         {0x9F, 0x02, 0x55},
         concat({Bytes(3, 0), Bytes(11, 0x55)})},
        {"items back to back", {0x08, 0x11, 0x81, 0x22}, {0x00, 0x11, 0x22, 0x22, 0x22}},
        {"zero extension ending at once", {0x78, 0x00, 0x33}, concat({Bytes(15, 0), {0x33}})},
    };
    for (const Case& c : cases) {
        Bytes out;
        const DWORD n = decode(c.code, 1024, &out);
        EXPECT_EQ(n, c.plain.size()) << c.what << ": " << hexOf(c.code);
        EXPECT_EQ(out, c.plain) << c.what;
    }
}

// The first four codes are complete and fail only on size: 15 + 255 zeros still fit in 300, the
// next 255 do not. The last four have a large enough bitmap and fail because input runs out.
TEST(CharBitmapRuns, FailsCodesPastTheBitmapOrTheirEnd) {
    struct Case {
        const char* what;
        Bytes code;
        DWORD bitmapSize;
    } cases[] = {
        {"a run one byte too long", {0x80, 0xFF}, 1},
        {"zeros past the bitmap", {0x78, 0xFF, 0xFF, 0xFF, 0x00, 0x41}, 300},
        {"a literal past the bitmap", concat({{0x07, 0x05}, counting(13)}), 12},
        {"a second item past the bitmap", {0x00, 0x41, 0x00, 0x42}, 1},
        {"a literal whose bytes are missing", {0x03, 0x01, 0x02}, 64},
        {"a run without its byte", {0x80}, 64},
        {"a count extension cut short", {0x07, 0xFF}, 64},
        {"a zero extension cut short", {0x78, 0xFF}, 1024},
    };
    for (const Case& c : cases) {
        Bytes out;
        EXPECT_EQ(decode(c.code, c.bitmapSize, &out), CHARBMP_RUNS_INVALID)
            << c.what << ": " << hexOf(c.code);
    }
    Bytes out;
    EXPECT_EQ(decode({0x80, 0xFF}, 2, &out), 2u) << "a code that fills the bitmap exactly";
}

TEST(CharBitmapRuns, EveryTruncationOfACodeFails) {
    const Bytes code =
        concat({{0x78, 0xFF, 0x0A, 0x41, 0x9F, 0x02, 0x55, 0x07, 0x01}, counting(9)});
    Bytes out;
    ASSERT_EQ(decode(code, 4096, &out), 280u + 1 + 3 + 11 + 9);
    // Cuts that end an item exactly decode the items before; any other cut fails.
    const std::vector<size_t> itemEnds = {4, 7};
    // Starts at 1 because an empty code is valid and decodes to nothing.
    for (size_t cut = 1; cut < code.size(); ++cut) {
        const Bytes part(code.begin(), code.begin() + static_cast<ptrdiff_t>(cut));
        const bool whole = std::find(itemEnds.begin(), itemEnds.end(), cut) != itemEnds.end();
        const DWORD n = decode(part, 4096, &out);
        EXPECT_EQ(n != CHARBMP_RUNS_INVALID, whole) << "cut after " << cut << " bytes";
    }
}

}  // namespace
