// Opening an archive and building its index, and reading every entry through the index.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>
#include "common/foundation/ZipArchive.h"
#include "common/foundation/tests/support/ZipBuilder.h"

namespace {

// A machine root of its own for the program (left in /tmp for inspection).
const std::string& machineRoot() {
    static const std::string root = [] {
        char pattern[] = "/tmp/qivs-bench-XXXXXX";
        std::string made = mkdtemp(pattern) ? pattern : "/tmp";
        setenv("QIVS_PLATFORM_ROOT", made.c_str(), 1);
        return made;
    }();
    return root;
}

// An archive of n small JSON entries in folders, as the driver data archive holds them.
std::wstring writeArchive(int n) {
    testsupport::ZipBuilder b;
    for (int i = 0; i < n; ++i) {
        b.file("gui/layout/page" + std::to_string(i) + ".json",
               "{\"page\": " + std::to_string(i) + ", \"items\": [1, 2, 3]}",
               i % 2 ? testsupport::ZipMethod::Stored : testsupport::ZipMethod::Deflated);
    }
    b.write(machineRoot() + "/archive.cfz");
    return L"C:\\archive.cfz";
}

void BM_OpenAndIndex(benchmark::State& state) {
    const std::wstring path = writeArchive(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<ZipArchive> zip(ZipArchive::open(path));
        benchmark::DoNotOptimize(zip->getIndex().size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OpenAndIndex)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

void BM_ReadEveryEntry(benchmark::State& state) {
    const std::wstring path = writeArchive(static_cast<int>(state.range(0)));
    std::unique_ptr<ZipArchive> zip(ZipArchive::open(path));
    const ArchiveIndex index = zip->getIndex();
    for (auto _ : state) {
        for (const auto& entry : index) {
            std::vector<unsigned char> bytes;
            zip->readAt(entry.second, bytes);
            benchmark::DoNotOptimize(bytes.data());
        }
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadEveryEntry)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

}  // namespace

BENCHMARK_MAIN();
