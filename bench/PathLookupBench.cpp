// Cost of CreateFileW through the platform's path mapping in a folder of n files: a file named
// with its exact case, one named in another case, and one that is missing.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <windows.h>

#include "bench/BenchMachine.h"

namespace {

// A folder C:\Folder with files File0 .. File<n-1>, as old as a folder the machine set up
// earlier (a folder changed within the last second is listed afresh).
void fillFolder(const BenchMachine& machine, int count) {
    const std::string folder = machine.path() + "/Folder";
    ::mkdir(folder.c_str(), 0777);
    for (int i = 0; i < count; ++i) {
        const std::string file = folder + "/File" + std::to_string(i);
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0)
            ::close(fd);
    }
    ::sleep(1);
}

void openRepeatedly(benchmark::State& state, const wchar_t* path) {
    BenchMachine machine;
    fillFolder(machine, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        benchmark::DoNotOptimize(h);
    }
}

void BM_CreateFileExactCase(benchmark::State& state) {
    openRepeatedly(state, L"C:\\Folder\\File7");
}
BENCHMARK(BM_CreateFileExactCase)->Arg(1000);

void BM_CreateFileOtherCase(benchmark::State& state) {
    openRepeatedly(state, L"C:\\FOLDER\\FILE7");
}
BENCHMARK(BM_CreateFileOtherCase)->Arg(1000);

void BM_CreateFileMissing(benchmark::State& state) {
    openRepeatedly(state, L"C:\\Folder\\Missing.txt");
}
BENCHMARK(BM_CreateFileMissing)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
