// Test doubles of what the edit module calls outside its own Parts: the post-processor's entry
// points, and the job-information lookup. Every call is recorded, in order, in one call list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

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
    uint64_t refusedWriteLength = 0;  // a write of this many bytes fails (0: none)
    bool failPageFeed = false;
    bool failAbort = false;               // the abort trailer does not reach the printer
    std::vector<std::string> watermarks;  // WMKCHAR of the job part of every ZOZEzoJobReset
    int live = 0;                         // instances enabled and not yet disabled
};

PostProcessorDouble& post();
void resetDoubles();

// The recorded calls that start with prefix.
std::vector<std::string> callsStartingWith(const std::string& prefix);

}  // namespace EditDoubles
