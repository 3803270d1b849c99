// The post-processor's page reader on any drawing data: the record assembly over writes of any
// size, the dispatch and every record handler, on a page turned by any of the four rotations,
// with a memory limit low enough that the page list spills to mapped files. A malformed record
// fails the page; nothing is read past the data and every object stays inside its block.
//
// Input: byte 0 picks the rotation (bits 0-1; at 270 degrees the device-font records are
// converted) and byte 1 the size of each write (1 to 256); the rest is the page's drawing data.
// The later services are the post-processor tests' doubles.
#include <cstdint>

#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "fuzz/FuzzMachine.h"
#include "fuzz/PageListMachine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFreshMachine();
    fuzz::preparePageLists();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    static const int32_t kRotations[4] = {0, 90, 180, 270};
    fuzz::PageListMachine reader(kRotations[data[0] & 3]);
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
