#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/CoderDoubles.h"

#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/defutil.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/mmrenc.h"

namespace CoderDoubles {

MmrCoderDouble& mmrCoder() {
    static MmrCoderDouble d;
    return d;
}

AlignerDouble& aligner() {
    static AlignerDouble d;
    return d;
}

void resetCoderDoubles() {
    mmrCoder() = MmrCoderDouble{};
    aligner() = AlignerDouble{};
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
    if (bitmap == nullptr || d.refuse || d.code.size() > capacity) {
        return -1;
    }
    std::memcpy(out, d.code.data(), d.code.size());
    return static_cast<int32_t>(d.code.size());
}

DWORD CreateAlignedBitmap(DRIVERCTX*, DEVSTATE* dev, WORD width, DWORD, DWORD rows,
                          const BYTE* bits, DWORD, const BYTE** outBits, BYTE* outAllocated) {
    AlignerDouble& d = aligner();
    ++d.calls;
    if (d.failWith != 0) {
        return d.failWith;
    }
    const DWORD source = (width + 7u) / 8u;
    const DWORD target = (width + 31u) / 32u * 4u;
    if (source == target) {
        *outBits = bits;
        *outAllocated = 0;
        return 0;
    }
    auto* copy = static_cast<BYTE*>(HeapAlloc(dev->heap, HEAP_ZERO_MEMORY, target * rows + 1));
    if (copy == nullptr) {
        return 8;
    }
    for (DWORD r = 0; r < rows; ++r) {
        std::memcpy(copy + r * target, bits + r * source, source);
    }
    *outBits = copy;
    *outAllocated = 1;
    return 0;
}
