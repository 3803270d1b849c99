// The display-list stream's reference decoder and printer on any bytes, as a stream and as
// drawing data alone: a fault is reported, never read past.
#include <cstdint>
#include <sstream>

#include "driver/gr/mono/qivs/displaylist/DisplayListDecoder.h"
#include "driver/gr/mono/qivs/displaylist/DisplayListPrinter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::ostringstream out;
    DisplayList::printStream(out, DisplayList::DisplayListDecoder::decodeStream(data, size));
    const auto records = DisplayList::DisplayListDecoder::decodeRecords(data, size);
    size_t end = 0;
    for (const auto& r : records.records) {
        // Records lie back to back inside the data.
        if (r.offset != end || r.length > size - r.offset)
            __builtin_trap();
        end = r.offset + r.length;
    }
    if (records.ok() && end != size)
        __builtin_trap();
    DisplayList::printRecords(out, records);
    return 0;
}
