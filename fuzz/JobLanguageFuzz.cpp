// The job-language reader on any job and page texts: the input is read as the job text of a
// job and then as a page text of that job, as the edit module hands both over, and the job
// header and page block are written from what was read.
#include <cstdint>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_writer.h"
#include "driver/gr/mono/qivs/post/qijllib/readqijl.h"
#include "fuzz/FuzzMachine.h"

namespace {

VSTOR* textOf(const uint8_t* data, size_t size) {
    VSTOR* storage = VSTOR_CreateMemory(0, 1);
    if (storage && size != 0)
        VSTOR_Write(storage, data, static_cast<DWORD>(size));
    return storage;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFreshMachine();
    POSTLOG_SetFlags(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PJLPARSER* parser = PJL_ParseStart(nullptr);
    if (parser == reinterpret_cast<PJLPARSER*>(-1))
        __builtin_trap();
    static GLOBALQIJL global;
    static QIJLDATA settings;
    static PAGEQIJL page;
    global = GLOBALQIJL{};
    settings = QIJLDATA{};
    page = PAGEQIJL{};
    VSTOR* job = textOf(data, size);
    VSTOR* kept = VSTOR_CreateMemory(0, 1);
    const HANDLE printer = reinterpret_cast<HANDLE>(0x1234);
    if (PJL_ReadJobIQIJL(printer, parser, job, kept, &global, &settings) == 0) {
        VSTOR* pageText = textOf(data, size);
        VSTOR* pageKept = VSTOR_CreateMemory(0, 1);
        if (PJL_ReadPageIQIJL(parser, pageText, pageKept, &page) == 0) {
            VSTOR* header = VSTOR_CreateMemory(0, 1);
            PJL_WriteJobQIJL(header, &global, nullptr, &settings, &page);
            PJL_WritePageQIJL(header, nullptr, &page, &global);
            VSTOR_DeleteObj(header);
        }
        VSTOR_DeleteObj(pageText);
        VSTOR_DeleteObj(pageKept);
    }
    VSTOR_DeleteObj(job);
    VSTOR_DeleteObj(kept);
    PJL_ParseEnd(parser);
    return 0;
}
