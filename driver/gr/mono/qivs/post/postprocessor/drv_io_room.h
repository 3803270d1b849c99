// Commands built in place in the output block of the printer output stream (drv_io.h): the room
// at the block's end and its taking. Inline: a vector page builds tens of thousands of short
// commands this way.
#pragma once

#include <cstdint>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"

// Room for a command of up to `length` bytes at the end of the output block, to be built in
// place; null in count-only mode, on a failed stream and when the block has less room (the
// caller then builds the command elsewhere and writes it with dorwcwrite). Nothing else may
// write before dorwcadvance.
inline BYTE* dorwcroom(DRIVERCTX* ctx, uint64_t length) {
    PRNFILE* stream = ctx->stream;
    // A failed stream keeps no room; count-only mode is mirrored in the stream's flags.
    if (!stream || (stream->flags & PRNFILE_FLAG_COUNTING) || stream->free < 0 ||
        length > static_cast<uint64_t>(stream->free)) {
        return nullptr;
    }
    // An open stream's cursor always points into its block (Fopen, every write-out): said here
    // so that the callers' test for no room is not made again on the cursor of every command.
    if (stream->cursor == nullptr) {
        __builtin_unreachable();
    }
    return stream->cursor;
}

// Takes the first `length` bytes of the room dorwcroom gave as written, as dorwcwrite would.
inline void dorwcadvance(DRIVERCTX* ctx, uint64_t length) {
    PRNFILE* stream = ctx->stream;
    stream->cursor += length;
    stream->free -= static_cast<int32_t>(length);
}
