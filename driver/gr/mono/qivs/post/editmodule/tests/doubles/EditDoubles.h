// Test doubles of what the edit module calls outside its own Parts: the post-processor's entry
// points, and the later services (page store, n-up layout, image optimiser, job information).
// Every call is recorded, in order, in one call list.
//
// The page store double is the plain path: one page per sheet, printed at once; the optimiser
// double hands every piece unchanged to the page store's writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/edt_optimize.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"

namespace EditDoubles {

struct PostProcessorDouble {
    std::vector<std::string> calls;  // "ZOZEzoJobStart 1", "ZOZEzoWrite 2 4096", ...
    std::vector<uint8_t> written;    // every byte handed to ZOZEzoWrite
    OPTIONDATA* options = nullptr;   // as given to ZOZEzoEnable
    GLOBALQIJL* global = nullptr;
    HANDLE printer = nullptr;
    bool failEnable = false;
    bool failJobStart = false;
    bool failWrite = false;
    int live = 0;  // instances enabled and not yet disabled
};

struct LaterServicesDouble {
    std::vector<OPTIMIZESETUP> setups;  // of every optimizeWriteInit
};

PostProcessorDouble& post();
LaterServicesDouble& later();
void resetDoubles();

// The recorded calls that start with prefix.
std::vector<std::string> callsStartingWith(const std::string& prefix);

}  // namespace EditDoubles
