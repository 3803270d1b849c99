// A started job with an open page list: display-list bytes go through the real read loop and
// the job's dispatch block, and the page list's objects are read back by their length rules.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/font.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/PostInstance.h"

namespace reader {

using Bytes = std::vector<uint8_t>;

// Low byte first on any host: 0x12345678 is stored as 78 56 34 12. Display-list records use this
// order, unlike most numbers of the output stream.
inline void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline uint32_t get32(const uint8_t* p) {
    // Each byte is widened to unsigned before the shift; a plain uint8_t would become a signed
    // int, and 0x80 or more shifted by 24 would not fit it.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t geti32(const uint8_t* p) {
    return static_cast<int32_t>(get32(p));
}

// The second byte is the record's own length, 8, which objectLength reads back for this id. The
// third byte tells RGB, 1, from gray, 0.
inline Bytes rgbColor(uint8_t r, uint8_t g, uint8_t b) {
    return {0x30, 8, 0x01, 0, r, g, b, 0};
}
inline Bytes grayColor(uint8_t v) {
    return {0x30, 8, 0x00, 0, v, 0, 0, 0};
}
inline Bytes rop(uint8_t value) {
    return {0x31, value, 0, 0};
}
inline Bytes rect(uint8_t kind, int32_t l, int32_t t, int32_t r, int32_t b) {
    // Kinds 5 and 6 carry the rectangle once, 8 + 16 = 24 bytes. The others carry it twice, 8 + 16
    // + 16 = 40.
    const bool clip = kind == 5 || kind == 6;
    Bytes out = {0x10, 0, kind, 0};
    put32(out, clip ? 24 : 40);
    for (int32_t v : {l, t, r, b})
        put32(out, static_cast<uint32_t>(v));
    if (!clip)
        for (int32_t v : {l, t, r, b})
            put32(out, static_cast<uint32_t>(v));
    return out;
}
// A PolyLine (or PolyBezier of lines) of one subpath: points in 28.4.
inline Bytes polyLine(uint8_t kind, const std::vector<std::pair<int32_t, int32_t>>& points,
                      uint8_t id = 0x12) {
    // Needs at least one point: the first becomes the start, and the element count is the number
    // of points less one.
    Bytes out = {id, 0, kind, 0};
    // 40 bytes are the header, bounds, size count, element count and start point; each further
    // point adds a zero tag and two coordinates, 12 bytes. Three points give 64.
    put32(out, static_cast<uint32_t>(40 + 12 * (points.size() - 1)));
    // The bounds are fixed and not worked out from the points.
    for (int32_t v : {0, 0, 100, 100})
        put32(out, static_cast<uint32_t>(v));
    put32(out, 0);  // size count, recomputed by the reader
    put32(out, static_cast<uint32_t>(points.size() - 1));
    put32(out, static_cast<uint32_t>(points[0].first));
    put32(out, static_cast<uint32_t>(points[0].second));
    for (size_t i = 1; i < points.size(); ++i) {
        put32(out, 0);
        put32(out, static_cast<uint32_t>(points[i].first));
        put32(out, static_cast<uint32_t>(points[i].second));
    }
    return out;
}
struct Span {
    int32_t y, left, right;
    bool operator==(const Span& o) const { return y == o.y && left == o.left && right == o.right; }
};
inline Bytes scanline(uint8_t flags, int32_t l, int32_t t, int32_t r, int32_t b,
                      const std::vector<Span>& spans) {
    // Flag 0x10 chooses 32-bit span values, 12 bytes a span, over 16-bit ones, 6 bytes. Two narrow
    // spans make a record of 24 + 12 = 36 bytes. Narrow values are cut to their low 16 bits, so -1
    // is written as FF FF.
    const bool wide = flags & 0x10;
    Bytes out = {0x13, 0, flags, 0};
    put32(out, static_cast<uint32_t>(24 + spans.size() * (wide ? 12 : 6)));
    for (int32_t v : {l, t, r, b})
        put32(out, static_cast<uint32_t>(v));
    for (const Span& s : spans)
        for (int32_t v : {s.y, s.left, s.right})
            wide ? put32(out, static_cast<uint32_t>(v)) : put16(out, static_cast<uint16_t>(v));
    return out;
}
// A DefineFont record (em sizes em x em) and a PutChar record of it at (x, y).
inline Bytes defineFont(uint16_t flags, uint16_t em, const std::string& name, bool utf16 = false) {
    Bytes r = {0x50, 0, 128, 0x31};
    // The terminator is counted: "Arial" takes 6 bytes, or 12 in UTF-16, for a record of 30 or 36
    // bytes.
    const size_t nameBytes = utf16 ? 2 * (name.size() + 1) : name.size() + 1;
    put16(r, static_cast<uint16_t>(flags | (utf16 ? 0x0040 : 0)));
    put16(r, 400), put16(r, 0), put16(r, em), put16(r, em);
    // This length lands at offset 14, where objectLength looks for it.
    put16(r, static_cast<uint16_t>(24 + nameBytes));
    put32(r, 0);
    put16(r, static_cast<uint16_t>(-4)), put16(r, 0);
    for (char c : name) {
        r.push_back(static_cast<uint8_t>(c));
        // Widening with a zero high byte gives right UTF-16 for ASCII names.
        if (utf16)
            r.push_back(0);
    }
    r.push_back(0);
    if (utf16)
        r.push_back(0);
    return r;
}

inline Bytes putChar(uint16_t code, int32_t x, int32_t y) {
    // The box is always 10 by 10 from (x, y), and the position is repeated behind it: 8 + 24 + 4 =
    // 36 bytes.
    Bytes r = {0x51, 0, 0, 0};
    put32(r, 36);
    for (int32_t v : {x, y, x + 10, y + 10, x, y})
        put32(r, static_cast<uint32_t>(v));
    put16(r, code), put16(r, 0);
    return r;
}
// A DefineFontEx record of a font named in UTF-16.
inline Bytes defineFontEx(uint16_t flags, uint16_t escapement, uint16_t emX, uint16_t emY,
                          int16_t leading = 0, const std::u16string& name = u"Arial") {
    Bytes r = {0x56, 0, 0, 0};
    put16(r, flags), put16(r, 400), put16(r, escapement), put16(r, emX), put16(r, emY);
    put16(r, static_cast<uint16_t>(32 + 2 * (name.size() + 1)));
    put32(r, 0);
    put16(r, static_cast<uint16_t>(leading)), put16(r, 0);
    // The fields written so far end at 24; the rest up to 32 is filled with zeros so that the name
    // starts where the record length above assumes.
    r.resize(32, 0);
    for (char16_t c : name)
        put16(r, c);
    put16(r, 0);
    return r;
}

// A PutCharBitmap of the sub-id: glyph w x h at (x, y), with its bitmap when given.
inline Bytes putCharBitmap(uint8_t subId, uint8_t flags, uint16_t code, int32_t x, int32_t y,
                           int32_t w, int32_t h, const Bytes& bitmap = {}) {
    Bytes r = {0x53, subId, flags, 0};
    put32(r, static_cast<uint32_t>(64 + bitmap.size()));
    for (int32_t v : {x, y, x + w, y + h, x, y})
        put32(r, static_cast<uint32_t>(v));
    // Offset of the bitmap from the start of the record, directly behind the 64 fixed bytes, or 0
    // when there is none.
    put32(r, bitmap.empty() ? 0 : 64);
    for (int32_t v : {x, y, w, h})
        put32(r, static_cast<uint32_t>(v));
    put32(r, static_cast<uint32_t>(bitmap.size()));
    put32(r, 0);
    put16(r, code);
    r.push_back(0), r.push_back(0);
    r.insert(r.end(), bitmap.begin(), bitmap.end());
    return r;
}
inline const Bytes kPageEnd = {0x61, 0, 0, 0};

// Length of a page-list object by its id.
inline size_t objectLength(const uint8_t* p) {
    // The length is found in one of several places, depending on the id: a 32-bit field at 4, a
    // single byte, a 16-bit field, or a fixed size. An id not listed counts as four bytes.
    switch (p[0]) {
        case 0x10:
        case 0x11:
        case 0x12:
        case 0x13:
        case 0x20:
        case 0x51:
        case 0x53:
        case 0x54:
        case 0x57:
            return get32(p + 4);
        case 0x30:
            return p[1];
        case 0x33:
        case 0x36:
            return 8;
        case 0x40:
            // This field does not include the 8-byte header, unlike the other length fields here:
            // 100 stands for 108 bytes.
            return size_t(p[4] | p[5] << 8) + 8;
        case 0x50:
        case 0x56:
            return size_t(p[14] | p[15] << 8);
        case 0x70:
            return p[2];
        default:
            return 4;
    }
}

// The objects of a page list, each as its bytes.
inline std::vector<Bytes> pageObjects(const SDLBLOCK* head) {
    std::vector<Bytes> out;
    for (const SDLBLOCK* b = head; b; b = b->next) {
        // Objects start directly behind the block header and run up to free, the end of the used
        // part.
        for (const uint8_t* p = reinterpret_cast<const uint8_t*>(b + 1); p < b->free;) {
            const size_t n = objectLength(p);
            // A length of zero would keep the loop in place for ever, and one beyond free would
            // copy bytes outside the used part. The failure is recorded without ending the test,
            // and the objects found so far are returned.
            if (n == 0 || n > static_cast<size_t>(b->free - p)) {
                ADD_FAILURE() << "object of length " << n << " leaves its block";
                return out;
            }
            out.emplace_back(p, p + n);
            p += n;
        }
    }
    return out;
}

// The objects of one id, in order.
inline std::vector<Bytes> withId(const std::vector<Bytes>& all, uint8_t id) {
    std::vector<Bytes> out;
    for (const Bytes& o : all)
        if (o[0] == id)
            out.push_back(o);
    return out;
}

// The characters the character objects draw, in order (codes below 256).
inline std::string drawnText(const std::vector<Bytes>& all) {
    std::string out;
    for (const Bytes& o : withId(all, 0x57))
        out += static_cast<char>(o.at(60));
    return out;
}

}  // namespace reader

// Tests feed records with read or write and then compare what objects returns. SetUp builds the
// job, page list and character cache that the records need, and TearDown takes them down again.
class ReaderFixture : public PostInstance {
  protected:
    using Bytes = reader::Bytes;

    void SetUp() override {
        PostInstance::SetUp();
        enable();
        // The job has to be started before the dispatch block and the device state are taken from
        // ctx_. A failed ASSERT here leaves SetUp and keeps the test body from running.
        ASSERT_TRUE(startJob());
        dispatch_ = ctx_->dispatch;
        dev_ = ctx_->dev;
        ASSERT_EQ(drv_dl_sheet_start(dispatch_, ctx_), 1);
        dev_->src_width = 1000;
        dev_->src_height = 2000;
        ASSERT_EQ(CharAndFontCacheInit(ctx_, dev_), 1);
    }
    void TearDown() override {
        CharAndFontCacheEnd(ctx_, dev_);
        drv_idl_input_reset(ctx_);
        dl_page_free(dev_, ctx_->sdl_head);
        // The list has just been given to dl_page_free, so the pointers to it are cleared before
        // the base class tears down the rest. ctx_ and dev_ are used up to that point, which is
        // why the base call comes last.
        ctx_->sdl_head = ctx_->sdl_tail = nullptr;
        dev_->sdl = nullptr;
        dev_->idl_color = dev_->idl_rop = dev_->idl_brush = dev_->idl_font = nullptr;
        dev_->define_font = dev_->define_fontex = nullptr;
        PostInstance::TearDown();
    }

    // Offers the bytes from from up to, but not including, to as a fresh input buffer. Two calls
    // with adjoining ranges, such as 0 to 10 and 10 to the end, deliver a record in two pieces.
    // The buffer is borrowed, so data must outlive the call.
    int write(const Bytes& data, size_t from, size_t to) {
        ctx_->input.start = data.data() + from;
        ctx_->input.cursor = data.data() + from;
        ctx_->input.total = ctx_->input.left = to - from;
        return drv_page_read_records(ctx_);
    }
    int read(const Bytes& data) { return write(data, 0, data.size()); }

    // The objects of the page list, each as its bytes.
    std::vector<Bytes> objects() const { return reader::pageObjects(ctx_->sdl_head); }
    // Set directly in the dispatch block; objects already in the page list are not changed by it.
    void rotate(int32_t rotation) { dispatch_->rotation = rotation; }

    // Borrowed from ctx_ in SetUp and not freed through these pointers here.
    IDLDISPATCH* dispatch_ = nullptr;
    DEVSTATE* dev_ = nullptr;
};
