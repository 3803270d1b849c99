// A post-processor instance reduced to what page reading needs: a bounded heap, the device
// state, the record dispatch of a job, and a page list that spills to mapped files early. Its
// later services are the post-processor tests' doubles.
#pragma once

#include <cstdint>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"

namespace fuzz {

struct PageListMachine {
    // A bounded heap: a size the data claims but cannot have fails as it would on a full machine.
    HANDLE heap = HeapCreate(0, 0, 16u << 20);
    OPTIONDATA options = {};
    DRIVERCTX* ctx = nullptr;
    DEVSTATE* dev = nullptr;
    IDLDISPATCH dispatch = {};

    // A page of A4 at 600 dpi turned by the rotation; at 270 degrees device-font records are
    // converted.
    explicit PageListMachine(int32_t rotation);
    ~PageListMachine();
    PageListMachine(const PageListMachine&) = delete;
    PageListMachine& operator=(const PageListMachine&) = delete;

    // Every block of the page list keeps its objects inside it.
    void checkBlocks() const;
};

// The folder of the page list's files (C:\fuzz), and the post-processor's log switched off;
// once, in LLVMFuzzerInitialize after useFreshMachine.
void preparePageLists();

}  // namespace fuzz
