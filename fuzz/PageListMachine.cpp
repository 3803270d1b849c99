/*
 * Sets up and tears down the context that page reading runs on. The constructor resets the test
 * doubles first, allocates context and device state from the machine's own heap, then links them
 * with the options and dispatch members. Between construction and destruction, checkBlocks can be
 * called at any time to walk the chain that starts at ctx->sdl_head.
 */
#include "fuzz/PageListMachine.h"

#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/drv_job.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/PostDoubles.h"

namespace fuzz {

PageListMachine::PageListMachine(int32_t rotation) {
    PostDoubles::resetDoubles();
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
    drv_job_install_handlers(dispatch.handlers);
    ctx->dispatch = &dispatch;
}

PageListMachine::~PageListMachine() {
    // Input state and page list are released while ctx, dev and the heap still exist. HeapDestroy
    // comes last because it also takes ctx and dev, which are not freed singly.
    drv_idl_input_reset(ctx);
    dl_page_free(dev, ctx->sdl_head);
    HeapDestroy(heap);
}

void PageListMachine::checkBlocks() const {
    for (const SDLBLOCK* b = ctx->sdl_head; b; b = b->next) {
        // b + 1 is the first byte after the block header. A full block, with free equal to end,
        // passes.
        if (b->free < reinterpret_cast<const BYTE*>(b + 1) || b->free > b->end)
            __builtin_trap();
    }
}

void preparePageLists() {
    CreateDirectoryA("C:\\fuzz", nullptr);
    POSTLOG_SetFlags(0);
}

}  // namespace fuzz
