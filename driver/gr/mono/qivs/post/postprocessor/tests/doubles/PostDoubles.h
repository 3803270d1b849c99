// Test doubles of the services the post-processor core calls in the subsystems built later
// (the path engine's rasteriser and stroker, character cache, job-language writer and the
// record handlers), and a recording printer for the write procedure. Each double records its
// calls and answers what the test sets; resetDoubles() restores the defaults.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

struct DRIVERCTX;
struct QIJLDATA;
struct PAGEQIJL;

namespace PostDoubles {

// The spooler's write call as the edit module binds it. The printer handle given to the
// post-processor is the RecordingPrinter's own handle(), or a spooler handle attached to it.
struct RecordingPrinter {
    RecordingPrinter();
    ~RecordingPrinter();
    RecordingPrinter(const RecordingPrinter&) = delete;
    RecordingPrinter& operator=(const RecordingPrinter&) = delete;

    std::vector<std::vector<uint8_t>> writes;  // the bytes of each accepted call
    unsigned calls = 0;
    unsigned refuse = 0;    // calls still to refuse
    DWORD refusedPart = 0;  // bytes a refused call still takes before it fails
    DWORD shortWrites = 0;  // calls still to cut short
    DWORD shortLength = 0;  // bytes such a call accepts
    DWORD lastError = ERROR_NOT_READY;

    HANDLE handle() { return reinterpret_cast<HANDLE>(this); }
    // Writes on the spooler handle come here too.
    void attach(HANDLE printer);
    std::vector<uint8_t> bytes() const;  // every accepted byte in order
};
BOOL recordingWrite(HANDLE printer, LPVOID data, DWORD length, LPDWORD written);

// The scan converter behind the real path-engine context (RasterDoubles.cpp): its state is
// refused when told, and counted when made and freed.
struct PathEngineDouble {
    bool refuseCreate = false;
    unsigned created = 0;
    unsigned deleted = 0;
};

struct JobLanguageDouble {
    std::string text = "@PJL SET RESOLUTION = 600\r\n";  // what the writer puts in the storage
    int result = 0;
    unsigned calls = 0;
    QIJLDATA* previous = nullptr;  // the previous settings of the last call
    // The page-level writer: its text, result and calls, and the previous geometry it was given
    // (its page size, or -1 for none).
    std::string pageText;
    int pageResult = 0;
    unsigned pageCalls = 0;
    int32_t previousPageWidth = -1;
};

PathEngineDouble& pathEngine();
JobLanguageDouble& jobLanguage();
void resetDoubles();

}  // namespace PostDoubles
