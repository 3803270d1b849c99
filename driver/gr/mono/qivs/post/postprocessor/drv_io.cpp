#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io_read.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

constexpr BYTE kJobEnd = 0x04;

void logError(const char* message, const char* function, int line) {
    if (POSTLOG_IsOn(POSTLOG_FLAG_ERROR))
        POSTLOG_Write(message, function, __FILE__, line);
}

// One call of the write procedure for what is left. A short write, or a failed one that still
// sent some bytes, moves the data on and counts as a failed attempt: the retry sends only the
// rest, so the printer gets no byte twice.
bool writeAttempt(DRIVERCTX* ctx, const BYTE*& data, DWORD& left) {
    DWORD written = 0;
    const BOOL ok = ctx->options->write_proc(ctx->printer, const_cast<BYTE*>(data), left, &written);
    if (ok && written >= left) {
        left = 0;
        return true;
    }
    if (written > left)
        written = left;
    data += written;
    left -= written;
    return false;
}

void resetBlock(PRNFILE* stream) {
    std::memset(stream->block, 0, PRNFILE_BLOCK_SIZE);
    stream->cursor = stream->block;
    stream->free = PRNFILE_BLOCK_SIZE;
}

// Sends the held bytes, behind their block header while framing is on.
bool writeOut(DRIVERCTX* ctx, PRNFILE* stream, DWORD length) {
    if (ctx->block_framing) {
        const BYTE header[PRNFILE_HEADER_SIZE] = {
            BYTE(length >> 24), BYTE(length >> 16), BYTE(length >> 8), BYTE(length), 0, 0, 0, 0};
        if (!drv_prn_write(ctx, header, sizeof header))
            return false;
    }
    if (!drv_prn_write(ctx, stream->block, length))
        return false;
    resetBlock(stream);
    return true;
}

bool streamFailed(const PRNFILE* stream) {
    return !stream || (stream->flags & PRNFILE_FLAG_ERROR) != 0;
}

// Fails the stream for good. It keeps no room either, so that the writers that build in the
// block or copy into it need test only the room.
void failStream(PRNFILE* stream) {
    stream->flags |= PRNFILE_FLAG_ERROR;
    stream->free = 0;
}

}  // namespace

void drv_idl_release_spill(DRIVERCTX* ctx) {
    HeapFree(ctx->heap, 0, const_cast<BYTE*>(ctx->spill.start));
    ctx->spill = IDLINPUT{};
}

PRNFILE* Fopen(DRIVERCTX* ctx) {
    ctx->stream = nullptr;
    auto* stream = static_cast<PRNFILE*>(HeapAlloc(ctx->heap, HEAP_ZERO_MEMORY, sizeof(PRNFILE)));
    BYTE* block =
        stream ? static_cast<BYTE*>(HeapAlloc(ctx->heap, HEAP_ZERO_MEMORY, PRNFILE_BLOCK_SIZE))
               : nullptr;
    if (!block) {
        if (stream)
            HeapFree(ctx->heap, 0, stream);
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    stream->block = block;
    stream->cursor = block;
    stream->free = PRNFILE_BLOCK_SIZE;
    stream->flags = PRNFILE_FLAGS_OPEN;
    if (ctx->dev && ctx->dev->count_only)
        stream->flags |= PRNFILE_FLAG_COUNTING;
    ctx->stream = stream;
    return stream;
}

namespace {

// Makes room in a full block by writing it out; false (and the stream failed for good) when the
// write-out fails, logged as the put's failure.
bool roomInBlock(DRIVERCTX* ctx, PRNFILE* stream) {
    if (stream->free != 0)
        return true;
    if (writeOut(ctx, stream, PRNFILE_BLOCK_SIZE))
        return true;
    POSTLOG_Exception("Fputc", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
    failStream(stream);
    return false;
}

// Puts bytes as Fputc puts them one by one, a block's worth at a time: a full block goes out
// before the next byte is put. False at the first byte the stream refuses; the bytes before it
// stay in the block.
bool putBytes(DRIVERCTX* ctx, const BYTE* bytes, uint64_t length) {
    PRNFILE* stream = ctx->stream;
    if (streamFailed(stream))
        return length == 0;
    while (length > 0) {
        if (!roomInBlock(ctx, stream))
            return false;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(length, stream->free));
        std::memcpy(stream->cursor, bytes, n);
        stream->cursor += n;
        stream->free -= static_cast<int32_t>(n);
        bytes += n;
        length -= n;
    }
    return true;
}

// Copies n bytes; the few bytes of most commands as two overlapping fixed-size moves, which
// spares the library call that dominates so short a copy.
void copyBytes(BYTE* to, const BYTE* from, size_t n) {
    if (n >= 8 && n <= 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n < 4) {
        for (size_t i = 0; i < n; ++i) {
            to[i] = from[i];
        }
    } else {
        std::memcpy(to, from, n);
    }
}

}  // namespace

int Fputc(DRIVERCTX* ctx, int value) {
    PRNFILE* stream = ctx->stream;
    if (streamFailed(stream) || value == -1)
        return -1;
    if (!roomInBlock(ctx, stream))
        return -1;
    *stream->cursor++ = static_cast<BYTE>(value);
    stream->free--;
    return value;
}

int Fflush(DRIVERCTX* ctx) {
    PRNFILE* stream = ctx->stream;
    if (streamFailed(stream))
        return -1;
    const DWORD held = PRNFILE_BLOCK_SIZE - stream->free;
    if (held == 0)
        return 0;
    if (!writeOut(ctx, stream, held)) {
        failStream(stream);
        return -1;
    }
    return 0;
}

int Fresume(DRIVERCTX* ctx) {
    PRNFILE* stream = ctx->stream;
    if (!stream)
        return 0;
    resetBlock(stream);
    stream->flags &= ~PRNFILE_FLAG_ERROR;
    return 1;
}

int Fclose(DRIVERCTX* ctx) {
    PRNFILE* stream = ctx->stream;
    if (!stream) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return -1;
    }
    const int flushed = Fflush(ctx);
    HeapFree(ctx->heap, 0, stream->block);
    HeapFree(ctx->heap, 0, stream);
    ctx->stream = nullptr;
    return flushed;
}

int drv_prn_write(DRIVERCTX* ctx, const void* data, DWORD length) {
    const BYTE* next = static_cast<const BYTE*>(data);
    DWORD left = length;
    if (writeAttempt(ctx, next, left))
        return 1;
    logError("WritePrinter Error Occurred, Retry...", __func__, __LINE__);
    for (int retry = 1; retry <= PRNWRITE_RETRIES; ++retry) {
        if (writeAttempt(ctx, next, left))
            return 1;
        char message[96];
        std::snprintf(message, sizeof message,
                      "WritePrinter Retry Fail(%d), System Error No %d: ", retry,
                      static_cast<int>(GetLastError()));
        logError(message, __func__, __LINE__);
        Sleep(PRNWRITE_RETRY_WAIT_MS);
    }
    logError("WritePrinter Error ,Process Stopped.", __func__, __LINE__);
    return 0;
}

int dorwcwrite(DRIVERCTX* ctx, const void* data, uint64_t length) {
    if (ctx->dev && ctx->dev->count_only) {
        ctx->dev->byte_count += length;
        return 1;
    }
    // Most commands are a few bytes that fit in the block: copied at once. A failed stream has
    // no room.
    PRNFILE* stream = ctx->stream;
    if (stream && stream->free >= 0 && length <= static_cast<uint64_t>(stream->free)) {
        copyBytes(stream->cursor, static_cast<const BYTE*>(data), static_cast<size_t>(length));
        stream->cursor += length;
        stream->free -= static_cast<int32_t>(length);
        return 1;
    }
    if (!putBytes(ctx, static_cast<const BYTE*>(data), length)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return 1;
}

void drv_set_count_only(DRIVERCTX* ctx, bool on) {
    if (ctx->dev)
        ctx->dev->count_only = on ? 1 : 0;
    if (PRNFILE* stream = ctx->stream)
        stream->flags =
            on ? (stream->flags | PRNFILE_FLAG_COUNTING) : (stream->flags & ~PRNFILE_FLAG_COUNTING);
}

int dorwcwriteJobEnd(DRIVERCTX* ctx) {
    const BYTE jobEnd = kJobEnd;
    return dorwcwrite(ctx, &jobEnd, 1);
}

size_t Fread(DRIVERCTX* ctx, void* destination, size_t size, size_t count) {
    const size_t bytes = size * count;
    // A record is assembled whole before its handler reads it; a read beyond it is refused
    // rather than followed past the caller's bytes.
    if (count != 0 && (bytes / count != size || !drv_idl_take(ctx, destination, bytes)))
        return 0;
    return count;
}

int Fgetc(DRIVERCTX* ctx) {
    return drv_idl_take_byte(ctx);
}
