// Paths far beyond the point buffer's and the chain table's first sizes: a fill of a million
// points covers what its pieces cover one by one, and a long polyline's stroke is drawn whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/tests/EngineFixture.h"

namespace {

// Spans as {row, first, last}, sorted, touching spans of a row joined.
using Spans = std::vector<std::array<int32_t, 3>>;

void addSpans(Spans& out, const GEREGION* r, int32_t dx, int32_t dy) {
    if (r->flags & GE_REGION_TRANSLATED) {
        addSpans(out, ge_regionref(const_cast<GEREGION*>(r)), dx + r->x, dy + r->y);
    } else if (r->flags & GE_REGION_RECT) {
        for (int32_t y = r->y; y <= r->y + r->h; ++y)
            out.push_back({y + dy, r->x + dx, r->x + r->w + dx});
    } else {
        const GESPAN* s = ge_regionspans(const_cast<GEREGION*>(r));
        for (int i = 0; i < r->count; ++i)
            out.push_back({s[i].y + dy, s[i].x1 + dx, s[i].x2 + dx});
    }
}

int collect(int result, GEREGION* first, unsigned, void** user) {
    for (const GEREGION* r = first; r; r = r->next)
        addSpans(*static_cast<Spans*>(user[0]), r, 0, 0);
    return result;
}

Spans joined(Spans spans) {
    std::sort(spans.begin(), spans.end());
    Spans out;
    for (const auto& s : spans) {
        if (!out.empty() && out.back()[0] == s[0] && s[1] <= out.back()[2] + 1)
            out.back()[2] = std::max(out.back()[2], s[2]);
        else
            out.push_back(s);
    }
    return out;
}

class LargePathTest : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        device(0, 0, kWidth, kHeight, 3);
        GERASTER* raster = ctx_->raster;
        raster->callback = collect;
        raster->user[0] = &spans_;
        raster->user_count = 1;
    }
    void path(const std::vector<GEPOINT>& points, bool close) {
        ASSERT_EQ(ge_moveto(ctx_, &points[0]), 1);
        for (size_t i = 1; i < points.size(); ++i)
            ASSERT_EQ(ge_lineto(ctx_, &points[i]), 1) << i;
        if (close) {
            ASSERT_EQ(ge_closepath(ctx_), 1);
        }
    }
    Spans painted(int result) {
        EXPECT_NE(result, 0);
        Spans out = joined(spans_);
        spans_.clear();
        return out;
    }

    static constexpr int kWidth = 4000, kHeight = 2600;
    Spans spans_;
};

// A wavy ring of 1000 points in cell (column, row) of a grid of 100-pixel cells.
std::vector<GEPOINT> ring(int column, int row) {
    std::vector<GEPOINT> points;
    const float cx = 50.0f + 100.0f * float(column), cy = 50.0f + 100.0f * float(row);
    for (int i = 0; i < 1000; ++i) {
        const double a = 2 * M_PI * i / 1000.0 + column * 0.01;
        const double radius = 36.0 + (row % 5) + 8.0 * std::sin(a * (3 + column % 4));
        points.push_back(
            GEPOINT{cx + float(radius * std::cos(a)), cy + float(radius * std::sin(a))});
    }
    return points;
}

TEST_F(LargePathTest, MillionPointFillCoversWhatItsThousandPiecesCover) {
    for (int piece = 0; piece < 1000; ++piece)
        path(ring(piece % 40, piece / 40), true);
    const Spans whole = painted(ge_fill(ctx_));
    Spans pieces;
    for (int piece = 0; piece < 1000; ++piece) {
        path(ring(piece % 40, piece / 40), true);
        const Spans one = painted(ge_fill(ctx_));
        ASSERT_FALSE(one.empty()) << piece;
        pieces.insert(pieces.end(), one.begin(), one.end());
    }
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(whole, joined(pieces));
}

// A zigzag of n points to and fro across the raster, teeth 2 pixels apart and 6 high.
std::vector<GEPOINT> zigzag(size_t n) {
    std::vector<GEPOINT> points;
    const size_t perRow = 1900;
    for (size_t i = 0; i < n; ++i) {
        const size_t row = i / perRow, column = row % 2 ? perRow - 1 - i % perRow : i % perRow;
        const float top = 20.0f + 14.0f * float(row);
        points.push_back(GEPOINT{20.0f + 2.0f * float(column), top + (i % 2 ? 6.0f : 0.0f)});
    }
    return points;
}

TEST_F(LargePathTest, LongPolylineStrokeIsDrawnWhole) {
    const std::vector<GEPOINT> points = zigzag(100000);
    for (float width : {1.0f, 9.0f}) {
        SCOPED_TRACE(width);
        ge_setlinewidth(ctx_, width);
        ctx_->stroke->cap_join = GE_CAP_ROUND | GE_JOIN_ROUND;
        path(points, false);
        const Spans whole = painted(ge_stroke(ctx_, 1));
        // The same line as 100 pieces, each from where the last one ended: round ends and joins
        // make their union the whole line's.
        Spans pieces;
        for (size_t first = 0; first + 1 < points.size(); first += 1000) {
            const size_t last = std::min(first + 1000, points.size() - 1);
            path(
                std::vector<GEPOINT>(points.begin() + long(first), points.begin() + long(last) + 1),
                false);
            const Spans one = painted(ge_stroke(ctx_, 1));
            pieces.insert(pieces.end(), one.begin(), one.end());
        }
        ASSERT_FALSE(whole.empty());
        EXPECT_EQ(whole.back()[0], joined(pieces).back()[0]);
        EXPECT_EQ(whole, joined(pieces));
    }
}

}  // namespace
