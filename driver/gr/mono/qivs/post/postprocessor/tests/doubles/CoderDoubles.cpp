/*
 * Replaces the MMR coder with a fixed answer: each call is counted and its sizes are kept, then
 * the preset code is copied out and its length returned.
 */
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/CoderDoubles.h"

#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/mmrenc.h"

namespace CoderDoubles {

MmrCoderDouble& mmrCoder() {
    static MmrCoderDouble d;
    return d;
}

void resetCoderDoubles() {
    mmrCoder() = MmrCoderDouble{};
}

}  // namespace CoderDoubles

using namespace CoderDoubles;

int32_t bitmap_comp_ex(DEVSTATE*, const BYTE* bitmap, WORD width, WORD rows, DWORD capacity,
                       BYTE* out) {
    MmrCoderDouble& d = mmrCoder();
    ++d.calls;
    d.width = width;
    d.rows = rows;
    d.capacity = capacity;
    // Refused calls are counted too. A code exactly as long as the capacity fits: the default 2
    // bytes pass with capacity 2 and give -1 with 1.
    if (bitmap == nullptr || d.refuse || d.code.size() > capacity) {
        return -1;
    }
    std::memcpy(out, d.code.data(), d.code.size());
    return static_cast<int32_t>(d.code.size());
}
