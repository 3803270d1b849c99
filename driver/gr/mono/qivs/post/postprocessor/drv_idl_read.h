// What the display-list record readers share: reading the rest of a record and reporting a
// fault under the handler's name, at the caller's file and line.
#pragma once

#include <cstddef>

#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

struct DRIVERCTX;
struct DEVSTATE;
struct IDLDISPATCH;

namespace idl_reader {

// n more bytes of the record; true for n of 0.
inline bool readRest(DRIVERCTX* ctx, void* to, size_t n) {
    return n == 0 || Fread(ctx, to, 1, n) == n;
}

// Logs the fault and answers the readers' failure result, -1.
inline int fail(const char* handler, int line, const char* reason,
                const char* file = __builtin_FILE()) {
    POSTLOG_Exception(handler, file, line, reason);
    return -1;
}

// The handler's inputs are all there; else "NULL EXCEPTION" under its name.
inline bool inputsGiven(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev, const char* handler,
                        const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (dispatch && ctx && dev)
        return true;
    POSTLOG_Exception(handler, file, line, POSTLOG_NULL_EXCEPTION);
    return false;
}

}  // namespace idl_reader
