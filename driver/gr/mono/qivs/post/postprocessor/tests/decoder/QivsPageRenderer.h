// Renders the pages of a decoded QIVS job into 1-bit page pictures, as the printer would mark
// the paper: rectangles, line and Bezier paths (filled by their rule or stroked at the line
// width), span lists and span blocks, clips (rectangles, paths, spans and multi-scanline
// clips), stored objects, cached and direct glyph bitmaps (plain or MMR-coded), bit-block and
// stretched images (raw, run-length and bilevel coded) and forms. A band's commands mark only
// the band's rows, and a band starts without a clip. Path points name pixel centres; a filled
// rectangle ends before its right and bottom coordinates. Gray and colour levels are marked
// through a 4 x 4 ordered dither, so a region's mean density follows its level. What the
// picture cannot show (printer-resident fonts, block-coded images, pattern brushes) is drawn as
// nothing (brushes as solid) and named once in the warnings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsStreamDecoder.h"

namespace QivsStream {

// One page: width x height pixels, rows of (width + 7) / 8 bytes, bit 7 the leftmost pixel,
// a set bit a marked pixel.
struct PagePicture {
    int64_t width = 0;
    int64_t height = 0;
    std::vector<uint8_t> bits;

    PagePicture() = default;
    PagePicture(int64_t w, int64_t h);
    size_t rowBytes() const { return static_cast<size_t>((width + 7) / 8); }
    bool marked(int64_t x, int64_t y) const;
    void set(int64_t x, int64_t y, bool mark);
    // Marked pixels in the rectangle (clipped to the page).
    size_t markedIn(int64_t left, int64_t top, int64_t right, int64_t bottom) const;
};

struct PageSize {
    int64_t width = 0;
    int64_t height = 0;
};

struct RenderedJob {
    std::vector<PageSize> sizes;        // every page the job started, as its start command gives it
    std::vector<PagePicture> pages;     // drawn, unless they were handed on or not drawn
    std::vector<std::string> warnings;  // each kind once
    std::string error;                  // a command the picture cannot follow; pages before it stay
    bool ok() const { return error.empty(); }
};

// The largest page the renderer makes (pixels each way): far above any paper at 1200 dpi.
constexpr int64_t kLargestPageSide = 60000;

struct RenderOptions {
    // False: the pages' structure alone is followed (pages, bands, objects, characters, forms,
    // images and their data are checked as when drawing) and no picture is made.
    bool draw = true;
    // Given: each page is handed on as it ends (its number from 0), instead of kept in the job.
    std::function<void(size_t, PagePicture&&)> onPage;
};

// The commands of one job as decodeStream or decodeCommands gives them.
RenderedJob renderPages(const std::vector<Command>& commands, const RenderOptions& options = {});

}  // namespace QivsStream
