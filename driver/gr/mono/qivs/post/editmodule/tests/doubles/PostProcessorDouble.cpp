// Double of the post-processor's entry points: records each call and the bytes written.
#include <cstdio>
#include <string>

#include "driver/gr/mono/qivs/post/editmodule/tests/doubles/EditDoubles.h"
#include "driver/gr/mono/qivs/post/postprocessor/zozezo.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

using EditDoubles::post;

namespace {

// A distinct non-null instance per enable; the double never looks inside it.
DRIVERCTX* makeInstance() {
    // Allocated as a char array, so ZOZEzoDisable has to cast the pointer back to char* before its
    // delete[].
    return reinterpret_cast<DRIVERCTX*>(new char[16]);
}

void record(const std::string& call) {
    post().calls.push_back(call);
}

// A negative b counts as absent: ("ZOZEzoWrite", 2, 4096) gives "ZOZEzoWrite 2 4096", while b = -1
// leaves just the name and a. A b of 0 is still printed.
std::string withNumbers(const char* name, long a, long b = -1) {
    char text[96];
    if (b < 0) {
        snprintf(text, sizeof text, "%s %ld", name, a);
    } else {
        snprintf(text, sizeof text, "%s %ld %ld", name, a, b);
    }
    return text;
}

}  // namespace

namespace EditDoubles {

PostProcessorDouble& post() {
    // Built on first use and kept for the whole run; resetDoubles assigns a fresh value into this
    // same object, so references to it stay valid.
    static PostProcessorDouble d;
    return d;
}

std::vector<std::string> callsStartingWith(const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& call : post().calls) {
        // A plain text prefix: "ZOZEzoJobStart 1" also finds "ZOZEzoJobStart 12", and an empty
        // prefix finds every call.
        if (call.compare(0, prefix.size(), prefix) == 0) {
            found.push_back(call);
        }
    }
    return found;
}

}  // namespace EditDoubles

DRIVERCTX* ZOZEzoEnable(HANDLE printer, OPTIONDATA* options, GLOBALQIJL* qijl) {
    record("ZOZEzoEnable");
    // A refused enable is already in the call list, but leaves live and the stored pointers as
    // they were.
    if (post().failEnable || printer == nullptr || options == nullptr || qijl == nullptr) {
        return DRIVERCTX_INVALID;
    }
    post().printer = printer;
    post().options = options;
    post().global = qijl;
    ++post().live;
    return makeInstance();
}

int ZOZEzoDisable(DRIVERCTX* ctx) {
    record("ZOZEzoDisable");
    delete[] reinterpret_cast<char*>(ctx);
    --post().live;
    return 1;
}

int ZOZEzoJobStart(DRIVERCTX*, int32_t job_no, QIJLDATA* settings, VSTOR* storage) {
    record(withNumbers("ZOZEzoJobStart", job_no));
    return !post().failJobStart && settings != nullptr && storage != nullptr;
}

int ZOZEzoJobEnd(DRIVERCTX*) {
    record("ZOZEzoJobEnd");
    return 1;
}

int ZOZEzoJobReset(DRIVERCTX*, int32_t job_no, QIJLDATA* settings, VSTOR*) {
    record(withNumbers("ZOZEzoJobReset", job_no));
    if (settings != nullptr) {
        // Stored as a string copy, so later changes to settings don't reach it. A reset with null
        // settings adds no entry here, only its call.
        post().watermarks.push_back(settings->WMKINFO.WMKCHAR);
    }
    return 1;
}

int ZOZEzoAbort(DRIVERCTX*) {
    record("ZOZEzoAbort");
    return post().failAbort ? 0 : 1;
}

int ZOZEzoPageStart(DRIVERCTX*, int32_t sheet_no, PAGEQIJL* geometry, VSTOR*) {
    record(withNumbers("ZOZEzoPageStart", sheet_no));
    return geometry != nullptr;
}

int ZOZEzoPageEnd(DRIVERCTX*) {
    record("ZOZEzoPageEnd");
    return 1;
}

int ZOZEzoPageReset(DRIVERCTX*, int32_t page_no, int32_t cell, PAGEQIJL*) {
    record(withNumbers("ZOZEzoPageReset", page_no, cell));
    return 1;
}

int ZOZEzoWrite(DRIVERCTX*, int32_t page_no, int32_t, PAGEQIJL*, const BYTE* data,
                uint64_t length) {
    record(withNumbers("ZOZEzoWrite", page_no, static_cast<long>(length)));
    // The zero check keeps empty writes succeeding while refusedWriteLength is at its default 0.
    // With 4096 set, a 4096-byte write fails and a 4095-byte one passes; a refused write is
    // recorded but adds nothing to written.
    if (post().failWrite || (length != 0 && length == post().refusedWriteLength)) {
        return 0;
    }
    post().written.insert(post().written.end(), data, data + length);
    return 1;
}

int ZOZEzoPageFeed(DRIVERCTX*) {
    record("ZOZEzoPageFeed");
    return post().failPageFeed ? 0 : 1;
}
