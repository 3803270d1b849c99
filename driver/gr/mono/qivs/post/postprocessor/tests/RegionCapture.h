// What a paint hands to the span callback, gathered as the set of covered pixels: rectangles,
// span blocks and translated references alike (and the packed copies a record keeps).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "driver/gr/mono/qivs/post/postprocessor/ge.h"
#include "driver/gr/mono/qivs/post/postprocessor/spanpack.h"

namespace RegionTest {

using Pixel = std::pair<int32_t, int32_t>;  // x, y
using Pixels = std::set<Pixel>;

// A translated region holds only an offset and a reference, so its flag is tested first and the
// function calls itself on the referenced region with the offsets added up. Any other region is a
// rectangle or a block of spans.
inline void addRegion(Pixels& out, const GEREGION* r, int32_t dx = 0, int32_t dy = 0) {
    if (r->flags & GE_REGION_TRANSLATED) {
        addRegion(out, ge_regionref(const_cast<GEREGION*>(r)), dx + r->x, dy + r->y);
    } else if (r->flags & GE_REGION_RECT) {
        // Width and height are last minus first, hence the inclusive bounds: w 5 covers six
        // columns and w 0 covers one.
        for (int32_t y = r->y; y <= r->y + r->h; ++y)
            for (int32_t x = r->x; x <= r->x + r->w; ++x)
                out.insert({x + dx, y + dy});
    } else {
        std::vector<GESPAN> packed;
        const GESPAN* s = ge_regionspans(const_cast<GEREGION*>(r));
        int count = r->count;
        if (r->flags & SC_REGION_PACKED) {
            // Packed spans are unpacked into a buffer of r->count entries over the full range of
            // rows, so nothing is cut off and the number returned must equal the stored count.
            packed.resize(r->count);
            count = sc_unpack_rows(r, INT32_MIN, INT32_MAX, packed.data());
            EXPECT_EQ(count, r->count);
            s = packed.data();
        }
        // A span whose x2 is below its x1 adds no pixels.
        for (int i = 0; i < count; ++i)
            for (int32_t x = s[i].x1; x <= s[i].x2; ++x)
                out.insert({x + dx, s[i].y + dy});
    }
}

// Regions that overlap merge in the set, so the result tells what is covered but not how often.
inline Pixels pixelsOf(const GEREGION* first) {
    Pixels out;
    for (const GEREGION* r = first; r; r = r->next)
        addRegion(out, r);
    return out;
}

// Both corners are included, so box(25, 12, 30, 15) has 6 * 4 = 24 pixels.
inline Pixels box(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Pixels out;
    for (int32_t y = y1; y <= y2; ++y)
        for (int32_t x = x1; x <= x2; ++x)
            out.insert({x, y});
    return out;
}

// "y: x1-x2 x1-x2 ..." one line per row, for readable failure messages.
inline std::string rows(const Pixels& p) {
    // Pixel sorts by x first; swapping the pair makes the set run row by row and left to right.
    std::set<std::pair<int32_t, int32_t>> byRow;  // y, x
    for (const Pixel& q : p)
        byRow.insert({q.second, q.first});
    std::string s;
    // INT32_MIN stands for no row yet, so no run is closed before the first row and an empty set
    // gives an empty string.
    int32_t row = INT32_MIN, runEnd = 0;
    for (const auto& [y, x] : byRow) {
        if (y != row) {
            if (row != INT32_MIN)
                s += "-" + std::to_string(runEnd) + "\n";
            s += std::to_string(y) + ":";
            s += " " + std::to_string(x);
            row = y;
        } else if (x != runEnd + 1) {
            // A gap closes the run and opens the next one: columns 2, 3 and 6 of row 4 give "4:
            // 2-3 6-6".
            s += "-" + std::to_string(runEnd) + " " + std::to_string(x);
        }
        runEnd = x;
    }
    if (row != INT32_MIN)
        s += "-" + std::to_string(runEnd);
    return s;
}

// A span callback that gathers every call's regions; answers 7 for success, 0 for failure.
struct Capture {
    int calls = 0;
    // Stays -1 until the callback has been called.
    int lastResult = -1;
    unsigned records = 0;
    Pixels pixels;
    std::vector<uint16_t> flags;

    static int callback(int result, GEREGION* first, unsigned, void** user) {
        auto* c = static_cast<Capture*>(user[0]);
        ++c->calls;
        c->lastResult = result;
        for (const GEREGION* r = first; r; r = r->next) {
            ++c->records;
            c->flags.push_back(r->flags);
            addRegion(c->pixels, r);
        }
        return result == 1 ? 7 : 0;
    }
    // The raster keeps this object's address, so the Capture must stay where it is for as long as
    // the raster may call back.
    void install(GERASTER* raster) {
        raster->callback = callback;
        raster->user[0] = this;
        raster->user_count = 1;
    }
    // Assigning in place keeps the address, so an installed callback goes on working.
    void clear() { *this = Capture(); }
};

}  // namespace RegionTest
