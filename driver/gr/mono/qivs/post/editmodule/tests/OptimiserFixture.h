// An edit-module object for the image optimiser alone: its settings, the drawing data fed in
// pieces, and the records it wrote to a memory storage, split again by their lengths.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/edt_optimize.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_optimize_state.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/BareEditModule.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"

class OptimiserFixture : public ::testing::Test {
  public:
    using Bytes = std::vector<uint8_t>;

    // Colour output, no shrink, no tone table, no compression (mode 14).
    static OPTIMIZESETUP colourSetup() {
        OPTIMIZESETUP s{};
        s.shrink = 1;
        s.resolution = 600;
        s.color = 1;
        s.mode = 14;
        return s;
    }

    static void put32(Bytes& b, size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b[at + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    static uint32_t get32(const Bytes& b, size_t at) {
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
    }
    static void append(Bytes& to, const Bytes& more) {
        to.insert(to.end(), more.begin(), more.end());
    }

    struct Image {
        uint8_t format = 4;  // 24 bit
        uint8_t attr = 0;
        uint32_t width = 20, height = 10;
        int32_t x = 0, y = 0;
        uint32_t dstW = 0, dstH = 0;     // 0: the source size
        int32_t clip[4] = {0, 0, 0, 0};  // all 0: the destination rectangle
        Bytes index;                     // written after the head as it stands
    };

    // Row bytes of a depth code.
    static size_t rowBytes(uint8_t format, uint32_t w) {
        switch (format & 0x0F) {
            case 0:
                return (w + 31) / 32 * 4;
            case 1:
                return (4 * w + 31) / 32 * 4;
            case 2:
                return (w + 3) & ~3u;
            default:
                return (3 * w + 3) & ~3u;
        }
    }

    // A StretchBlt record; pixel(x, y) gives the bytes of a pixel (3 for 24 bit, else 1 byte
    // of the row per column x).
    static Bytes image(const Image& im,
                       const std::function<void(uint32_t, uint32_t, uint8_t*)>& pixel) {
        const size_t rb = rowBytes(im.format, im.width);
        Bytes b(56 + im.index.size() + rb * im.height, 0);
        b[0] = 0x20;
        b[2] = im.format;
        b[3] = im.attr;
        put32(b, 4, static_cast<uint32_t>(b.size()));
        const uint32_t w = im.dstW ? im.dstW : im.width, h = im.dstH ? im.dstH : im.height;
        const bool ownClip = im.clip[0] || im.clip[1] || im.clip[2] || im.clip[3];
        put32(b, 8, ownClip ? im.clip[0] : im.x);
        put32(b, 12, ownClip ? im.clip[1] : im.y);
        put32(b, 16, ownClip ? im.clip[2] : im.x + static_cast<int32_t>(w));
        put32(b, 20, ownClip ? im.clip[3] : im.y + static_cast<int32_t>(h));
        put32(b, 32, im.width);
        put32(b, 36, im.height);
        put32(b, 40, im.x);
        put32(b, 44, im.y);
        put32(b, 48, w);
        put32(b, 52, h);
        std::copy(im.index.begin(), im.index.end(), b.begin() + 56);
        const size_t bpp = (im.format & 0x0F) == 4 ? 3 : 1;
        for (uint32_t y = 0; y < im.height; ++y) {
            uint8_t* row = &b[56 + im.index.size() + y * rb];
            const uint32_t columns = (im.format & 0x0F) == 4 || (im.format & 0x0F) == 2
                                         ? im.width
                                         : static_cast<uint32_t>(rb);
            for (uint32_t x = 0; x < columns; ++x)
                pixel(x, y, row + x * bpp);
        }
        return b;
    }

    // A photo-like 24-bit image: more than 256 colours; the seed tells two images apart. Other
    // depths get one byte of the same a pixel.
    static Bytes photo(Image im, uint8_t seed) {
        const bool rgb = (im.format & 0x0F) == 4;
        return image(im, [seed, rgb](uint32_t x, uint32_t y, uint8_t* p) {
            p[0] = static_cast<uint8_t>(x * 11 + seed);
            if (rgb) {
                p[1] = static_cast<uint8_t>(y * 13 + x);
                p[2] = static_cast<uint8_t>(seed ^ (x * y));
            }
        });
    }

    static Bytes clipRect(int32_t l, int32_t t, int32_t r, int32_t b, uint8_t kind = 5) {
        Bytes c(24, 0);
        c[0] = 0x10;
        c[2] = kind;
        put32(c, 4, 24);
        put32(c, 8, l);
        put32(c, 12, t);
        put32(c, 16, r);
        put32(c, 20, b);
        return c;
    }
    static Bytes setRop(uint8_t rop) { return {0x31, rop, 0, 0}; }
    static Bytes pageEnd() { return {0x61, 0, 0, 0}; }

    void SetUp() override {
        out = VSTOR_CreateMemory(0, 0);
        ASSERT_NE(out, nullptr);
        init(colourSetup());
    }
    void TearDown() override { VSTOR_DeleteObj(out); }

    void init(const OPTIMIZESETUP& s) { ASSERT_TRUE(optimizeWriteInit(&bare.em, &s)); }

    // Feeds data in pieces of at most piece bytes; the first result other than 1.
    int feed(const Bytes& data, size_t piece = SIZE_MAX) {
        for (size_t at = 0; at < data.size(); at += piece) {
            const size_t n = std::min(piece, data.size() - at);
            const int r = optimizeWrite(&bare.em, out, data.data() + at, static_cast<DWORD>(n));
            if (r != 1)
                return r;
        }
        return 1;
    }

    Bytes output() {
        const DWORD size = VSTOR_GetDataSize(out);
        auto* view = static_cast<const uint8_t*>(VSTOR_MapView(out));
        Bytes b(view, view + size);
        VSTOR_UnmapView(out, const_cast<uint8_t*>(view));
        return b;
    }

    // The written records, split by the lengths of the ids these tests use.
    std::vector<Bytes> records() {
        const Bytes all = output();
        std::vector<Bytes> list;
        size_t at = 0;
        while (at < all.size()) {
            size_t n = 4;
            if (all[at] == 0x10 || all[at] == 0x20 || all[at] == 0x11)
                n = get32(all, at + 4);
            if (n == 0 || at + n > all.size()) {
                ADD_FAILURE() << "record cut at " << at;
                break;
            }
            list.emplace_back(all.begin() + at, all.begin() + at + n);
            at += n;
        }
        return list;
    }

    OPTIMIZESTATE* state() { return static_cast<OPTIMIZESTATE*>(bare.em.optimizeState); }

    BareEditModule bare{nullptr};
    VSTOR* out = nullptr;
};
