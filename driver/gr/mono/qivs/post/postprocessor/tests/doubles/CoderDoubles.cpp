#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/CoderDoubles.h"

#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/defutil.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"

namespace CoderDoubles {

AlignerDouble& aligner() {
    static AlignerDouble d;
    return d;
}

void resetCoderDoubles() {
    aligner() = AlignerDouble{};
}

}  // namespace CoderDoubles

using namespace CoderDoubles;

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
