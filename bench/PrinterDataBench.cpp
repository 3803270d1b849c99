// Cost of printer-data reads and writes through the stand-in spooler, whose printers and their
// data live in the registry store.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <windows.h>

#include "bench/BenchMachine.h"
#include "platform/testing/PrinterSetup.h"

namespace {

HANDLE setUp(int values, size_t valueBytes) {
    platform::PrinterSetup s;
    s.printerName = L"Bench";
    s.driverName = L"Bench Driver";
    platform::addPrinter(s);
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    OpenPrinterW(const_cast<LPWSTR>(L"Bench"), &h, &d);
    std::vector<BYTE> data(valueBytes, 0x41);
    for (int i = 0; i < values; ++i) {
        std::wstring name = L"scope::value" + std::to_wstring(i);
        SetPrinterDataW(h, const_cast<LPWSTR>(name.c_str()), REG_BINARY, data.data(),
                        static_cast<DWORD>(data.size()));
    }
    return h;
}

void BM_GetPrinterDataDword(benchmark::State& state) {
    BenchMachine machine;
    HANDLE h = setUp(static_cast<int>(state.range(0)), 64);
    DWORD one = 1;
    SetPrinterDataW(h, const_cast<LPWSTR>(L"ui_scope::x"), REG_DWORD,
                    reinterpret_cast<LPBYTE>(&one), 4);
    for (auto _ : state) {
        DWORD v = 0, type = 0, needed = 0;
        benchmark::DoNotOptimize(GetPrinterDataW(h, const_cast<LPWSTR>(L"ui_scope::x"), &type,
                                                 reinterpret_cast<LPBYTE>(&v), 4, &needed));
    }
    ClosePrinter(h);
}
BENCHMARK(BM_GetPrinterDataDword)->Arg(10)->Arg(1000);

void BM_SetPrinterDataDword(benchmark::State& state) {
    BenchMachine machine;
    HANDLE h = setUp(static_cast<int>(state.range(0)), 64);
    DWORD v = 0;
    for (auto _ : state) {
        ++v;
        benchmark::DoNotOptimize(SetPrinterDataW(h, const_cast<LPWSTR>(L"ui_scope::x"), REG_DWORD,
                                                 reinterpret_cast<LPBYTE>(&v), 4));
    }
    ClosePrinter(h);
}
BENCHMARK(BM_SetPrinterDataDword)->Arg(10)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
