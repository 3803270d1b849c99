// Page lists as users type them.
#include <cstdint>
#include <vector>

#include "driver/capsdb/capsdb/PageRangeList.h"
#include "fuzz/FuzzMachine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFreshMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PageRangeList list(fuzz::wideText(data, size));
    // Ranges come sorted and apart.
    const std::vector<PageRange>& ranges = list.ranges();
    for (size_t i = 0; i < ranges.size(); ++i) {
        // Touching ranges fail too: after 1-3, a range starting at 3 traps and one starting at 4
        // passes. A single page has first equal to last.
        if (ranges[i].first > ranges[i].last || (i > 0 && ranges[i].first <= ranges[i - 1].last))
            __builtin_trap();
    }
    std::vector<uint32_t> pages;
    // The pages are not checked; the expansion just has to run through.
    list.expandFirstRange(1000, pages);
    return 0;
}
