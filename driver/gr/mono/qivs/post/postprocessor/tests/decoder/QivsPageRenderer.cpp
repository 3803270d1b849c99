/*
 * Plays a list of decoded commands and produces page pictures, sizes, warnings and an error text.
 * renderPages() builds a Renderer, whose runAll() passes the commands in order to command(), which
 * updates the graphics state or draws. Shapes are collected in a Coverage and given to the
 * PageRaster of the open page, while glyphs and images go to that raster directly. The page start
 * creates picture and raster, bands narrow the rows that may be marked, and the page end hands the
 * picture over. Anything that cannot be followed is thrown and ends the run with the job's error.
 */
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsPageRenderer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>

#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsImageData.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsMmrDecoder.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsPageRaster.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsSpanBlock.h"

namespace QivsStream {

// Rows are rounded up to whole bytes, so a width of 10 takes 2 bytes a row. The vector starts
// zeroed, which leaves the page unmarked.
PagePicture::PagePicture(int64_t w, int64_t h)
    : width(w), height(h), bits(static_cast<size_t>((w + 7) / 8) * static_cast<size_t>(h)) {}

// Pixels outside the page read as unmarked. The leftmost pixel is the high bit: x = 10 is bit 0x20
// of byte 1.
bool PagePicture::marked(int64_t x, int64_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    return bits[static_cast<size_t>(y) * rowBytes() + static_cast<size_t>(x / 8)] &
           (0x80 >> (x % 8));
}

void PagePicture::set(int64_t x, int64_t y, bool mark) {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    uint8_t& b = bits[static_cast<size_t>(y) * rowBytes() + static_cast<size_t>(x / 8)];
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
    b = mark ? (b | bit) : (b & ~bit);
}

// Both corners are included, and the box is cut to the page first; an empty remainder counts 0.
size_t PagePicture::markedIn(int64_t left, int64_t top, int64_t right, int64_t bottom) const {
    left = std::max<int64_t>(left, 0);
    right = std::min(right, width - 1);
    size_t n = 0;
    for (int64_t y = std::max<int64_t>(top, 0); y <= std::min(bottom, height - 1) && left <= right;
         ++y) {
        const uint8_t* row = &bits[static_cast<size_t>(y) * rowBytes()];
        for (int64_t index = left / 8; index <= right / 8; ++index) {
            const int64_t first = std::max(left - index * 8, int64_t{0});
            const int64_t last = std::min(right - index * 8, int64_t{7});
            // The part of this byte inside the box. From left 3 to right 12 the masks are 0x1F and
            // 0xF8, ten pixels of a row.
            const unsigned mask = (0xFFu >> first) & (0xFFu << (7 - last));
            n += static_cast<size_t>(__builtin_popcount(row[index] & mask));
        }
    }
    return n;
}

namespace {

// A cached glyph: rows of rowBytes bytes, a set bit marked.
struct Glyph {
    int64_t width = 0, height = 0;
    size_t rowBytes = 0;
    std::vector<uint8_t> rows;
};

// Thrown for a command the picture cannot follow.
struct RenderError {
    // Becomes the job's error text in runAll().
    std::string what;
};

// Colour, raster operation, line width, fonts, glyphs and forms last from page to page. Objects,
// the character position and the band count start anew with each page, and page_ and raster_ exist
// just while a page is being drawn. The job is held by reference and must outlive the renderer.
class Renderer {
  public:
    Renderer(RenderedJob& job, RenderOptions options) : job_(job), options_(std::move(options)) {}

    void run(const std::vector<Command>& commands) {
        for (const Command& c : commands)
            command(c);
    }

  private:
    // ---- state ----
    struct State {
        int level = 0;         // 0 black .. 255 white
        uint8_t rop = 0xCC;    // ternary raster operation
        double lineWidth = 1;  // pixels
        // Bytes per coordinate in span data, 2 or 4, as the job start chose.
        int coordinateWidth = 2;
    };

    void warn(const std::string& what) {
        // Each text is reported once per job, however often the command occurs.
        if (warned_.insert(what).second)
            job_.warnings.push_back(what);
    }
    // Checks that a page is open.
    void page() const {
        if (!inPage_)
            throw RenderError{"a drawing command outside a page"};
    }

    // ---- marking ----

    bool drawing() const { return raster_ != nullptr; }
    // Takes the rows in force at this moment, so a shape built inside a band is cut to that band.
    Coverage coverage() const { return Coverage(size_.width, raster_->rows()); }
    Paint currentPaint() const { return Paint{state_.level, state_.rop}; }
    // The shape's pixels painted, or made the clip, at once.
    void useCoverage(Coverage& shape, bool asClip) {
        if (asClip)
            raster_->setClip(shape);
        else
            raster_->paint(shape, currentPaint());
    }

    // ---- commands ----

    void command(const Command& c) {
        // Numbers read with at() throw std::out_of_range when they are missing, which runAll()
        // turns into an error text. Other code here should read a number that way before it relies
        // on it.
        switch (c.opcode) {
            case Op::kJobStart:
                state_.coordinateWidth = 2;
                // A '4' among the numbers after the first one selects four-byte coordinates;
                // otherwise they stay at two bytes.
                for (size_t i = 1; i < c.args.size(); ++i)
                    if (c.args[i] == '4')
                        state_.coordinateWidth = 4;
                return;
            case Op::kPageStart:
                return pageStart(c);
            case Op::kPageEnd:
                return pageEnd();
            case Op::kBandStart:
            case Op::kBandEnd:
                return band(c);
            case Op::kColor:
                return color(c);
            case Op::kRop:
                state_.rop = static_cast<uint8_t>(c.args.at(0));
                return;
            case Op::kLineStyle:
                state_.lineWidth = static_cast<double>(c.args.at(0));
                if (c.args.at(1) != 0xFFFFFFFF)
                    warn("dashed lines are drawn solid");
                return;
            case Op::kClipReset:
                // There is no raster outside a page or when nothing is drawn. The next band start
                // clears the clip in any case.
                if (raster_)
                    raster_->resetClip();
                return;
            case Op::kRect:
                return rect(c);
            case Op::kLinePath:
            case Op::kBezierPath:
                return path(c);
            case Op::kSpans:
                return spans(c);
            case Op::kDefineObject:
                // The command is stored, not run; a later definition under the same number
                // replaces it.
                objects_[c.args.at(0)] = c.nested.at(0);
                return;
            case Op::kDrawObject:
                return drawObject(c);
            case Op::kFlushObjects:
                objects_.clear();
                return;
            case Op::kDefineFont:
                // Defining a font also makes it the current one for the characters that follow.
                font_ = c.args.at(1);
                return;
            case Op::kFontControl:
                return fontControl(c);
            case Op::kCharControl:
                return charControl(c);
            case Op::kPutChar:
                return putChar(c);
            case Op::kBitBlock:
                return bitBlock(c);
            case Op::kStretchImage:
                return stretchedImage(c);
            case Op::kDefineBrush:
                return;
            case Op::kBrushControl:
                if (c.args.at(0) == 0 && c.args.at(1) != 0)
                    warn("pattern brushes are drawn solid");
                return;
            case Op::kDefineForm:
                // The form keeps a copy of its whole command list, which paintForm() plays each
                // time it is painted.
                forms_[c.args.at(1)] = c.nested;
                return;
            case Op::kPaintForm:
                return paintForm(c);
            case Op::kDeleteForms:
                forms_.clear();
                return;
            default:
                return;  // state the picture does not show: line ends, joins, comments, ...
        }
    }

    void pageStart(const Command& c) {
        if (inPage_)
            throw RenderError{"a page starts inside a page"};
        const int64_t w = c.args.at(0), h = c.args.at(1), bandHeight = c.args.at(5);
        // Checked before any state changes, so a refused page leaves no size in the job and
        // allocates nothing.
        if (w <= 0 || h <= 0 || w > kLargestPageSide || h > kLargestPageSide)
            throw RenderError{"a page of " + std::to_string(w) + " x " + std::to_string(h) +
                              " pixels"};
        if (bandHeight <= 0)
            throw RenderError{"a band height of " + std::to_string(bandHeight)};
        inPage_ = true;
        size_ = {w, h};
        // Recorded even when nothing is drawn; pageEnd() takes the page's index from this list.
        job_.sizes.push_back(size_);
        if (options_.draw) {
            page_ = std::make_unique<PagePicture>(w, h);
            // The raster keeps a reference to the picture, so page_ must stay in place until
            // raster_ is gone. Its rows start as the whole page, which holds for commands outside
            // bands.
            raster_ = std::make_unique<PageRaster>(*page_);
        }
        bandHeight_ = bandHeight;
        // Rounded up so that a shorter last band counts: 1000 rows in bands of 256 make 4 bands.
        bands_ = (h + bandHeight - 1) / bandHeight;
        nextBand_ = 0;
        inBand_ = false;
        objects_.clear();
        lastX_ = lastY_ = 0;
    }
    void pageEnd() {
        if (!inPage_)
            throw RenderError{"a page end outside a page"};
        if (inBand_)
            throw RenderError{"a page ends inside band " + std::to_string(nextBand_ - 1)};
        inPage_ = false;
        // Released before the picture is moved away, because it refers to it.
        raster_.reset();
        if (!page_)
            return;
        // The callback takes ownership of the picture, so pages need not pile up in memory;
        // without a callback they collect in the job.
        if (options_.onPage)
            options_.onPage(job_.sizes.size() - 1, std::move(*page_));
        else
            job_.pages.push_back(std::move(*page_));
        page_.reset();
    }
    // Bands come in order, each closed before the next.
    void band(const Command& c) {
        page();
        const int64_t n = c.args.at(0);
        if (c.opcode == Op::kBandStart) {
            // nextBand_ is the number expected next, so while a band is open that band is
            // nextBand_ - 1.
            if (inBand_ || n != nextBand_ || n >= bands_)
                throw RenderError{"band " + std::to_string(n) + " starts out of order"};
            inBand_ = true;
            ++nextBand_;
            // The printer draws a band into its own rows, with no clip yet.
            if (raster_) {
                // The last band ends with the page: band 3 of 256 rows on a page of 1000 covers
                // rows 768 to 999.
                raster_->setRows({n * bandHeight_, std::min((n + 1) * bandHeight_, size_.height)});
                raster_->resetClip();
            }
        } else {
            if (!inBand_ || n != nextBand_ - 1)
                throw RenderError{"band " + std::to_string(n) + " ends out of order"};
            inBand_ = false;
            if (raster_)
                raster_->setRows({0, size_.height});
        }
    }

    void color(const Command& c) {
        const int flags = static_cast<int>(c.args.at(0));
        // With flag 0x04 the values start one number later.
        size_t at = (flags & 0x04) ? 2 : 1;
        auto value = [&](size_t i) { return static_cast<int>(c.args.at(at + i)); };
        switch (flags & 0x03) {
            case 0:
                state_.level = value(0);
                break;
            case 1:
                // The weights for red, green and blue add up to 1024, so white (255, 255, 255)
                // gives exactly 255.
                state_.level = (306 * value(0) + 601 * value(1) + 117 * value(2)) / 1024;
                break;
            case 2:  // cyan, magenta, yellow, black
                // Black plus the mean of the other three inks, capped at full ink. 90, 90, 90 with
                // black 200 makes 290, capped to 255, which is level 0.
                state_.level = 255 - std::min(255, value(3) + (value(0) + value(1) + value(2)) / 3);
                break;
            default:
                break;  // no value: the colour stays
        }
    }

    static int paintKind(int64_t paintByte) { return static_cast<int>(paintByte & 0x07); }
    static bool isClip(int kind) { return kind == 5 || kind == 6; }

    void rect(const Command& c) {
        page();
        const int kind = paintKind(c.args.at(0));
        // The corners may come in either order.
        const int64_t l = std::min(c.args[1], c.args[3]), r = std::max(c.args[1], c.args[3]);
        const int64_t t = std::min(c.args[2], c.args[4]), b = std::max(c.args[2], c.args[4]);
        if (!drawing())
            return;
        Coverage cover = coverage();
        // The outline runs through pixel centres and so includes both corner pixels. For x from 10
        // to 20 a thin outline marks columns 10 and 20, while a fill covers 10 to 19.
        if (kind == 0) {
            const Polygon box{
                {l + 0.5, t + 0.5}, {r + 0.5, t + 0.5}, {r + 0.5, b + 0.5}, {l + 0.5, b + 0.5}};
            cover.stroke({box}, true, state_.lineWidth);
        } else {
            // A filled or clipping rectangle ends before its right and bottom coordinates.
            for (int64_t y = std::max<int64_t>(t, 0); y < std::min(b, size_.height); ++y)
                cover.add(y, l, r - 1);
        }
        useCoverage(cover, isClip(kind));
    }

    // Pieces enough that a curve's chords stay within a quarter pixel of it (by the bound of
    // the second differences of its control points), 16 at least, 4096 at most.
    static int piecesOf(FloatPoint p0, FloatPoint p1, FloatPoint p2, FloatPoint p3) {
        // A chord over 1/n of a cubic strays at most 0.75 * d / n² from it, where d is the larger
        // second difference. Solved for a quarter pixel, d = 300 needs 30 pieces.
        const double d1 = std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y);
        const double d2 = std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y);
        const double pieces = std::ceil(std::sqrt(0.75 * std::max(d1, d2) / 0.25));
        return static_cast<int>(std::min(4096.0, std::max(16.0, pieces)));
    }
    // The subpaths as polygons in pixels, their curves flattened.
    static std::vector<Polygon> polygonsOf(const Command& c) {
        const bool bezier = c.opcode == Op::kBezierPath;
        // Bezier paths come in 1/256 pixel, so 640 is 2.5 pixels; line paths come in whole pixels.
        const double unit = bezier ? 256.0 : 1.0;
        auto at = [unit](const Point& p) { return FloatPoint{p.x / unit, p.y / unit}; };
        std::vector<Polygon> out;
        for (const Subpath& s : c.subpaths) {
            Polygon poly{at(s.start)};
            for (const PathElement& e : s.elements) {
                if (!e.curve) {
                    poly.push_back(at(e.points.at(0)));
                    continue;
                }
                // A curve starts where the previous element ended. That point is already in the
                // polygon, which is why k starts at 1; at the last k, t is 1 and the curve ends
                // exactly on p3.
                const FloatPoint p0 = poly.back(), p1 = at(e.points[0]), p2 = at(e.points[1]),
                                 p3 = at(e.points[2]);
                const int pieces = piecesOf(p0, p1, p2, p3);
                for (int k = 1; k <= pieces; ++k) {
                    const double t = static_cast<double>(k) / pieces, u = 1 - t;
                    poly.push_back({u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x +
                                        t * t * t * p3.x,
                                    u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y +
                                        t * t * t * p3.y});
                }
            }
            out.push_back(std::move(poly));
        }
        return out;
    }

    // Kinds 0 stroke, 1 even-odd fill, 2 winding fill, 3 and 4 fill and stroke, 5 and 6 clip
    // (even-odd and winding).
    void path(const Command& c) {
        page();
        const int kind = paintKind(c.args.at(0));
        if (!drawing())
            return;
        // A path runs through the centres of the pixels its points name.
        std::vector<Polygon> polygons = polygonsOf(c);
        for (Polygon& p : polygons)
            for (FloatPoint& q : p)
                q = {q.x + 0.5, q.y + 0.5};
        Coverage cover = coverage();
        // Fill and stroke go into the same coverage, so pixels they share are painted once, which
        // matters for operations that depend on the page.
        if (kind != 0)
            cover.fillPolygons(polygons, kind == 2 || kind == 4 || kind == 6);
        // c.terminated decides whether the stroke draws the closing segment. The fill above closes
        // its polygons in any case.
        if (kind == 0 || kind == 3 || kind == 4)
            cover.stroke(polygons, c.terminated, state_.lineWidth);
        useCoverage(cover, isClip(kind));
    }

    std::vector<BlockSpan> spansOf(const std::vector<uint8_t>& data, bool encoded) const {
        if (encoded) {
            DecodedSpanBlock block = decodeSpanBlock(data, state_.coordinateWidth);
            if (!block.ok())
                throw RenderError{"span block: " + block.error};
            return block.spans;
        }
        const size_t w = state_.coordinateWidth == 4 ? 4 : 2;
        // An unencoded span is exactly three numbers, 6 or 12 bytes.
        if (data.size() != 3 * w)
            throw RenderError{"a single span of " + std::to_string(data.size()) + " bytes"};
        // Big-endian two's complement. The exclusive or followed by the subtraction extends the
        // sign: FF FE is 0xFFFE, becomes 0x7FFE, and minus 0x8000 gives -2.
        auto value = [&](size_t i) {
            int64_t v = 0;
            for (size_t k = 0; k < w; ++k)
                v = v << 8 | data[i * w + k];
            const int64_t sign = int64_t{1} << (8 * w - 1);
            return (v ^ sign) - sign;
        };
        return {{value(0), value(1), value(2)}};
    }
    // Mode bits 0-2: 1 a clip, otherwise a fill or stroke; 0x04 an encoded block.
    void spans(const Command& c) {
        page();
        const int64_t mode = c.args.at(0);
        Coverage cover = coverage();
        // The spans of all parts form one shape before it becomes the clip. Setting the clip part
        // by part would keep the last part alone, since a new clip replaces the old.
        if (mode == kSpanBlock) {
            for (const std::vector<uint8_t>& part : c.parts)
                for (const BlockSpan& s : spansOf(part, true))
                    cover.add(s.y, s.x1, s.x2);
            if (drawing())
                useCoverage(cover, true);
            return;
        }
        for (const BlockSpan& s : spansOf(c.data, (mode & 0x04) != 0))
            cover.add(s.y, s.x1, s.x2);
        if (drawing())
            useCoverage(cover, (mode & 0x03) == 1);
    }

    void drawObject(const Command& c) {
        const auto found = objects_.find(c.args.at(0));
        if (found == objects_.end())
            throw RenderError{"object " + std::to_string(c.args[0]) + " is drawn undefined"};
        // The stored command runs with the colour, operation and line width of now, not those at
        // its definition.
        command(found->second);
    }

    // ---- text ----

    void fontControl(const Command& c) {
        // 0 selects a font, and 1 drops its glyphs. The map is ordered by font and then id, so the
        // glyphs from id 0 on lie between (font, 0) and (font + 1, 0).
        const int64_t sub = c.args.at(0);
        if (sub == 0)
            font_ = c.args.at(1);
        else if (sub == 1)
            glyphs_.erase(glyphs_.lower_bound({c.args.at(1), 0}),
                          glyphs_.lower_bound({c.args.at(1) + 1, 0}));
    }
    void charControl(const Command& c) {
        const int64_t sub = c.args.at(0), font = c.args.at(1);
        if (sub == 0x02) {
            // The numbers after the font are the ids to forget; an id that was not registered is
            // passed over.
            for (size_t i = 2; i < c.args.size(); ++i)
                glyphs_.erase({font, c.args[i]});
            return;
        }
        // Registering an id again replaces its glyph. Sub-command 0x08 marks the data as
        // MMR-coded.
        for (const RegisteredChar& r : c.characters)
            glyphs_[{font, r.id}] = glyphOf(r.width, r.height, r.data, sub == 0x08);
    }
    // Plain rows are padded to 32 bits; MMR rows are coded over the width (a multiple of 8).
    static Glyph glyphOf(int64_t width, int64_t height, const std::vector<uint8_t>& data,
                         bool mmr) {
        Glyph g;
        g.width = width;
        g.height = height;
        if (mmr) {
            // Decoded rows are packed to whole bytes, unlike the plain rows below, so rowBytes has
            // to follow the source of the data.
            g.rowBytes = static_cast<size_t>((width + 7) / 8);
            std::string error;
            if (!decodeMmr(data, width, height, g.rows, &error))
                throw RenderError{"MMR glyph: " + error};
            return g;
        }
        // A width of 20 takes 4 bytes a row, a width of 33 takes 8.
        g.rowBytes = static_cast<size_t>((width + 31) / 32 * 4);
        // The raster reads the rows through a bare pointer, so too little data has to be refused
        // here. Surplus bytes are kept and not read.
        if (data.size() < g.rowBytes * static_cast<size_t>(height))
            throw RenderError{"a glyph of " + std::to_string(width) + " x " +
                              std::to_string(height) + " holds " + std::to_string(data.size()) +
                              " bytes"};
        g.rows = data;
        return g;
    }
    void putChar(const Command& c) {
        page();
        const int64_t flags = c.args.at(0);
        int64_t x = c.args.at(1), y = c.args.at(2);
        if (flags & 0x04) {  // relative: the previous position minus this one
            // With the last position at 100, a value of -20 moves to 120.
            x = lastX_ - x;
            y = lastY_ - y;
        }
        // Stored before the character is looked at, so one that is skipped below still serves as
        // the base of the next relative position.
        lastX_ = x;
        lastY_ = y;
        if (flags & 0x01)
            return warn("characters of printer-resident fonts are not drawn");
        // The number names a glyph registered for the current font. Without this flag the command
        // brings its own size and bitmap, which are used once and not cached.
        if (flags & 0x02) {
            const auto found = glyphs_.find({font_, c.args.at(3)});
            if (found == glyphs_.end())
                throw RenderError{"character " + std::to_string(c.args[3]) + " of font " +
                                  std::to_string(font_) + " is not registered"};
            return drawGlyph(found->second, x, y);
        }
        const int64_t w = c.args.at(3), h = c.args.at(4);
        if (w <= 0 || h <= 0 || w > kLargestPageSide || h > kLargestPageSide)
            throw RenderError{"a glyph of " + std::to_string(w) + " x " + std::to_string(h)};
        drawGlyph(glyphOf(w, h, c.data, (flags & 0x08) != 0), x, y);
    }
    // The glyph's top-left pixel at (x, y); its set bits take the current colour.
    void drawGlyph(const Glyph& g, int64_t x, int64_t y) {
        if (!drawing())
            return;
        raster_->paintBitmap(x, y, g.rows.data(), g.rowBytes, g.width, g.height, currentPaint());
    }

    // ---- images ----

    static unsigned sample(const uint8_t* rows, size_t rowBytes, int64_t x, int64_t y, int bits) {
        // Samples are packed from the high bit down, and bits must divide 8 so that none straddles
        // two bytes. With 4 bits, x = 3 starts at bit 12 and is the low half of byte 1.
        const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(bits);
        const uint8_t byte = rows[static_cast<size_t>(y) * rowBytes + bit / 8];
        return (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
    }

    // Halftoned device pixels at their place, one to four planes; a pixel's value is its ink.
    void bitBlock(const Command& c) {
        page();
        const int64_t flags = c.args.at(0), x0 = c.args.at(1), y0 = c.args.at(2);
        const int64_t w = c.args.at(3), h = c.args.at(4);
        if (w <= 0 || h <= 0 || w > kLargestPageSide || h > kLargestPageSide)
            throw RenderError{"a bit-block image of " + std::to_string(w) + " x " +
                              std::to_string(h)};
        // Gives 1, 2, 4 or 8 bits per pixel.
        const int bits = 1 << (flags & 0x03);
        const size_t planes = (flags & 0x04) ? 4 : 1;
        // Rows of whole bytes, or on the device's 32-bit grid.
        const size_t tight = static_cast<size_t>((w * bits + 7) / 8);
        // A row of 10 one-bit pixels takes 2 bytes tight and 4 on the grid.
        const size_t grid = static_cast<size_t>((w * bits + 31) / 32 * 4);
        size_t rowBytes = tight;
        // The tight row size is tried first, and the grid size only when that fails. rowBytes must
        // match the attempt that succeeded, because planes and samples are located by it.
        ImageData data = decodeImageData(c, tight);
        if (!data.ok() && grid != tight) {
            rowBytes = grid;
            data = decodeImageData(c, grid);
        }
        if (!data.ok())
            throw RenderError{"bit-block image: " + data.error};
        // Comes after decoding, so that faulty image data is reported even when nothing is drawn.
        if (!drawing())
            return;
        // The planes lie one after another, each holding h full rows.
        const size_t planeBytes = rowBytes * static_cast<size_t>(h);
        const unsigned full = (1u << bits) - 1;
        for (int64_t y = 0; y < h; ++y)
            raster_->setLevels(y0 + y, x0, x0 + w - 1, [&](int64_t pageX) {
                unsigned ink = 0;
                // The strongest ink among the planes decides the level. With 2 bits, ink 1 of 3
                // gives 255 - 85 = 170.
                for (size_t k = 0; k < planes; ++k)
                    ink = std::max(
                        ink, sample(&data.bytes[k * planeBytes], rowBytes, pageX - x0, y, bits));
                return static_cast<int>(255 - ink * 255 / full);
            });
    }

    // The level of a source pixel: through the palette, as blue-green-red, or as gray.
    int sourceLevel(const Command& c, const std::vector<uint8_t>& rows, size_t rowBytes, int bits,
                    int64_t x, int64_t y) const {
        auto luminance = [](unsigned b, unsigned g, unsigned r) {
            return static_cast<int>((306 * r + 601 * g + 117 * b) / 1024);
        };
        if (bits == 24) {
            const uint8_t* p =
                &rows[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * 3];
            return luminance(p[0], p[1], p[2]);
        }
        const unsigned v = sample(rows.data(), rowBytes, x, y, bits);
        if (!c.palette.empty()) {
            // Bytes per palette entry: 48 bytes for 4-bit pixels make 3, read as blue, green, red.
            // Other sizes are read as one gray byte per value, and a value past the end of the
            // palette falls through to plain gray.
            const size_t entry = c.palette.size() / (size_t{1} << bits);
            if (entry == 3 && (v + 1) * 3 <= c.palette.size())
                return luminance(c.palette[v * 3], c.palette[v * 3 + 1], c.palette[v * 3 + 2]);
            if (v < c.palette.size())
                return c.palette[v];
        }
        // Here a high value is light, the reverse of bitBlock(). With 4 bits, 5 becomes 85.
        return static_cast<int>(v * 255 / ((1u << bits) - 1));
    }
    // Source pixels scaled to the destination box, nearest first; a negative extent mirrors.
    void stretchedImage(const Command& c) {
        page();
        const int64_t flags = c.args.at(0);
        const int64_t sw = c.args.at(2), sh = c.args.at(3);
        const int64_t dx = c.args.at(4), dy = c.args.at(5), dw = c.args.at(6), dh = c.args.at(7);
        // Negative extents are allowed since they mirror the image; a zero extent would divide by
        // zero in the scaling below.
        if (sw <= 0 || sh <= 0 || dw == 0 || dh == 0 || std::llabs(dw) > kLargestPageSide ||
            std::llabs(dh) > kLargestPageSide)
            throw RenderError{"a stretched image of " + std::to_string(sw) + " x " +
                              std::to_string(sh) + " into " + std::to_string(dw) + " x " +
                              std::to_string(dh)};
        if (((flags >> 5) & 0x03) == 3)
            return warn("block-coded images are not drawn");
        // The low three bits at 7 mean 24 bits per pixel; otherwise the low two choose 1, 4 or 8.
        const int bits = (flags & 0x07) == 7   ? 24
                         : (flags & 0x03) == 0 ? 1
                         : (flags & 0x03) == 1 ? 4
                                               : 8;
        const ImageData data = decodeImageData(c);
        if (!data.ok())
            throw RenderError{"stretched image: " + data.error};
        if (!drawing())
            return;
        const size_t rowBytes = static_cast<size_t>((sw * bits + 7) / 8);
        const int64_t width = std::llabs(dw), height = std::llabs(dh);
        // When mirrored, dx is the rightmost column: dx = 100 with dw = -10 covers columns 91 to
        // 100.
        const int64_t left = dw > 0 ? dx : dx - width + 1;
        std::vector<int> levels(static_cast<size_t>(sw));  // of the source row in use
        int64_t levelsRow = -1;
        for (int64_t j = 0; j < height; ++j) {
            // Rounded down, so sy stays below sh: two source rows over five give 0, 0, 0, 1, 1.
            // Repeated rows reuse the levels already worked out.
            const int64_t sy = j * sh / height;
            if (sy != levelsRow) {
                for (int64_t sx = 0; sx < sw; ++sx)
                    levels[static_cast<size_t>(sx)] =
                        sourceLevel(c, data.bytes, rowBytes, bits, sx, sy);
                levelsRow = sy;
            }
            // A negative height runs upwards from dy.
            raster_->setLevels(dh > 0 ? dy + j : dy - j, left, left + width - 1,
                               [&](int64_t pageX) {
                                   // The distance from dx in drawing direction, 0 to width - 1,
                                   // which keeps i * sw / width inside the source row.
                                   const int64_t i = dw > 0 ? pageX - dx : dx - pageX;
                                   return levels[static_cast<size_t>(i * sw / width)];
                               });
        }
    }

    // ---- forms ----

    // The form's page is drawn onto this page with the form's own state.
    void paintForm(const Command& c) {
        page();
        const auto found = forms_.find(c.args.at(0));
        if (found == forms_.end())
            throw RenderError{"form " + std::to_string(c.args[0]) + " is painted undefined"};
        RenderedJob inner;
        // The inner renderer starts with its own empty glyph, object and form tables. With no page
        // callback its pictures collect in inner.pages, and when this page is not drawn that list
        // stays empty, so the loop below does not touch the missing raster.
        Renderer form(inner, RenderOptions{drawing(), nullptr});
        form.runAll(found->second);
        // An error inside the form ends the outer job too, with its origin put in front.
        if (!inner.ok())
            throw RenderError{"in the form: " + inner.error};
        for (const std::string& w : inner.warnings)
            warn(w);
        // The form's own page ends at its size, this page's pixels beyond it stay.
        for (const PagePicture& p : inner.pages)
            for (int64_t y = 0; y < std::min(p.height, size_.height); ++y)
                raster_->markBits(y, 0, &p.bits[static_cast<size_t>(y) * p.rowBytes()],
                                  p.rowBytes(), std::min(p.width, size_.width));
    }

    RenderedJob& job_;
    State state_;
    RenderOptions options_;
    bool inPage_ = false;
    PageSize size_;
    std::unique_ptr<PagePicture> page_;   // while a page is drawn
    // Declared after page_ so that it is destroyed first, as it refers to that picture.
    std::unique_ptr<PageRaster> raster_;  // marks page_
    int64_t bandHeight_ = 0, bands_ = 0, nextBand_ = 0;
    bool inBand_ = false;
    std::map<int64_t, Command> objects_;
    std::map<std::pair<int64_t, int64_t>, Glyph> glyphs_;  // by font and id
    // -1 until a font is defined or selected.
    int64_t font_ = -1;
    int64_t lastX_ = 0, lastY_ = 0;
    std::map<int64_t, std::vector<Command>> forms_;
    // Texts already reported, so that warn() does not repeat them.
    std::set<std::string> warned_;

  public:
    // Runs with the errors turned into the job's error.
    void runAll(const std::vector<Command>& commands) {
        // The first error ends the run. Pages finished before it have already been delivered,
        // while the page open at that moment is not.
        try {
            run(commands);
        } catch (const RenderError& e) {
            job_.error = e.what;
        } catch (const std::out_of_range&) {
            // Raised by the at() calls on a command's numbers and nested commands.
            job_.error = "a command lacks its numbers";
        }
    }
};

}  // namespace

RenderedJob renderPages(const std::vector<Command>& commands, const RenderOptions& options) {
    RenderedJob job;
    Renderer(job, options).runAll(commands);
    return job;
}

}  // namespace QivsStream
