/*
 * Replaces the block line coders with one recorder. The entry points that the macros at the end
 * generate pass their method number and a pair flag to colour() or gray(), and both call code(),
 * which stores the call and writes a small marker unit. The two wrappers differ only in return
 * type and in how they report a failed unit. All methods share one State, so units are numbered
 * across colour and gray calls together until the state is reset.
 */
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/BlockCoderDouble.h"

#include "driver/gr/mono/qivs/post/postprocessor/img_comp.h"

namespace BlockCoderDouble {

State& state() {
    static State s;
    return s;
}

void resetBlockCoderDouble() {
    state() = State{};
}

}  // namespace BlockCoderDouble

namespace {

using BlockCoderDouble::state;

// Records the unit and writes its marker bytes; the unit length, or -1 for a failing unit.
int32_t code(int method, bool pair, const BYTE* rows, WORD rowBytes, BYTE* out, BYTE padded,
             WORD pixels) {
    // The call is recorded before the failure test below, so a unit made to fail still appears in
    // the list.
    BlockCoderDouble::Call c;
    c.method = method;
    c.pair = pair;
    c.rowBytes = rowBytes;
    c.padded = padded;
    c.pixels = pixels;
    // A pair is two rows lying directly one after the other: with rowBytes 24, 48 bytes are
    // copied. The copy keeps the unit readable after the caller reuses its row buffer.
    c.unit.assign(rows, rows + (pair ? 2 * rowBytes : rowBytes));
    // Taken before the push, so the first unit is number 0; failAt counts the same way, and its
    // default of -1 matches no unit.
    const int index = static_cast<int>(state().calls.size());
    state().calls.push_back(c);
    if (index == state().failAt)
        return -1;
    // A negative unitBytes means the usual 4 bytes, while 0 gives an empty unit. The output buffer
    // must hold whatever length the test sets.
    const int n = state().unitBytes >= 0 ? state().unitBytes : 4;
    for (int i = 0; i < n; ++i)
        out[i] = 0;
    // A shorter unit has no room for the marker and stays all zero. The third call, made with
    // method 11, starts with 11, 2. The unit number is cut to a byte, so unit 256 shows 0 again.
    if (n >= 4) {
        out[0] = static_cast<BYTE>(method);
        out[1] = static_cast<BYTE>(index);
        out[2] = rows[0];
        out[3] = rows[rowBytes - 1];
    }
    return n;
}

// Failure becomes 0 here, so a unitBytes of 0 looks the same to the caller as a failed unit.
WORD colour(int method, bool pair, const BYTE* rows, WORD rowBytes, BYTE* out, BYTE padded,
            WORD pixels) {
    const int32_t n = code(method, pair, rows, rowBytes, out, padded, pixels);
    return n < 0 ? 0 : static_cast<WORD>(n);
}

// Gray lengths are signed and failure has its own value, so an empty unit stays distinct from a
// failed one.
int32_t gray(int method, bool pair, const BYTE* rows, WORD rowBytes, BYTE* out, BYTE padded,
             WORD pixels) {
    const int32_t n = code(method, pair, rows, rowBytes, out, padded, pixels);
    return n < 0 ? MWACS_TOO_LONG : n;
}

}  // namespace

// Token pasting builds the names: COLOUR_CODER(1) defines cwacs1_code_line_pair and
// cwacs1_code_line, whose signatures must match those in img_comp.h.
#define COLOUR_CODER(m)                                                                     \
    WORD cwacs##m##_code_line_pair(const BYTE* rows, WORD rowBytes, BYTE* out, BYTE padded, \
                                   WORD pixels) {                                           \
        return colour(m, true, rows, rowBytes, out, padded, pixels);                        \
    }                                                                                       \
    WORD cwacs##m##_code_line(const BYTE* row, WORD rowBytes, BYTE* out, BYTE padded,       \
                              WORD pixels) {                                                \
        return colour(m, false, row, rowBytes, out, padded, pixels);                        \
    }
#define GRAY_CODER(m)                                                                          \
    int32_t mwacs##m##_code_line_pair(const BYTE* rows, WORD rowBytes, BYTE* out, BYTE padded, \
                                      WORD pixels) {                                           \
        return gray(m, true, rows, rowBytes, out, padded, pixels);                             \
    }                                                                                          \
    int32_t mwacs##m##_code_line(const BYTE* row, WORD rowBytes, BYTE* out, BYTE padded,       \
                                 WORD pixels) {                                                \
        return gray(m, false, row, rowBytes, out, padded, pixels);                             \
    }

COLOUR_CODER(1)
COLOUR_CODER(2)
COLOUR_CODER(3)
COLOUR_CODER(4)
GRAY_CODER(11)
GRAY_CODER(12)
GRAY_CODER(13)
