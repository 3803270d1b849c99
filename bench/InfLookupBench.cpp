// Cost of finding a keyed line in an INF of n lines through the Setup API: the last key of a
// [SourceDisksFiles] section (what the driver catalogue asks once per copied file), and the
// line of a key that is missing. Either stays the same whatever n is.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include <setupapi.h>
#include <windows.h>

#include "bench/BenchMachine.h"

namespace {

// C:\Big.inf with n keyed lines in [SourceDisksFiles]; the INF opened.
HINF openBigInf(const BenchMachine& machine, int count) {
    std::ofstream out(machine.path() + "/Big.inf", std::ios::binary);
    out << "[Version]\r\nSignature=\"$Windows NT$\"\r\n[SourceDisksFiles]\r\n";
    for (int i = 0; i < count; ++i)
        out << "F" << i << ".DLL=1\r\n";
    out.close();
    return SetupOpenInfFileA("C:\\Big.inf", nullptr, INF_STYLE_WIN4, nullptr);
}

void findRepeatedly(benchmark::State& state, bool present) {
    BenchMachine machine;
    const int count = static_cast<int>(state.range(0));
    HINF inf = openBigInf(machine, count);
    if (inf == INVALID_HANDLE_VALUE) {
        state.SkipWithError("the INF does not open");
        return;
    }
    const std::string key = present ? "f" + std::to_string(count - 1) + ".dll" : "MISSING.DLL";
    for (auto _ : state) {
        INFCONTEXT context{};
        benchmark::DoNotOptimize(
            SetupFindFirstLineA(inf, "SourceDisksFiles", key.c_str(), &context));
    }
    SetupCloseInfFile(inf);
}

void BM_InfFindLastKey(benchmark::State& state) {
    findRepeatedly(state, true);
}
BENCHMARK(BM_InfFindLastKey)->Arg(1000)->Arg(100000);

void BM_InfFindMissingKey(benchmark::State& state) {
    findRepeatedly(state, false);
}
BENCHMARK(BM_InfFindMissingKey)->Arg(1000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
