#include "driver/gr/mono/qivs/pre/records/GlyphCoder.h"

#include <cstring>
#include <new>

namespace {

constexpr uint8_t kRunBit = 0x80;
constexpr size_t kSkipInline = 15;  // a skip of 15 or more carries extension bytes
constexpr size_t kLengthInline = 7;
constexpr size_t kExtensionFull = 255;

// Writes into a bounded output; once a byte does not fit, the whole coding is off.
class CodedOutput {
  public:
    CodedOutput(uint8_t* out, size_t capacity) : out_(out), capacity_(capacity) {}

    void put(uint8_t byte) {
        if (used_ < capacity_)
            out_[used_] = byte;
        ++used_;
    }
    // 255 for every full 255 of value, then the rest (below 255).
    void putExtension(size_t value) {
        for (; value >= kExtensionFull; value -= kExtensionFull)
            put(static_cast<uint8_t>(kExtensionFull));
        put(static_cast<uint8_t>(value));
    }
    bool fits() const { return used_ <= capacity_; }
    size_t used() const { return used_; }

  private:
    uint8_t* out_;
    size_t capacity_;
    size_t used_ = 0;
};

void putCommand(CodedOutput& out, bool run, size_t skip, size_t lengthCode) {
    const size_t skipField = skip < kSkipInline ? skip : kSkipInline;
    const size_t lengthField = lengthCode < kLengthInline ? lengthCode : kLengthInline;
    out.put(static_cast<uint8_t>((run ? kRunBit : 0) | skipField << 3 | lengthField));
    if (skipField == kSkipInline)
        out.putExtension(skip - kSkipInline);
    if (lengthField == kLengthInline)
        out.putExtension(lengthCode - kLengthInline);
}

bool equalRun(const uint8_t* b, size_t n, size_t at, size_t count) {
    if (at + count > n)
        return false;
    for (size_t i = 1; i < count; ++i)
        if (b[at + i] != b[at])
            return false;
    return true;
}

// Where a literal starting at start ends: before a zero byte, before four equal bytes, or
// before three equal bytes that a zero byte follows (a run then costs no more).
size_t literalEnd(const uint8_t* b, size_t n, size_t end, size_t start) {
    size_t i = start + 1;
    for (; i < end; ++i) {
        if (b[i] == 0 || equalRun(b, n, i, 4))
            break;
        if (equalRun(b, n, i, 3) && i + 3 < n && b[i + 3] == 0)
            break;
    }
    return i;
}

}  // namespace

size_t GlyphCoder::code(const uint8_t* rows, size_t n, uint8_t* out) {
    size_t end = n;
    while (end > 0 && rows[end - 1] == 0)
        --end;
    CodedOutput coded(out, capacity(n));
    size_t at = 0;
    while (at < end && coded.fits()) {
        size_t skip = 0;
        while (rows[at + skip] == 0)
            ++skip;
        at += skip;
        if (equalRun(rows, end, at, 3)) {
            size_t length = 3;
            while (at + length < end && rows[at + length] == rows[at])
                ++length;
            putCommand(coded, true, skip, length - 2);
            coded.put(rows[at]);
            at += length;
            continue;
        }
        const size_t stop = literalEnd(rows, n, end, at);
        putCommand(coded, false, skip, stop - at - 1);
        for (; at < stop; ++at)
            coded.put(rows[at]);
    }
    return coded.fits() ? coded.used() : 0;
}

size_t GlyphCodings::code(const uint8_t* rows, size_t n, uint8_t* out) {
    auto found = codings_.find(rows);
    if (found != codings_.end()) {
        const Coding& c = found->second;
        if (c.rows.size() == n && std::memcmp(c.rows.data(), rows, n) == 0) {
            if (!c.coded.empty())
                std::memcpy(out, c.coded.data(), c.coded.size());
            return c.length;
        }
        keptBytes_ -= c.rows.size() + c.coded.size();
        codings_.erase(found);
    }
    const size_t length = GlyphCoder::code(rows, n, out);
    if (2 * n > kKeptBytes)
        return length;
    if (keptBytes_ + 2 * n > kKeptBytes) {
        codings_.clear();
        keptBytes_ = 0;
    }
    // Keeping the coding is a saving, not a need: without memory for it the page goes on.
    try {
        Coding& c = codings_[rows];
        c.rows.assign(rows, rows + n);
        if (length)
            c.coded.assign(out, out + length);
        c.length = length;
        keptBytes_ += c.rows.size() + c.coded.size();
    } catch (const std::bad_alloc&) {
        codings_.clear();
        keptBytes_ = 0;
    }
    return length;
}
