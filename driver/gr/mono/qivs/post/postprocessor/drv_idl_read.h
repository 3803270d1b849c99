// What the display-list record readers share: reading the rest of a record and reporting a
// fault under the handler's name, at the caller's file and line.
#pragma once

#include <cstddef>
#include <vector>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io_read.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

struct DRIVERCTX;
struct DEVSTATE;
struct IDLDISPATCH;

namespace idl_reader {

// n more bytes of the record; true for n of 0.
inline bool readRest(DRIVERCTX* ctx, void* to, size_t n) {
    return n == 0 || drv_idl_take(ctx, to, n);
}

// The next n bytes of the record being read, where they lie (nothing is consumed), or null
// when fewer are left. A handler's record is assembled whole before it runs, in the spill when
// it came in pieces: the input Fread reads from.
inline const BYTE* peekRest(const DRIVERCTX* ctx, size_t n) {
    const IDLINPUT& input = drv_idl_input(ctx);
    return n <= input.left ? input.cursor : nullptr;
}

// The rest of a record read into memory of its own: in place when it is small, as most are,
// else on the heap.
class RestBytes {
  public:
    RestBytes() = default;
    RestBytes(const RestBytes&) = delete;  // data_ may point into small_
    RestBytes& operator=(const RestBytes&) = delete;

    bool read(DRIVERCTX* ctx, size_t n) {
        if (n > sizeof small_) {
            large_.resize(n);
            data_ = large_.data();
        }
        size_ = n;
        return readRest(ctx, data_, n);
    }
    const BYTE* data() const { return data_; }
    size_t size() const { return size_; }

  private:
    BYTE small_[2048];
    std::vector<BYTE> large_;
    BYTE* data_ = small_;
    size_t size_ = 0;
};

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
