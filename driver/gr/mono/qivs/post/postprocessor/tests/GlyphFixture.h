// A started job with the page's character caches and the rasteriser's drawing context, and the
// DefineFont and PutChar objects of the display-list reader built as it keeps them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/font.h"
#include "driver/gr/mono/qivs/post/postprocessor/rastermainv2.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/PostInstance.h"

namespace glyph {

// "ＭＳ Ｐゴシック" and "Pゴシック" in code page 932.
inline const std::string kMsPGothic =
    "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";
inline const std::string kPGothic = "P\x83\x53\x83\x56\x83\x62\x83\x4e";

struct FontSpec {
    std::string face = "Arial";
    WORD flags = 0;
    WORD width = 40, height = 40;
    WORD weight = 400;
    WORD angle = 0;
    WORD rotation = 0;  // the page's
    int16_t extra = 0;
    BYTE charset = 0;
    bool utf16 = false;
};

// A 1-bit picture with rows of ceil(width / 8) bytes, top row first.
struct Rows {
    int width = 0, height = 0;
    std::vector<BYTE> bits;
    int stride() const { return (width + 7) / 8; }
    int at(int x, int y) const { return (bits[size_t(y) * stride() + x / 8] >> (7 - x % 8)) & 1; }
    int ink() const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                n += at(x, y);
        return n;
    }
};

}  // namespace glyph

class GlyphFixture : public PostInstance {
  protected:
    void SetUp() override {
        PostInstance::SetUp();
        global_.CHARPROCESSSPEC = 2;
        enable();
        ASSERT_TRUE(startJob());
        dev_ = ctx_->dev;
        dev_->resolution = 600;
        ASSERT_EQ(CharAndFontCacheInit(ctx_, dev_), 1);
        ASSERT_NE(info().memory_dc, nullptr);
    }
    void TearDown() override {
        CharAndFontCacheEnd(ctx_, dev_);
        dev_->define_font = nullptr;
        PostInstance::TearDown();
    }
    CHARINFO& info() { return dev_->charobj.info; }

    // A DefineFont object, made current and registered under its face (or under registeredAs).
    BYTE* defineFont(const glyph::FontSpec& s, const std::string& registeredAs = "") {
        std::vector<BYTE> name;
        for (char c : s.face) {
            name.push_back(BYTE(c));
            if (s.utf16)
                name.push_back(0);
        }
        name.insert(name.end(), s.utf16 ? 2 : 1, 0);
        fonts_.emplace_back(36 + name.size(), 0);
        BYTE* f = fonts_.back().data();
        f[0] = 0x50;
        f[2] = s.charset;
        putU16(f + 4, WORD(s.flags | (s.utf16 ? 0x40 : 0)));
        putU16(f + 6, s.weight);
        putU16(f + 8, s.angle);
        putU16(f + 10, s.width);
        putU16(f + 12, s.height);
        putU16(f + 14, WORD(36 + name.size()));
        putU16(f + 20, WORD(s.extra));
        putU16(f + 24, s.rotation);
        std::memcpy(f + 36, name.data(), name.size());
        dev_->define_font = f;
        const std::string key = registeredAs.empty() ? s.face : registeredAs;
        EXPECT_EQ(fontIdRegist(ctx_, dev_, key.c_str()), 1);
        return f;
    }

    // A PutChar object: its box, position and code, and outline words behind the fixed part.
    BYTE* putChar(WORD code, int32_t x = 100, int32_t y = 200, BYTE flags = 0,
                  const std::vector<int32_t>& outline = {}, int32_t boxW = 10, int32_t boxH = 10) {
        chars_.emplace_back(36 + 4 * outline.size(), 0);
        BYTE* p = chars_.back().data();
        p[0] = 0x51;
        p[2] = flags;
        putU32(p + 4, uint32_t(36 + 4 * outline.size()));
        for (int32_t i = 0, v[4] = {x, y, x + boxW, y + boxH}; i < 4; ++i)
            putI32(p + 8 + 4 * i, v[i]);
        putI32(p + 24, x);
        putI32(p + 28, y);
        putU16(p + 32, code);
        for (size_t i = 0; i < outline.size(); ++i)
            putI32(p + 36 + 4 * i, outline[i]);
        return p;
    }

    // Rasterises one character of the current font into a buffer of the record's size.
    glyph::Rows draw(TTRVALUES& r, DWORD* code = nullptr) {
        std::vector<BYTE> buffer(r.buffer_size + 1, 0);
        r.bits = buffer.data();
        const DWORD c = CreateTTrBitmap(ctx_, dev_, &r);
        if (code)
            *code = c;
        else
            EXPECT_EQ(c, 0u);
        r.bits = nullptr;
        glyph::Rows rows;
        rows.width = int(r.scale ? r.target_width : r.width);
        rows.height = int(r.scale ? r.target_height : r.height);
        buffer.resize(size_t(rows.stride()) * rows.height);
        rows.bits = buffer;
        return rows;
    }

    DRIVERCTX* ctxPtr() { return ctx_; }
    DEVSTATE* dev_ = nullptr;
    std::vector<std::vector<BYTE>> fonts_, chars_;
};
