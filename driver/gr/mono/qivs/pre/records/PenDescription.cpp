// Pen widths, ends, joins and the 32-bit dash pattern. A style array becomes a pattern of 32
// bits: the entries are brought to device pixels, squeezed into 32 bits when longer, and
// repeated to fill 32 when shorter.
#include "driver/gr/mono/qivs/pre/records/PenDescription.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

constexpr uint32_t kPatternBits = 32;

struct DashInput {
    bool geometric;
    uint32_t unit;
    PenScale scale;
};

int32_t rounded(FLOATL v) {
    return static_cast<int32_t>(v + 0.5f);
}

uint16_t geometricWidth(const LINEATTRS& la, const PenScale& s, bool& ok) {
    int64_t w = std::max<int64_t>(rounded(la.elWidth.e), 1);
    if (s.kind == PenScale::Unusable) {
        ok = false;
        return 1;
    }
    if (s.kind == PenScale::Scale)
        w = std::max<int64_t>((w * s.value + 128) >> 8, 1);
    return static_cast<uint16_t>(std::min<int64_t>(w, 0xFFFF));
}

uint8_t joinOf(ULONG join) {
    return join == JOIN_BEVEL ? 1 : join == JOIN_MITER ? 2 : 0;
}

uint8_t capOf(ULONG cap) {
    return cap == ENDCAP_SQUARE ? 2 : cap == ENDCAP_BUTT ? 1 : 0;
}

uint32_t miterLimitOf(FLOATL limit) {
    const double m = std::min(std::max(static_cast<double>(limit), 1.0), 32767.0);
    return static_cast<uint32_t>(m * 256);
}

// A style entry in device pixels: whole style steps times the unit, scaled for a geometric
// pen.
int64_t entryPixels(const FLOAT_LONG& e, const DashInput& in) {
    int64_t v = in.geometric ? static_cast<int64_t>(e.e) : e.l;
    v = std::max<int64_t>(v, 0) * in.unit;
    if (in.geometric && in.scale.kind == PenScale::Scale)
        v = (v * in.scale.value) >> 8;
    return v;
}

// An entry of 0 takes its neighbour's length: the next one, or for the last the one before.
void fillZeroEntries(std::vector<int64_t>& e) {
    for (size_t i = 0; i < e.size(); ++i) {
        if (e[i] == 0)
            e[i] = i + 1 < e.size() ? e[i + 1] : e[i - 1];
    }
}

// Squeezes entries longer than 32 in total into 32 bits; false when they do not fit.
bool squeeze(std::vector<int64_t>& e, int64_t total, bool geometric, uint32_t& unit) {
    const int64_t u = total / kPatternBits;
    if (u > 255 && geometric)
        return false;
    unit = static_cast<uint32_t>(std::min<int64_t>(u, 255));
    int64_t sum = 0;
    for (auto& v : e) {
        v = std::max<int64_t>(static_cast<uint8_t>(v * kPatternBits / total), 1);
        sum += v;
    }
    if (sum > kPatternBits)
        return false;
    for (size_t i = 0; i < e.size() && sum < kPatternBits; ++i, ++sum)
        ++e[i];
    e.back() = kPatternBits - (std::accumulate(e.begin(), e.end(), int64_t{0}) - e.back());
    return true;
}

// Repeats entries shorter than 32 in total; r is what is left to spread.
void repeat(std::vector<int64_t>& e, int64_t total, int64_t& r) {
    const int64_t k = kPatternBits / total;
    r = kPatternBits % total;
    if (k <= 1)
        return;
    std::vector<int64_t> once = e;
    for (int64_t i = 1; i < k; ++i)
        e.insert(e.end(), once.begin(), once.end());
    const auto n = static_cast<int64_t>(e.size());
    for (int64_t i = 0; i < n; ++i)
        e[i] += r / n + (i < r % n ? 1 : 0);
    r = 0;
}

// Drawn and gap entries alternate from the most significant bit, drawn first.
uint32_t patternBits(const std::vector<int64_t>& e, int64_t r) {
    uint32_t pattern = 0;
    uint32_t bit = 0;
    bool drawn = true;
    auto put = [&](bool on) {
        if (bit < kPatternBits) {
            if (on)
                pattern |= 0x80000000u >> bit;
            ++bit;
        }
    };
    for (int64_t v : e) {
        int64_t bits = v + (r > 0 ? 1 : 0);
        if (r > 0)
            --r;
        for (int64_t i = 0; i < bits; ++i)
            put(drawn);
        drawn = !drawn;
    }
    const bool last = !drawn;
    while (bit < kPatternBits)
        put(last);
    return pattern;
}

void setSolid(PenDescription& pen) {
    pen.pattern = 0xFFFFFFFF;
    pen.styleUnit = 1;
    pen.stylePhase = 0;
}

// The dash pattern of a style array; false fails the pen.
bool makeDash(const LINEATTRS& la, const DashInput& in, PenDescription& pen) {
    std::vector<FLOAT_LONG> style(la.pstyle, la.pstyle + la.cstyle);
    int64_t start = 0;
    if (la.fl & LA_STARTGAP) {
        start = in.geometric ? entryPixels(style.front(), in)
                             : static_cast<uint8_t>(style.front().l) * int64_t{in.unit};
        style.erase(style.begin());
        if (style.size() < 2)
            return true;
    }
    std::vector<int64_t> e;
    for (const auto& s : style)
        e.push_back(entryPixels(s, in));
    int64_t total = std::accumulate(e.begin(), e.end(), int64_t{0});
    if (total == 0)
        return true;
    const auto phase = static_cast<uint8_t>(start * kPatternBits / total % kPatternBits);
    fillZeroEntries(e);
    total = std::accumulate(e.begin(), e.end(), int64_t{0});
    uint32_t unit = 1;
    if (total > kPatternBits) {
        if (!squeeze(e, total, in.geometric, unit))
            return !in.geometric;
        total = kPatternBits;
    }
    int64_t r = 0;
    repeat(e, total, r);
    pen.pattern = patternBits(e, r);
    pen.styleUnit = static_cast<uint8_t>(unit);
    pen.stylePhase = phase;
    return true;
}

}  // namespace

PenScale penScaleOf(XFORMOBJ* transform) {
    // The kind first, without the matrix: a page's lines nearly all come with an identity.
    const ULONG kind = transform ? XFORMOBJ_iGetXform(transform, nullptr) : GX_IDENTITY;
    if (kind == GX_IDENTITY || kind == GX_OFFSET)
        return {PenScale::None, 0};
    if (kind == DDI_ERROR)
        return {PenScale::Unusable, 0};
    XFORML x{};
    XFORMOBJ_iGetXform(transform, &x);
    if (kind == GX_SCALE && static_cast<int64_t>(x.eM11 * 8) != static_cast<int64_t>(x.eM22 * 8))
        return {PenScale::Unusable, 0};
    const int64_t m11 = std::llabs(std::llround(x.eM11 * 256.0));
    const int64_t m22 = std::llabs(std::llround(x.eM22 * 256.0));
    return {PenScale::Scale, static_cast<uint32_t>((m11 + m22) / 2)};
}

namespace {

PenResult penOf(const LINEATTRS& la, ULONG colour, const PenScale& scale, ULONG resolution,
                PenDescription& pen) {
    const bool geometric = (la.fl & LA_GEOMETRIC) != 0;
    const bool styled = (la.fl & LA_STYLED) != 0;
    bool ok = true;
    pen.colour = colour;
    pen.width = geometric ? geometricWidth(la, scale, ok) : 1;
    if (!ok)
        return {false, geometric};
    pen.join = geometric ? joinOf(la.iJoin) : 0;
    pen.cap = geometric ? capOf(la.iEndCap) : 0;
    pen.miterLimit = (geometric || styled) ? miterLimitOf(la.eMiterLimit) : 2560;
    setSolid(pen);
    if (!(styled || geometric) || la.cstyle < 2 || !la.pstyle)
        return {true, geometric};
    if (styled && pen.width > 1)
        return {false, geometric};
    const DashInput in{geometric, geometric ? 1 : resolution / 50, scale};
    if (!makeDash(la, in, pen)) {
        setSolid(pen);
        return {false, geometric};
    }
    return {true, geometric};
}

PenScale scaleFor(const LINEATTRS& la, XFORMOBJ* transform) {
    return (la.fl & LA_GEOMETRIC) ? penScaleOf(transform) : PenScale{PenScale::None, 0};
}

}  // namespace

PenResult makePen(const LINEATTRS& la, ULONG colour, XFORMOBJ* transform, ULONG resolution,
                  PenDescription& pen) {
    return penOf(la, colour, scaleFor(la, transform), resolution, pen);
}

bool PenMaker::sameInputs(const LINEATTRS& la, const PenScale& scale, ULONG resolution) const {
    if (!kept_ || std::memcmp(head_, &la, kHeadBytes) != 0 || scale.kind != scale_.kind ||
        scale.value != scale_.value || resolution != resolution_ ||
        (la.pstyle != nullptr) != hasStyles_)
        return false;
    // Entries are compared by their bits, float or not.
    return !la.pstyle || std::memcmp(styles_, la.pstyle, la.cstyle * sizeof(FLOAT_LONG)) == 0;
}

void PenMaker::keepInputs(const LINEATTRS& la, const PenScale& scale, ULONG resolution) {
    // Attributes with more style entries than are kept are made each time.
    kept_ = !la.pstyle || la.cstyle <= kKeptStyles;
    if (!kept_)
        return;
    std::memcpy(head_, &la, kHeadBytes);
    hasStyles_ = la.pstyle != nullptr;
    if (hasStyles_)
        std::memcpy(styles_, la.pstyle, la.cstyle * sizeof(FLOAT_LONG));
    scale_ = scale;
    resolution_ = resolution;
}

PenResult PenMaker::make(const LINEATTRS& la, ULONG colour, XFORMOBJ* transform, ULONG resolution,
                         PenDescription& pen) {
    const PenScale scale = scaleFor(la, transform);
    if (!sameInputs(la, scale, resolution)) {
        pen_ = PenDescription{};
        result_ = penOf(la, colour, scale, resolution, pen_);
        keepInputs(la, scale, resolution);
    }
    pen = pen_;
    pen.colour = colour;
    return result_;
}
