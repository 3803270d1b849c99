// Packed span copies: every kind of step comes back exactly, a band's rows are picked out as
// the binary search of a plain record picks them, and packed bytes cut short are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/spanpack.h"

// Found by the comparisons of span vectors (GESPAN lies in the global namespace).
static bool operator==(const GESPAN& a, const GESPAN& b) {
    return a.y == b.y && a.x1 == b.x1 && a.x2 == b.x2;
}

namespace {

// A packed copy of the spans, as the span copies keep them: the header, then the packed bytes.
struct Packed {
    // Holds the GEREGION header directly followed by the packed bytes, whose first four are their
    // length. region() points into this vector, so it must not be resized while that pointer is in
    // use.
    std::vector<BYTE> memory;
    GEREGION* region() { return reinterpret_cast<GEREGION*>(memory.data()); }

    explicit Packed(const std::vector<GESPAN>& spans) {
        // The size is asked for before packing, so sc_pack_spans has exactly the room that
        // sc_packed_size promised.
        memory.resize(sizeof(GEREGION) + sc_packed_size(spans.data(), int(spans.size())));
        GEREGION head{};
        head.flags = SC_REGION_PACKED;
        head.count = uint16_t(spans.size());
        std::memcpy(memory.data(), &head, sizeof head);
        sc_pack_spans(region(), spans.data(), int(spans.size()));
    }
    // Unpacks the spans with from <= y < to. The output has room for all spans of the region,
    // since a band may cover every row.
    std::vector<GESPAN> rows(int32_t from, int32_t to) {
        std::vector<GESPAN> out(region()->count);
        const int n = sc_unpack_rows(region(), from, to, out.data());
        EXPECT_GE(n, 0);
        // A refusal returns -1. The check above reports it, and the clamp keeps the conversion to
        // size_t from asking for a huge vector.
        out.resize(size_t(std::max(n, 0)));
        return out;
    }
};

TEST(SpanPack, EveryStepComesBackExactly) {
    struct Case {
        const char* name;
        std::vector<GESPAN> spans;
        // Zero leaves the size unchecked. The sums read as 4 length bytes, then the first span (4
        // bytes, or 5 with row 100), then the steps: one byte for a next-row step with both moves
        // within 7, and 4 for the longer steps listed here.
        size_t bytes;  // behind the header
    } cases[] = {
        {"one span", {{7, 3, 9}}, 4 + 4},
        {"a round dot's rows: a byte a step",
         {{100, 50, 60}, {101, 47, 63}, {102, 45, 65}, {103, 45, 65}, {104, 47, 63}},
         4 + 5 + 4},
        {"moves of 7 and -7 are short, 8 and -8 long",
         {{0, 0, 0}, {1, 7, -7}, {2, 0, 0}, {3, 8, 0}, {4, 0, -8}},
         4 + 4 + 1 + 1 + 4 + 4},
        {"spans of one row and a row gap", {{5, 0, 9}, {5, 20, 29}, {9, 40, 41}}, 4 + 4 + 4 + 4},
        {"extreme columns and rows",
         {{INT32_MIN, INT32_MIN, INT32_MAX},
          {INT32_MAX - 1, INT32_MAX, INT32_MIN},
          {INT32_MAX - 1, 0, 0}},
         0},
        {"negative rows", {{-3, -10, -1}, {-2, -11, 0}}, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Packed p(c.spans);
        if (c.bytes) {
            EXPECT_EQ(p.memory.size() - sizeof(GEREGION), c.bytes);
        }
        // The upper row is exclusive, so this call covers every row but INT32_MAX itself; that is
        // why the extreme case stops at INT32_MAX - 1.
        EXPECT_EQ(p.rows(INT32_MIN, INT32_MAX), c.spans);
    }
}

TEST(SpanPack, RandomSpansComeBackAndBandsPickTheirRows) {
    std::mt19937 random(77);
    for (int round = 0; round < 50; ++round) {
        std::vector<GESPAN> spans;
        int32_t y = int32_t(random() % 1000), x = int32_t(random() % 5000);
        for (int i = 0; i < GE_REGION_SPANS; ++i) {
            // Rows never decrease, which the binary searches below depend on. About one step in
            // eight may jump by up to 299 rows; the others stay or move down by one.
            y += int32_t(random() % 8 == 0 ? random() % 300 : random() % 2);
            // Moves are mostly within 4 columns, short enough for one-byte steps, while about one
            // in five reaches up to 2000 and needs the long form.
            x += int32_t(random() % 5 == 0 ? int(random() % 4001) - 2000 : int(random() % 9) - 4);
            spans.push_back({y, x, x + int32_t(random() % (random() % 3 ? 16 : 3000))});
        }
        Packed p(spans);
        for (int band = 0; band < 20; ++band) {
            // to may equal from, which makes an empty band that must yield no spans.
            const int32_t from = int32_t(random() % 2000), to = from + int32_t(random() % 300);
            const auto first =
                std::lower_bound(spans.begin(), spans.end(), from,
                                 [](const GESPAN& s, int32_t row) { return s.y < row; });
            // Finds the first span at or below row to, so the expected band is first up to but not
            // including last. Starting at first is enough because to is never less than from.
            const auto last = std::lower_bound(
                first, spans.end(), to, [](const GESPAN& s, int32_t row) { return s.y < row; });
            EXPECT_EQ(p.rows(from, to), std::vector<GESPAN>(first, last)) << from << " " << to;
        }
    }
}

TEST(SpanPack, BytesCutShortAreRefused) {
    const std::vector<GESPAN> spans = {{0, 0, 5}, {1, 1, 6}, {40, 100, 900}};
    for (uint32_t cut = 1; cut <= 8; ++cut) {
        Packed p(spans);
        uint32_t length;
        std::memcpy(&length, p.memory.data() + sizeof(GEREGION), 4);
        // Only the stored length shrinks; the bytes and the span count stay as they were. The
        // reader must notice that the length ends before all three spans are read.
        length -= cut;
        std::memcpy(p.memory.data() + sizeof(GEREGION), &length, 4);
        std::vector<GESPAN> out(spans.size());
        EXPECT_EQ(sc_unpack_rows(p.region(), INT32_MIN, INT32_MAX, out.data()), -1) << cut;
    }
    Packed p(spans);
    // A length of 3 is less than the four bytes the length field itself takes up.
    const uint32_t tooShort = 3;
    std::memcpy(p.memory.data() + sizeof(GEREGION), &tooShort, 4);
    std::vector<GESPAN> out(spans.size());
    EXPECT_EQ(sc_unpack_rows(p.region(), INT32_MIN, INT32_MAX, out.data()), -1);
}

}  // namespace
