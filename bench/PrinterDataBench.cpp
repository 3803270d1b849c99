// Cost of printer-data reads and writes through the stand-in spooler, whose printers and their
// data live in the registry store.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <windows.h>

#include "bench/BenchMachine.h"
#include "platform/testing/PrinterSetup.h"

namespace {

// Gives the printer that many REG_BINARY values, scope::value0 upwards, each valueBytes long, so a
// benchmark can vary how much data lies beside the value it uses. The caller closes the returned
// handle, which stays null if the printer does not open.
HANDLE setUp(int values, size_t valueBytes) {
    platform::PrinterSetup s;
    s.printerName = L"Bench";
    s.driverName = L"Bench Driver";
    platform::addPrinter(s);
    // Setting printer data needs administer access, which a handle opened with null defaults does
    // not ask for.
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
    // Made before the printer is added and, as a local, destroyed only after ClosePrinter has run.
    BenchMachine machine;
    HANDLE h = setUp(static_cast<int>(state.range(0)), 64);
    // setUp never writes ui_scope::x, so it is stored here, before the timed loop, for the reads
    // to find.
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
        // Each write carries a different number from the one before. The first pass creates the
        // value and later passes replace it.
        ++v;
        benchmark::DoNotOptimize(SetPrinterDataW(h, const_cast<LPWSTR>(L"ui_scope::x"), REG_DWORD,
                                                 reinterpret_cast<LPBYTE>(&v), 4));
    }
    ClosePrinter(h);
}
BENCHMARK(BM_SetPrinterDataDword)->Arg(10)->Arg(1000);

// A printer with a DEVMODE of the driver's size, which every level-2 record carries.
HANDLE setUpInstalledPrinter() {
    platform::PrinterSetup s;
    s.printerName = L"Bench";
    s.driverName = L"Bench Driver";
    s.comment = L"A printer of the benchmark";
    s.location = L"Second floor";
    s.devMode.assign(4840, 0x5A);
    auto* dm = reinterpret_cast<DEVMODEW*>(s.devMode.data());
    dm->dmSize = sizeof(DEVMODEW);
    // The two sizes must add up to the whole buffer, because a DEVMODE's length is read from them:
    // with a 220-byte DEVMODEW, 4840 - 220 = 4620 driver bytes. The other fields keep the 0x5A
    // fill.
    dm->dmDriverExtra = static_cast<WORD>(s.devMode.size() - sizeof(DEVMODEW));
    HANDLE h = nullptr;
    // If the printer is not added the handle stays null, which benchRecordReads reports as an
    // error.
    if (platform::addPrinter(s))
        OpenPrinterW(const_cast<LPWSTR>(L"Bench"), &h, nullptr);
    return h;
}

// A record read as the driver's modules read it, the size first, then the record, on an
// installed printer.
template <typename Get>
void benchRecordReads(benchmark::State& state, Get get) {
    BenchMachine machine;
    HANDLE h = setUpInstalledPrinter();
    if (!h) {
        state.SkipWithError("the printer was not installed");
        return;
    }
    for (auto _ : state) {
        DWORD needed = 0;
        get(h, nullptr, 0, &needed);
        // Sized from the first call's answer and allocated anew on each pass, so the time covers
        // both calls and the allocation.
        std::vector<BYTE> info(needed);
        benchmark::DoNotOptimize(get(h, info.data(), needed, &needed));
    }
    ClosePrinter(h);
}

void BM_GetPrinterLevel2(benchmark::State& state) {
    benchRecordReads(state, [](HANDLE h, BYTE* info, DWORD size, DWORD* needed) {
        return GetPrinterW(h, 2, info, size, needed);
    });
}
BENCHMARK(BM_GetPrinterLevel2);

void BM_GetPrinterDriverLevel3(benchmark::State& state) {
    benchRecordReads(state, [](HANDLE h, BYTE* info, DWORD size, DWORD* needed) {
        // The null environment asks for the driver of the caller's own platform.
        return GetPrinterDriverW(h, nullptr, 3, info, size, needed);
    });
}
BENCHMARK(BM_GetPrinterDriverLevel3);

}  // namespace

BENCHMARK_MAIN();
