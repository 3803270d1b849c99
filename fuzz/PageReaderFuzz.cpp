// The post-processor's page reader on any drawing data: the record assembly over writes of any
// size, the dispatch and every record handler, on a page turned by any of the four rotations,
// with a memory limit low enough that the page list spills to mapped files. A malformed record
// fails the page; nothing is read past the data and every object stays inside its block.
//
// Input: byte 0 picks the rotation (bits 0-1; at 270 degrees the device-font records are
// converted) and byte 1 the size of each write (1 to 256); the rest is the page's drawing data.
// The later services are the post-processor tests' doubles.
#include <cstdint>
#include <cstring>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/FontCacheDoubles.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/PostDoubles.h"
#include "fuzz/FuzzMachine.h"

namespace {

void installHandlers(IDLHANDLER* slot) {
    slot[0x10] = idlRect;
    slot[0x11] = idlPolyBezier;
    slot[0x12] = idlPolyLine;
    slot[0x13] = idlScanline;
    slot[0x20] = idlStretchBlt;
    slot[0x30] = idlSetColor;
    slot[0x31] = idlSetRop;
    slot[0x32] = idlSetBackgroundMode;
    slot[0x33] = idlSetLineStyle;
    slot[0x34] = idlLineStyleShift;
    slot[0x35] = idlSetLineCap;
    slot[0x36] = idlSetLineJoin;
    slot[0x37] = idlResetClip;
    slot[0x40] = idlDefineBrush;
    slot[0x50] = idlDefineFont;
    slot[0x51] = idlPutChar;
    slot[0x52] = idlPutString;
    slot[0x53] = idlPutCharBitmap;
    slot[0x54] = idlRegistCharBitmap;
    slot[0x55] = idlPutStringEx;
    slot[0x56] = idlDefineFontEx;
    slot[0x57] = idlPutCharBitmapUnCache;
    slot[0x60] = idlPageStart;
    slot[0x61] = idlPageEnd;
    slot[0x70] = idlReadComment;
}

struct Reader {
    // A bounded heap: a size the data claims but cannot have fails as it would on a full machine.
    HANDLE heap = HeapCreate(0, 0, 16u << 20);
    OPTIONDATA options = {};
    DRIVERCTX* ctx = nullptr;
    DEVSTATE* dev = nullptr;
    IDLDISPATCH dispatch = {};

    explicit Reader(int32_t rotation) {
        ctx = static_cast<DRIVERCTX*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(DRIVERCTX)));
        dev = static_cast<DEVSTATE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(DEVSTATE)));
        std::strcpy(options.temp_file_base, "C:\\fuzz\\sdl");
        ctx->tag = DRIVERCTX_TAG;
        ctx->heap = dev->heap = heap;
        ctx->dev = dev;
        ctx->options = &options;
        ctx->memory_limit = ctx->formlist_limit = 3 * 65536;
        dev->src_width = 4960;
        dev->src_height = 7016;
        dev->resolution = 600;
        dev->check_page_mono = 1;
        dev->black_line = dev->black_fill = dev->black_text = dev->gray_snap = 1;
        dev->char_bold = dev->char_device_fonts = 1;
        dev->char_mode = static_cast<BYTE>(rotation == 270 ? 3 : 0);
        dispatch.ctx = ctx;
        dispatch.dev = dev;
        dispatch.rotation = rotation;
        installHandlers(dispatch.handlers);
        ctx->dispatch = &dispatch;
    }
    ~Reader() {
        drv_idl_input_reset(ctx);
        dl_page_free(dev, ctx->sdl_head);
        HeapDestroy(heap);
    }

    void checkBlocks() const {
        for (const SDLBLOCK* b = ctx->sdl_head; b; b = b->next) {
            if (b->free < reinterpret_cast<const BYTE*>(b + 1) || b->free > b->end)
                __builtin_trap();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFreshMachine();
    CreateDirectoryA("C:\\fuzz", nullptr);
    POSTLOG_SetFlags(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    PostDoubles::resetDoubles();
    PostDoubles::resetFontCache();
    static const int32_t kRotations[4] = {0, 90, 180, 270};
    Reader reader(kRotations[data[0] & 3]);
    const size_t writeSize = size_t(data[1]) + 1;
    data += 2;
    size -= 2;
    if (drv_dl_sheet_start(&reader.dispatch, reader.ctx) != 1)
        return 0;
    for (size_t at = 0; at < size;) {
        const size_t n = size - at < writeSize ? size - at : writeSize;
        IDLINPUT& input = reader.ctx->input;
        input.start = input.cursor = data + at;
        input.total = input.left = n;
        const int result = drv_page_read_records(reader.ctx);
        const uint64_t left = reader.ctx->input.left;
        if (left > n)
            __builtin_trap();
        // A logical page that ends inside a write leaves the rest to the next one; a head
        // refused before any byte was taken is passed over.
        const size_t consumed = n - size_t(left);
        at += consumed != 0 ? consumed : 1;
        reader.checkBlocks();
        if (result < 0) {
            // The next logical page begins in a block of its own.
            SDLBLOCK* next = drv_dl_new_page(&reader.dispatch, reader.ctx->sdl_tail);
            if (!next)
                break;
            reader.ctx->sdl_tail = next;
        }
    }
    return 0;
}
