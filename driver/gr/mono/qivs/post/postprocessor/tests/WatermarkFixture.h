// An enabled post-processor with an open page list, a watermark block and page record, and
// the records the watermark library appended, read back from the page list one by one.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/ftgdi.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/PostInstance.h"
#include "driver/gr/mono/qivs/post/postprocessor/watermark.h"

class WatermarkFixture : public PostInstance {
  protected:
    void SetUp() override {
        PostInstance::SetUp();
        enable();
        dispatch_.ctx = ctx_;
        dispatch_.dev = ctx_->dev;
        ASSERT_EQ(drv_dl_sheet_start(&dispatch_, ctx_), 1);
        dev_ = ctx_->dev;
        dev_->resolution = 600;
        plainTextWatermark(wmk_, WMKORDER_PAPER);
        wmk_.WMKIMAGESIZE = 100;
        setPage(4800, 6600, 0);
    }
    void TearDown() override {
        releaseFont();
        if (ctx_->sdl_head)
            dl_page_free(ctx_->dev, ctx_->sdl_head);
        ctx_->sdl_head = ctx_->sdl_tail = nullptr;
        ctx_->dev->sdl = nullptr;
        drv_dl_form_end(ctx_);
        PostInstance::TearDown();
    }

    // The watermark's texts, its font record and its font selected into a new context.
    void selectFont() {
        ASSERT_EQ(QWMK_FixWmkData(ctx_, dev_, &wmk_, &work_), 1);
        work_.dc = FTGDI_CreateCompatibleDC(nullptr);
        ASSERT_NE(work_.dc, nullptr);
        ASSERT_EQ(QWMK_AddDefineFontEx(ctx_, dev_, &wmk_, &work_), 1);
        ASSERT_EQ(QWMK_CreateFont(ctx_, dev_, &wmk_, &work_, &kept_), 1);
    }
    void releaseFont() {
        if (work_.dc) {
            if (kept_)
                delete static_cast<FTGDIFONT*>(FTGDI_SelectObject(work_.dc, kept_));
            delete work_.dc;
        }
        work_.dc = nullptr;
        kept_ = nullptr;
    }

    // A page of the document size turned by the rotation.
    void setPage(int32_t width, int32_t height, WORD rotation, int32_t resolution = 600) {
        work_ = WMKWORK{};
        work_.document_width = width;
        work_.document_height = height;
        const bool across = rotation == 90 || rotation == 270;
        work_.device_width = across ? height : width;
        work_.device_height = across ? width : height;
        work_.resolution = resolution;
        work_.rotation = rotation;
        work_.image_cache = &dev_->wmk_image;
        dev_->resolution = static_cast<WORD>(resolution);
    }

    // The length of a record of the page list, from its id.
    static size_t recordLength(const BYTE* r) {
        switch (r[0]) {
            case 0x31:
            case 0x35:
            case 0x62:
                return 4;
            case 0x30:
            case 0x33:
            case 0x36:
                return 8;
            case 0x40:
                return r[1] == 0x80 ? 8 + u16At(r + 4) : 8;
            case 0x56:
                return u16At(r + 14);
            default:
                return u32At(r + 4);
        }
    }
    static std::vector<Bytes> recordsOf(const SDLBLOCK* block) {
        std::vector<Bytes> out;
        for (; block; block = block->next) {
            const BYTE* p = reinterpret_cast<const BYTE*>(block + 1);
            while (p < block->free) {
                const size_t n = recordLength(p);
                if (n == 0)
                    break;
                out.emplace_back(p, p + n);
                p += n;
            }
        }
        return out;
    }
    std::vector<Bytes> records() const { return recordsOf(ctx_->sdl_head); }
    std::vector<Bytes> formRecords() const { return recordsOf(ctx_->formlist_head); }
    // The ids of the page list's records, in order.
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const Bytes& r : records())
            out.push_back(r[0]);
        return out;
    }
    static std::vector<Bytes> withId(const std::vector<Bytes>& all, BYTE id) {
        std::vector<Bytes> out;
        for (const Bytes& r : all)
            if (r[0] == id)
                out.push_back(r);
        return out;
    }
    static int32_t at32(const Bytes& r, size_t offset) { return i32At(r.data() + offset); }
    static uint16_t at16(const Bytes& r, size_t offset) { return u16At(r.data() + offset); }

    IDLDISPATCH dispatch_ = {};
    DEVSTATE* dev_ = nullptr;
    WMKINFO wmk_ = {};
    WMKWORK work_ = {};
    FTGDIFONT* kept_ = nullptr;  // the context's own font while the watermark's is selected
};
