// A post-processor instance with a page list to band: records are appended as their bytes,
// and the band output is read back band by band with the reference decoder.
#pragma once

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/font.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/banding.h"
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_imagev2.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/ge.h"
#include "driver/gr/mono/qivs/post/postprocessor/mm.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/CommandFixture.h"

namespace BandingTesting {

using CommandTesting::Bytes;
using CommandTesting::hexOf;
using QivsStream::Command;
namespace Op = QivsStream::Op;

// Little-endian record bytes, as the page list holds them.
class Record {
  public:
    Record& u8(uint8_t v) {
        b_.push_back(v);
        return *this;
    }
    Record& u16(uint16_t v) { return put(&v, 2); }
    Record& u32(uint32_t v) { return put(&v, 4); }
    Record& i32(int32_t v) { return put(&v, 4); }
    Record& box(int32_t l, int32_t t, int32_t r, int32_t b) { return i32(l).i32(t).i32(r).i32(b); }
    // The state records hold no length.
    Bytes bytes() const { return b_; }
    // Writes the record's length at byte 4.
    Bytes done() {
        const uint32_t n = static_cast<uint32_t>(b_.size());
        std::memcpy(&b_[4], &n, 4);
        return b_;
    }

  private:
    Record& put(const void* p, size_t n) {
        const auto* c = static_cast<const uint8_t*>(p);
        b_.insert(b_.end(), c, c + n);
        return *this;
    }
    Bytes b_;
};

// A Rect: the clip kinds carry only their bounds.
inline Bytes rectRecord(uint8_t flags, int32_t l, int32_t t, int32_t r, int32_t b,
                        uint8_t flags2 = 0) {
    Record rec;
    rec.u8(SDL_RECT).u8(0).u8(flags).u8(flags2).u32(0).box(l, t, r, b);
    if (!sdl_is_clip_kind(flags & SDL_PAINT_KIND_MASK))
        rec.box(l, t, r, b);
    return rec.done();
}

// A PolyLine of one open subpath from (l, t) to (r, b), points in 28.4.
inline Bytes polylineRecord(uint8_t flags, int32_t l, int32_t t, int32_t r, int32_t b,
                            uint8_t flags2 = 0) {
    Record rec;
    rec.u8(SDL_POLYLINE).u8(0).u8(flags).u8(flags2).u32(0).box(l, t, r, b).u32(5);
    rec.u32(1).i32(l * 16).i32(t * 16).u32(0).i32(r * 16).i32(b * 16);
    return rec.done();
}

inline Bytes scanlineRecord(uint8_t flags, std::initializer_list<GESPAN> spans) {
    int32_t top = 0, bottom = 0, left = 0, right = 0;
    if (spans.size()) {
        top = spans.begin()->y;
        bottom = (spans.end() - 1)->y + 1;
        left = spans.begin()->x1;
        right = spans.begin()->x2 + 1;
    }
    Record rec;
    rec.u8(SDL_SCANLINE).u8(0).u8(flags).u8(0).u32(0).box(left, top, right, bottom);
    rec.u32(0).u32(0);
    for (const GESPAN& s : spans)
        rec.i32(s.y).i32(s.x1).i32(s.x2);
    return rec.done();
}

inline Bytes state(uint8_t id, uint8_t value) {
    return Bytes{id, value, 0, 0};
}
inline Bytes lineStyle(uint16_t width, uint32_t pattern = 0xFFFFFFFF, uint8_t unit = 0) {
    return Record().u8(SDL_SETLINESTYLE).u8(unit).u16(width).u32(pattern).bytes();
}
inline Bytes setColor(uint8_t flags, uint8_t r, uint8_t g, uint8_t b) {
    return Bytes{SDL_SETCOLOR, 8, flags, 0, r, g, b, 0};
}

class BandingTest : public CommandTesting::CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        block_ = dl_page_init(dev.get());
        ASSERT_NE(block_, nullptr);
        dev->sdl = block_;
        dev->page_width = 1000;
        dev->page_height = 500;
        dev->band_height = 100;
        dev->band_count = 5;
        dev->object_memory_budget = 614400;
        // The path engine over the page, clipped to it, as the page code leaves it.
        pool_ = mmInit(heap_, MMPOOL_ENGINE_CHUNK);
        ASSERT_NE(pool_, nullptr);
        dev->pool = pool_;
        dev->ge = ge_create(mmAlloc, mmFree, pool_);
        ASSERT_NE(dev->ge, nullptr);
        ASSERT_EQ(ge_setdevice(dev->ge, 0, 0, dev->page_width, dev->page_height, 0), 1);
        ASSERT_EQ(ge_initclip(dev->ge), 1);
        for (GSTATE* g : {&dev->pending, &dev->sent}) {
            *g = GSTATE{};
            g->bk_mode = 2;
            g->rop = 0xCC;
            g->miter_limit = 256;
            const BYTE color[8] = {0x30, 8, 9, 0, 0, 0, 0, 0};
            std::memcpy(g->color, color, sizeof color);
        }
    }
    void TearDown() override {
        CharAndFontCacheEnd(&ctx, dev.get());
        release_band_infos(dev.get());
        image_release_row_table(dev.get());
        dl_page_free(dev.get(), block_);
        if (dev->ge)
            ge_delete(dev->ge);
        mmDestroy(pool_);
        HeapFree(heap_, 0, pool_);
        CommandTest::TearDown();
    }

    // A glyph of font 1 in the page's character-bitmap table, used refs times; the caches are
    // made for the page on the first call.
    CACHEDBITMAPOBJ* cacheGlyph(WORD code, DWORD refs, BYTE* bitmap, WORD w, WORD h) {
        CHAROBJ& c = dev->charobj;
        if (!c.bitmap_table.first_block) {
            c.info.process_mode = 3;
            dev->char_budget = 512000;
            EXPECT_EQ(CharAndFontCacheInit(&ctx, dev.get()), 1);
            auto* font = reinterpret_cast<FONTIDKEY*>(cacheGet(&c.fontex_ids, 1));
            font->font_id = 1;
        }
        auto* font = reinterpret_cast<FONTIDKEY*>(c.fontex_ids.first_in_use);
        auto* e = reinterpret_cast<CACHEDBITMAPOBJ*>(cacheGet(&c.bitmap_table, (code + 1) & 0x3FF));
        e->key = 0x10000u + code;
        e->font = font;
        e->ref_count = refs;
        e->kind = 1;
        e->bitmap = bitmap;
        e->bitmap_width = w;
        e->bitmap_height = h;
        e->bitmap_size = DWORD((w + 7) / 8) * h;
        return e;
    }

    void add(const Bytes& record) {
        std::memcpy(block_->free, record.data(), record.size());
        block_->free += record.size();
        ++dev->sdl_count;
    }
    // The commands of each band, between its band start and band end; the bytes before the
    // first band in front.
    struct Banded {
        std::vector<Command> before;
        std::vector<std::vector<Command>> bands;
    };
    Banded band() {
        Banded b;
        std::vector<Command>* into = &b.before;
        for (const Command& c : decoded()) {
            if (c.opcode == Op::kBandStart) {
                EXPECT_EQ(c.args.at(0), static_cast<int64_t>(b.bands.size()));
                b.bands.emplace_back();
                into = &b.bands.back();
            } else if (c.opcode == Op::kBandEnd) {
                into = &b.before;
            } else {
                into->push_back(c);
            }
        }
        return b;
    }

    SDLBLOCK* block_ = nullptr;
    MMPOOL* pool_ = nullptr;
};

inline std::string names(const std::vector<Command>& commands) {
    std::string s;
    for (const Command& c : commands)
        s += QivsStream::toString(c) + "; ";
    return s;
}

}  // namespace BandingTesting
