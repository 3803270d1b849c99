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
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsSpanBlock.h"

namespace QivsStream {

PagePicture::PagePicture(int64_t w, int64_t h)
    : width(w), height(h), bits(static_cast<size_t>((w + 7) / 8) * static_cast<size_t>(h)) {}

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

size_t PagePicture::markedIn(int64_t left, int64_t top, int64_t right, int64_t bottom) const {
    size_t n = 0;
    for (int64_t y = std::max<int64_t>(top, 0); y <= std::min(bottom, height - 1); ++y)
        for (int64_t x = std::max<int64_t>(left, 0); x <= std::min(right, width - 1); ++x)
            n += marked(x, y) ? 1 : 0;
    return n;
}

namespace {

struct FloatPoint {
    double x, y;
};
using Polygon = std::vector<FloatPoint>;

// 4 x 4 ordered dither: a level marks the pixel when it lies below the pixel's threshold.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

bool inkAt(int level, int64_t x, int64_t y) {
    return level * 16 < kBayer[y & 3][x & 3] * 256 + 128;
}

// A cached glyph: rows of rowBytes bytes, a set bit marked.
struct Glyph {
    int64_t width = 0, height = 0;
    size_t rowBytes = 0;
    std::vector<uint8_t> rows;
    bool marked(int64_t x, int64_t y) const {
        return rows[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x / 8)] &
               (0x80 >> (x % 8));
    }
};

// Thrown for a command the picture cannot follow.
struct RenderError {
    std::string what;
};

class Renderer {
  public:
    explicit Renderer(RenderedJob& job) : job_(job) {}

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
        int coordinateWidth = 2;
    };

    void warn(const std::string& what) {
        if (warned_.insert(what).second)
            job_.warnings.push_back(what);
    }
    PagePicture& page() {
        if (!page_)
            throw RenderError{"a drawing command outside a page"};
        return *page_;
    }

    // ---- marking ----

    bool inClip(int64_t x, int64_t y) const { return !clip_ || clip_->marked(x, y); }

    // The raster operation of the current colour (as pattern and source) over the page.
    void paint(int64_t x, int64_t y) {
        PagePicture& p = *page_;
        if (x < 0 || y < 0 || x >= p.width || y >= p.height || !inClip(x, y))
            return;
        const int white = inkAt(state_.level, x, y) ? 0 : 1;
        const int dest = p.marked(x, y) ? 0 : 1;
        const int index = white << 2 | white << 1 | dest;
        p.set(x, y, ((state_.rop >> index) & 1) == 0);
    }
    void paintRun(int64_t y, int64_t x1, int64_t x2) {
        const PagePicture& p = page();
        if (y < 0 || y >= p.height)
            return;
        for (int64_t x = std::max<int64_t>(x1, 0); x <= std::min(x2, p.width - 1); ++x)
            paint(x, y);
    }

    // A coverage of the page: the pixels a shape covers, painted or made the clip at once so
    // that overlapping parts of one shape mark a pixel once.
    std::unique_ptr<PagePicture> coverage() const {
        return std::make_unique<PagePicture>(page_->width, page_->height);
    }
    static void coverRun(PagePicture& c, int64_t y, int64_t x1, int64_t x2) {
        if (y < 0 || y >= c.height)
            return;
        for (int64_t x = std::max<int64_t>(x1, 0); x <= std::min(x2, c.width - 1); ++x)
            c.set(x, y, true);
    }
    void paintCoverage(const PagePicture& c) {
        for (int64_t y = 0; y < c.height; ++y) {
            const uint8_t* row = &c.bits[static_cast<size_t>(y) * c.rowBytes()];
            for (size_t b = 0; b < c.rowBytes(); ++b)
                if (row[b])
                    for (int bit = 0; bit < 8; ++bit)
                        if (row[b] & (0x80 >> bit))
                            paint(static_cast<int64_t>(b) * 8 + bit, y);
        }
    }
    void useCoverage(std::unique_ptr<PagePicture> c, bool asClip) {
        if (asClip)
            clip_ = std::move(c);
        else
            paintCoverage(*c);
    }

    // Pixel centres inside the polygons, by the even-odd or the winding rule (a centre on the
    // right or lower edge lies outside).
    static void coverPolygons(PagePicture& c, const std::vector<Polygon>& polygons, bool winding) {
        double top = 1e300, bottom = -1e300;
        for (const Polygon& poly : polygons)
            for (const FloatPoint& p : poly) {
                top = std::min(top, p.y);
                bottom = std::max(bottom, p.y);
            }
        if (top > bottom)
            return;
        const int64_t y0 = std::max<int64_t>(0, static_cast<int64_t>(std::floor(top)));
        const int64_t y1 = std::min<int64_t>(c.height - 1, static_cast<int64_t>(std::ceil(bottom)));
        std::vector<std::pair<double, int>> crossings;
        for (int64_t y = y0; y <= y1; ++y) {
            const double cy = static_cast<double>(y) + 0.5;
            crossings.clear();
            for (const Polygon& poly : polygons)
                for (size_t i = 0; i < poly.size(); ++i) {
                    const FloatPoint& a = poly[i];
                    const FloatPoint& b = poly[(i + 1) % poly.size()];
                    if ((a.y <= cy) == (b.y <= cy))
                        continue;
                    const double x = a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y);
                    crossings.push_back({x, b.y > a.y ? 1 : -1});
                }
            std::sort(crossings.begin(), crossings.end());
            int count = 0;
            for (size_t i = 0; i + 1 < crossings.size(); ++i) {
                count += winding ? crossings[i].second : 1;
                const bool inside = winding ? count != 0 : (count & 1) != 0;
                if (!inside)
                    continue;
                const int64_t x1 = static_cast<int64_t>(std::ceil(crossings[i].first - 0.5));
                const int64_t x2 =
                    static_cast<int64_t>(std::ceil(crossings[i + 1].first - 0.5)) - 1;
                coverRun(c, y, x1, x2);
            }
        }
    }

    // The outline of a polyline at the line width: a quadrilateral per segment and a disc at
    // every point, filled together by the winding rule. Hairlines are single-pixel lines.
    void coverStroke(PagePicture& c, const std::vector<Polygon>& lines, bool closed) {
        const double w = std::max(1.0, state_.lineWidth);
        if (w <= 1.0) {
            for (const Polygon& line : lines)
                for (size_t i = 0; i + 1 < line.size() + (closed ? 1 : 0); ++i)
                    coverHairline(c, line[i], line[(i + 1) % line.size()]);
            return;
        }
        std::vector<Polygon> parts;
        const double r = w / 2;
        for (const Polygon& line : lines) {
            const size_t segments = line.size() < 2 ? 0 : line.size() - 1 + (closed ? 1 : 0);
            for (size_t i = 0; i < segments; ++i) {
                const FloatPoint a = line[i], b = line[(i + 1) % line.size()];
                const double dx = b.x - a.x, dy = b.y - a.y;
                const double len = std::hypot(dx, dy);
                if (len == 0)
                    continue;
                const double nx = -dy / len * r, ny = dx / len * r;
                parts.push_back({{a.x + nx, a.y + ny},
                                 {b.x + nx, b.y + ny},
                                 {b.x - nx, b.y - ny},
                                 {a.x - nx, a.y - ny}});
            }
            for (const FloatPoint& p : line) {
                Polygon disc;
                for (int k = 0; k < 16; ++k) {
                    const double t = k * 3.14159265358979 / 8;
                    disc.push_back({p.x + r * std::cos(t), p.y + r * std::sin(t)});
                }
                parts.push_back(disc);
            }
        }
        for (Polygon& part : parts)  // one orientation, so that the parts unite
            if (signedArea(part) < 0)
                std::reverse(part.begin(), part.end());
        coverPolygons(c, parts, true);
    }
    static double signedArea(const Polygon& p) {
        double a = 0;
        for (size_t i = 0; i < p.size(); ++i) {
            const FloatPoint& u = p[i];
            const FloatPoint& v = p[(i + 1) % p.size()];
            a += u.x * v.y - v.x * u.y;
        }
        return a;
    }
    static void coverHairline(PagePicture& c, FloatPoint a, FloatPoint b) {
        int64_t x0 = static_cast<int64_t>(std::floor(a.x)),
                y0 = static_cast<int64_t>(std::floor(a.y));
        const int64_t x1 = static_cast<int64_t>(std::floor(b.x)),
                      y1 = static_cast<int64_t>(std::floor(b.y));
        const int64_t dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
        const int64_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int64_t err = dx + dy;
        for (int64_t steps = 0; steps <= dx - dy; ++steps) {
            coverRun(c, y0, x0, x0);
            if (x0 == x1 && y0 == y1)
                break;
            const int64_t e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }

    // ---- commands ----

    void command(const Command& c) {
        switch (c.opcode) {
            case Op::kJobStart:
                state_.coordinateWidth = 2;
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
                return;
            case Op::kClipReset:
                clip_.reset();
                return;
            case Op::kRect:
                return rect(c);
            case Op::kLinePath:
            case Op::kBezierPath:
                return path(c);
            case Op::kSpans:
                return spans(c);
            case Op::kDefineObject:
                objects_[c.args.at(0)] = c.nested.at(0);
                return;
            case Op::kDrawObject:
                return drawObject(c);
            case Op::kFlushObjects:
                objects_.clear();
                return;
            case Op::kDefineFont:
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
        if (page_)
            throw RenderError{"a page starts inside a page"};
        const int64_t w = c.args.at(0), h = c.args.at(1), bandHeight = c.args.at(5);
        if (w <= 0 || h <= 0 || w > kLargestPageSide || h > kLargestPageSide)
            throw RenderError{"a page of " + std::to_string(w) + " x " + std::to_string(h) +
                              " pixels"};
        if (bandHeight <= 0)
            throw RenderError{"a band height of " + std::to_string(bandHeight)};
        page_ = std::make_unique<PagePicture>(w, h);
        bands_ = (h + bandHeight - 1) / bandHeight;
        nextBand_ = 0;
        inBand_ = false;
        clip_.reset();
        objects_.clear();
        lastX_ = lastY_ = 0;
    }
    void pageEnd() {
        if (!page_)
            throw RenderError{"a page end outside a page"};
        if (inBand_)
            throw RenderError{"a page ends inside band " + std::to_string(nextBand_ - 1)};
        job_.pages.push_back(std::move(*page_));
        page_.reset();
    }
    // Bands come in order, each closed before the next.
    void band(const Command& c) {
        page();
        const int64_t n = c.args.at(0);
        if (c.opcode == Op::kBandStart) {
            if (inBand_ || n != nextBand_ || n >= bands_)
                throw RenderError{"band " + std::to_string(n) + " starts out of order"};
            inBand_ = true;
            ++nextBand_;
        } else {
            if (!inBand_ || n != nextBand_ - 1)
                throw RenderError{"band " + std::to_string(n) + " ends out of order"};
            inBand_ = false;
        }
    }

    void color(const Command& c) {
        const int flags = static_cast<int>(c.args.at(0));
        size_t at = (flags & 0x04) ? 2 : 1;
        auto value = [&](size_t i) { return static_cast<int>(c.args.at(at + i)); };
        switch (flags & 0x03) {
            case 0:
                state_.level = value(0);
                break;
            case 1:
                state_.level = (306 * value(0) + 601 * value(1) + 117 * value(2)) / 1024;
                break;
            case 2:  // cyan, magenta, yellow, black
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
        const int64_t l = std::min(c.args[1], c.args[3]), r = std::max(c.args[1], c.args[3]);
        const int64_t t = std::min(c.args[2], c.args[4]), b = std::max(c.args[2], c.args[4]);
        auto cover = coverage();
        if (kind == 0) {
            const Polygon box{
                {l + 0.5, t + 0.5}, {r + 0.5, t + 0.5}, {r + 0.5, b + 0.5}, {l + 0.5, b + 0.5}};
            coverStroke(*cover, {box}, true);
        } else {
            for (int64_t y = t; y <= b; ++y)
                coverRun(*cover, y, l, r);
        }
        useCoverage(std::move(cover), isClip(kind));
    }

    // The subpaths as polygons in pixels; curves flattened into 16 pieces.
    static std::vector<Polygon> polygonsOf(const Command& c) {
        const bool bezier = c.opcode == Op::kBezierPath;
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
                const FloatPoint p0 = poly.back(), p1 = at(e.points[0]), p2 = at(e.points[1]),
                                 p3 = at(e.points[2]);
                for (int k = 1; k <= 16; ++k) {
                    const double t = k / 16.0, u = 1 - t;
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
        const std::vector<Polygon> polygons = polygonsOf(c);
        auto cover = coverage();
        if (kind != 0)
            coverPolygons(*cover, polygons, kind == 2 || kind == 4 || kind == 6);
        if (kind == 0 || kind == 3 || kind == 4) {
            // A stroke runs through the centres of the pixels its points name.
            std::vector<Polygon> lines = polygons;
            for (Polygon& p : lines)
                for (FloatPoint& q : p)
                    q = {q.x + 0.5, q.y + 0.5};
            coverStroke(*cover, lines, c.terminated);
        }
        useCoverage(std::move(cover), isClip(kind));
    }

    std::vector<BlockSpan> spansOf(const std::vector<uint8_t>& data, bool encoded) const {
        if (encoded) {
            DecodedSpanBlock block = decodeSpanBlock(data, state_.coordinateWidth);
            if (!block.ok())
                throw RenderError{"span block: " + block.error};
            return block.spans;
        }
        const size_t w = state_.coordinateWidth == 4 ? 4 : 2;
        if (data.size() != 3 * w)
            throw RenderError{"a single span of " + std::to_string(data.size()) + " bytes"};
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
        auto cover = coverage();
        if (mode == kSpanBlock) {
            for (const std::vector<uint8_t>& part : c.parts)
                for (const BlockSpan& s : spansOf(part, true))
                    coverRun(*cover, s.y, s.x1, s.x2);
            return useCoverage(std::move(cover), true);
        }
        for (const BlockSpan& s : spansOf(c.data, (mode & 0x04) != 0))
            coverRun(*cover, s.y, s.x1, s.x2);
        useCoverage(std::move(cover), (mode & 0x03) == 1);
    }

    void drawObject(const Command& c) {
        const auto found = objects_.find(c.args.at(0));
        if (found == objects_.end())
            throw RenderError{"object " + std::to_string(c.args[0]) + " is drawn undefined"};
        command(found->second);
    }

    // ---- text ----

    void fontControl(const Command& c) {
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
            for (size_t i = 2; i < c.args.size(); ++i)
                glyphs_.erase({font, c.args[i]});
            return;
        }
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
            g.rowBytes = static_cast<size_t>((width + 7) / 8);
            std::string error;
            if (!decodeMmr(data, width, height, g.rows, &error))
                throw RenderError{"MMR glyph: " + error};
            return g;
        }
        g.rowBytes = static_cast<size_t>((width + 31) / 32 * 4);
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
            x = lastX_ - x;
            y = lastY_ - y;
        }
        lastX_ = x;
        lastY_ = y;
        if (flags & 0x01)
            return warn("characters of printer-resident fonts are not drawn");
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
        for (int64_t row = 0; row < g.height; ++row)
            for (int64_t col = 0; col < g.width; ++col)
                if (g.marked(col, row))
                    paint(x + col, y + row);
    }

    // ---- images ----

    // Sets a pixel to the level's mark, as an opaque image does, inside the clip.
    void markLevel(int64_t x, int64_t y, int level) {
        PagePicture& p = *page_;
        if (x < 0 || y < 0 || x >= p.width || y >= p.height || !inClip(x, y))
            return;
        p.set(x, y, inkAt(level, x, y));
    }
    static unsigned sample(const uint8_t* rows, size_t rowBytes, int64_t x, int64_t y, int bits) {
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
        const int bits = 1 << (flags & 0x03);
        const size_t planes = (flags & 0x04) ? 4 : 1;
        // Rows of whole bytes, or on the device's 32-bit grid.
        const size_t tight = static_cast<size_t>((w * bits + 7) / 8);
        const size_t grid = static_cast<size_t>((w * bits + 31) / 32 * 4);
        size_t rowBytes = tight;
        ImageData data = decodeImageData(c, tight);
        if (!data.ok() && grid != tight) {
            rowBytes = grid;
            data = decodeImageData(c, grid);
        }
        if (!data.ok())
            throw RenderError{"bit-block image: " + data.error};
        const size_t planeBytes = rowBytes * static_cast<size_t>(h);
        const unsigned full = (1u << bits) - 1;
        for (int64_t y = 0; y < h; ++y)
            for (int64_t x = 0; x < w; ++x) {
                unsigned ink = 0;
                for (size_t k = 0; k < planes; ++k)
                    ink = std::max(ink, sample(&data.bytes[k * planeBytes], rowBytes, x, y, bits));
                markLevel(x0 + x, y0 + y, static_cast<int>(255 - ink * 255 / full));
            }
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
            const size_t entry = c.palette.size() / (size_t{1} << bits);
            if (entry == 3 && (v + 1) * 3 <= c.palette.size())
                return luminance(c.palette[v * 3], c.palette[v * 3 + 1], c.palette[v * 3 + 2]);
            if (v < c.palette.size())
                return c.palette[v];
        }
        return static_cast<int>(v * 255 / ((1u << bits) - 1));
    }
    // Source pixels scaled to the destination box, nearest first; a negative extent mirrors.
    void stretchedImage(const Command& c) {
        page();
        const int64_t flags = c.args.at(0);
        const int64_t sw = c.args.at(2), sh = c.args.at(3);
        const int64_t dx = c.args.at(4), dy = c.args.at(5), dw = c.args.at(6), dh = c.args.at(7);
        if (sw <= 0 || sh <= 0 || dw == 0 || dh == 0 || std::llabs(dw) > kLargestPageSide ||
            std::llabs(dh) > kLargestPageSide)
            throw RenderError{"a stretched image of " + std::to_string(sw) + " x " +
                              std::to_string(sh) + " into " + std::to_string(dw) + " x " +
                              std::to_string(dh)};
        if (((flags >> 5) & 0x03) == 3)
            return warn("block-coded images are not drawn");
        const int bits = (flags & 0x07) == 7   ? 24
                         : (flags & 0x03) == 0 ? 1
                         : (flags & 0x03) == 1 ? 4
                                               : 8;
        const ImageData data = decodeImageData(c);
        if (!data.ok())
            throw RenderError{"stretched image: " + data.error};
        const size_t rowBytes = static_cast<size_t>((sw * bits + 7) / 8);
        for (int64_t j = 0; j < std::llabs(dh); ++j)
            for (int64_t i = 0; i < std::llabs(dw); ++i) {
                const int64_t sx = i * sw / std::llabs(dw), sy = j * sh / std::llabs(dh);
                markLevel(dw > 0 ? dx + i : dx - i, dh > 0 ? dy + j : dy - j,
                          sourceLevel(c, data.bytes, rowBytes, bits, sx, sy));
            }
    }

    // ---- forms ----

    // The form's page is drawn onto this page with the form's own state.
    void paintForm(const Command& c) {
        PagePicture& target = page();
        const auto found = forms_.find(c.args.at(0));
        if (found == forms_.end())
            throw RenderError{"form " + std::to_string(c.args[0]) + " is painted undefined"};
        RenderedJob inner;
        Renderer form(inner);
        form.runAll(found->second);
        if (!inner.ok())
            throw RenderError{"in the form: " + inner.error};
        for (const std::string& w : inner.warnings)
            warn(w);
        for (const PagePicture& p : inner.pages)
            for (int64_t y = 0; y < std::min(p.height, target.height); ++y)
                for (int64_t x = 0; x < std::min(p.width, target.width); ++x)
                    if (p.marked(x, y) && inClip(x, y))
                        target.set(x, y, true);
    }

    RenderedJob& job_;
    State state_;
    std::unique_ptr<PagePicture> page_;
    std::unique_ptr<PagePicture> clip_;  // none: the whole page
    int64_t bands_ = 0, nextBand_ = 0;
    bool inBand_ = false;
    std::map<int64_t, Command> objects_;
    std::map<std::pair<int64_t, int64_t>, Glyph> glyphs_;  // by font and id
    int64_t font_ = -1;
    int64_t lastX_ = 0, lastY_ = 0;
    std::map<int64_t, std::vector<Command>> forms_;
    std::set<std::string> warned_;

  public:
    // Runs with the errors turned into the job's error.
    void runAll(const std::vector<Command>& commands) {
        try {
            run(commands);
        } catch (const RenderError& e) {
            job_.error = e.what;
        } catch (const std::out_of_range&) {
            job_.error = "a command lacks its numbers";
        }
    }
};

}  // namespace

RenderedJob renderPages(const std::vector<Command>& commands) {
    RenderedJob job;
    Renderer(job).runAll(commands);
    return job;
}

}  // namespace QivsStream
