// The post-processor's printer stream and virtual storage: bytes per second through dorwcwrite
// in command-sized chunks, and through memory VSTOR writes.
#include <benchmark/benchmark.h>

#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"

namespace {

// Measures the output path without a printer: dorwcwrite runs against a write procedure that
// discards the data and reports it all as written, and the storage benchmark fills a memory VSTOR.
BOOL discardWrite(HANDLE, LPVOID, DWORD length, LPDWORD written) {
    *written = length;
    return TRUE;
}

void BM_CommandStream(benchmark::State& state) {
    POSTLOG_SetFlags(0);
    const size_t chunk = static_cast<size_t>(state.range(0));
    const std::vector<BYTE> command(chunk, 0x30);
    OPTIONDATA options = {};
    options.write_proc = discardWrite;
    DEVSTATE dev = {};
    DRIVERCTX ctx = {};
    // The heap, options and device state must be in place before Fopen, and the heap has to
    // outlive Fclose.
    ctx.heap = HeapCreate(0, 0, 0);
    ctx.printer = &ctx;
    ctx.options = &options;
    ctx.dev = &dev;
    ctx.block_framing = 1;
    Fopen(&ctx);
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i)
            dorwcwrite(&ctx, command.data(), chunk);
    }
    Fclose(&ctx);
    HeapDestroy(ctx.heap);
    // Each iteration makes 1024 writes, so a chunk of 10 counts as 10240 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * int64_t(chunk));
}
BENCHMARK(BM_CommandStream)->Arg(10)->Arg(256)->Arg(4096);

void BM_MemoryStorageWrites(benchmark::State& state) {
    POSTLOG_SetFlags(0);
    const std::vector<BYTE> chunk(4096, 0x55);
    for (auto _ : state) {
        // Creating and deleting the storage is timed too, so each pass grows a new object to 1
        // MiB.
        VSTOR* obj = VSTOR_CreateMemory(0, 4);
        for (int i = 0; i < 256; ++i)
            VSTOR_Write(obj, chunk.data(), DWORD(chunk.size()));
        VSTOR_DeleteObj(obj);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 256 * 4096);
}
BENCHMARK(BM_MemoryStorageWrites);

}  // namespace

BENCHMARK_MAIN();
