// How the page renderer marks a 1-bit page: the pixels of one shape as runs of rows (filled
// polygons, wide strokes, hairlines), and the page marked through the clip a byte at a time by a
// level's ordered dither combined with the page by a raster operation.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsPageRenderer.h"

namespace QivsStream {

struct FloatPoint {
    double x, y;
};
using Polygon = std::vector<FloatPoint>;

// Pixels x1 to x2 of row y, both ends included.
struct Run {
    int64_t y, x1, x2;
};

// Whether a level (0 black .. 255 white) marks the pixel through the 4 x 4 ordered dither: it
// does when the level lies below the pixel's threshold.
inline bool inkAt(int level, int64_t x, int64_t y) {
    constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return level * 16 < kBayer[y & 3][x & 3] * 256 + 128;
}

// The rows a shape may mark: the page's, or the current band's.
struct Rows {
    int64_t top = 0, bottom = 0;  // bottom excluded
};

// The pixels one shape covers, as runs clipped to the page's width and the rows given. They are
// merged before use, so that a pixel two parts of the shape cover is painted once.
class Coverage {
  public:
    Coverage(int64_t width, Rows rows) : width_(width), rows_(rows) {}

    void add(int64_t y, int64_t x1, int64_t x2);
    // Pixel centres inside the polygons by the even-odd or the winding rule (a centre on the
    // right or lower edge lies outside).
    void fillPolygons(const std::vector<Polygon>& polygons, bool winding);
    // The outline of polylines at the line width: a quadrilateral per segment and a disc at
    // every point, filled together by the winding rule. Hairlines are single-pixel lines.
    void stroke(const std::vector<Polygon>& lines, bool closed, double lineWidth);

    // By row, then by column; disjoint and apart.
    const std::vector<Run>& runs();

  private:
    void hairline(FloatPoint a, FloatPoint b);

    int64_t width_;
    Rows rows_;
    std::vector<Run> runs_;
    bool merged_ = true;
};

// What a shape is painted with: a level through the dither, with the page by a raster
// operation (colour values, white all ones; the level is both pattern and source).
struct Paint {
    int level = 0;
    uint8_t rop = 0xCC;
};

// Marks one page through the current clip (none: the whole page), in the rows given.
class PageRaster {
  public:
    explicit PageRaster(PagePicture& page) : page_(page), rows_{0, page.height} {}

    void setRows(Rows rows) { rows_ = rows; }
    Rows rows() const { return rows_; }

    // The shape's pixels become the clip.
    void setClip(Coverage& shape);
    void resetClip() { clipped_ = false; }

    void paint(Coverage& shape, const Paint& paint);
    // A bitmap (rows of rowBytes, bit 7 of a row's first byte leftmost) placed with its top-left
    // pixel at (x, y): its set bits take the paint.
    void paintBitmap(int64_t x, int64_t y, const uint8_t* rows, size_t rowBytes, int64_t width,
                     int64_t height, const Paint& paint);
    // Its set bits are marked (a form's page over this one).
    void markBits(int64_t y, int64_t x, const uint8_t* bits, size_t rowBytes, int64_t width);
    // Pixels x1 to x2 of row y take the mark of their level, as an opaque image sets them.
    template <typename LevelAt>
    void setLevels(int64_t y, int64_t x1, int64_t x2, LevelAt levelAt) {
        uint8_t* row = &page_.bits[static_cast<size_t>(y) * page_.rowBytes()];
        clipped(y, x1, x2, [&](int64_t a, int64_t b) {
            for (int64_t x = a; x <= b; ++x) {
                const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
                uint8_t& byte = row[x >> 3];
                byte = inkAt(levelAt(x), x, y) ? (byte | bit) : (byte & ~bit);
            }
        });
    }

  private:
    // The marks a pixel gets, by whether it is marked now, for the 8 pixels of a byte of a row.
    struct ByteOp {
        uint8_t ifMarked, ifClear;
        uint8_t on(uint8_t page) const {
            return static_cast<uint8_t>((page & ifMarked) | (~page & ifClear));
        }
    };
    // For rows y with y % 4 == 0, 1, 2, 3: the dither repeats every 4 pixels each way.
    struct RowOps {
        ByteOp byRow[4];
        explicit RowOps(const Paint& paint);
        const ByteOp& at(int64_t y) const { return byRow[y & 3]; }
    };
    // Calls fn(a, b) for the parts of pixels x1 to x2 of row y inside the page and the clip.
    template <typename Fn>
    void clipped(int64_t y, int64_t x1, int64_t x2, Fn fn) const {
        if (y < rows_.top || y >= rows_.bottom)
            return;
        x1 = std::max<int64_t>(x1, 0);
        x2 = std::min(x2, page_.width - 1);
        if (x1 > x2)
            return;
        if (!clipped_)
            return fn(x1, x2);
        auto run = std::lower_bound(clip_.begin(), clip_.end(), Run{y, x1, x1},
                                    [](const Run& r, const Run& key) {
                                        return r.y != key.y ? r.y < key.y : r.x2 < key.x1;
                                    });
        for (; run != clip_.end() && run->y == y && run->x1 <= x2; ++run)
            fn(std::max(x1, run->x1), std::min(x2, run->x2));
    }
    void fill(int64_t y, int64_t a, int64_t b, ByteOp op);
    // Pixels a to b of row y where the bitmap row placed at x has set bits take op.
    void applyBits(int64_t y, int64_t a, int64_t b, int64_t x, const uint8_t* bits, size_t rowBytes,
                   ByteOp op);

    PagePicture& page_;
    Rows rows_;
    bool clipped_ = false;
    std::vector<Run> clip_;  // merged runs
};

}  // namespace QivsStream
