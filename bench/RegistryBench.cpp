// Cost of setting and reading many values of one registry key, at n and 8n values: each call
// is a transaction of its own on the store shared by the machine's processes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "bench/BenchMachine.h"

namespace {

std::wstring valueName(int i) {
    return L"scope::Value" + std::to_wstring(i);
}

HKEY createKey() {
    HKEY k = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Bench\\Values", 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &k, nullptr);
    return k;
}

void setAll(HKEY k, int count) {
    const std::vector<BYTE> data(64, 0x41);
    for (int i = 0; i < count; ++i) {
        benchmark::DoNotOptimize(RegSetValueExW(k, valueName(i).c_str(), 0, REG_BINARY, data.data(),
                                                static_cast<DWORD>(data.size())));
    }
}

// Sets n new values into an empty key of a fresh machine.
void BM_SetValues(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto machine = std::make_unique<BenchMachine>();
        HKEY k = createKey();
        state.ResumeTiming();
        setAll(k, count);
        state.PauseTiming();
        RegCloseKey(k);
        machine.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SetValues)->Arg(500)->Arg(4000)->Unit(benchmark::kMillisecond);

// Reads each of a key's n values once, by a name in another case than it was set with.
void BM_ReadValues(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    BenchMachine machine;
    HKEY k = createKey();
    setAll(k, count);
    std::vector<std::wstring> names;
    for (int i = 0; i < count; ++i)
        names.push_back(L"SCOPE::value" + std::to_wstring(i));
    for (auto _ : state) {
        for (const auto& name : names) {
            BYTE data[64];
            DWORD size = sizeof data, type = 0;
            benchmark::DoNotOptimize(
                RegQueryValueExW(k, name.c_str(), nullptr, &type, data, &size));
        }
    }
    RegCloseKey(k);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ReadValues)->Arg(500)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
