// Cost of CreateFileW through the platform's path mapping in a folder of n files: a file named
// with its exact case, one named in another case, and one that is missing. Then the other
// calls a job makes hundreds of times on paths: file attributes (also under a missing folder),
// an archive's seek and read of each buffer, the common application-data
// folder, a settings file that is not there, a file's find record, a path mutex's use, a
// locale value from the machine's settings, and a maker module loaded and freed again.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <windows.h>

#include "bench/BenchMachine.h"
#include "platform/testing/MakerLibraries.h"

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

void BM_FileAttributesExisting(benchmark::State& state) {
    BenchMachine machine;
    fillFolder(machine, static_cast<int>(state.range(0)));
    WIN32_FILE_ATTRIBUTE_DATA data;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            GetFileAttributesExW(L"C:\\Folder\\File7", GetFileExInfoStandard, &data));
}
BENCHMARK(BM_FileAttributesExisting)->Arg(1000);

void BM_FileAttributesMissing(benchmark::State& state) {
    BenchMachine machine;
    fillFolder(machine, static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(GetFileAttributesW(L"C:\\Folder\\Missing.txt"));
}
BENCHMARK(BM_FileAttributesMissing)->Arg(1000);

// A file under a folder that is not there, deep in the machine's folders, as a job looks for
// optional data files of features it lacks.
void BM_FileAttributesInMissingFolder(benchmark::State& state) {
    BenchMachine machine;
    const std::string deep = machine.path() + "/ProgramData/Maker/Driver/_common";
    std::filesystem::create_directories(deep);
    ::sleep(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(GetFileAttributesW(
            L"C:\\ProgramData\\Maker\\Driver\\_common\\extension\\plugins\\index.dat"));
}
BENCHMARK(BM_FileAttributesInMissingFolder);

// An archive reader's pattern: a seek before each fill of a small buffer, walking the file.
void BM_SeekAndReadEachBuffer(benchmark::State& state) {
    BenchMachine machine;
    const std::string file = machine.path() + "/archive.bin";
    std::ofstream(file, std::ios::binary) << std::string(64 * 1024, 'z');
    HANDLE h = CreateFileW(L"C:\\archive.bin", GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    char buffer[1024];
    LONGLONG at = 0;
    for (auto _ : state) {
        LARGE_INTEGER to;
        to.QuadPart = at;
        DWORD got = 0;
        SetFilePointerEx(h, to, nullptr, FILE_BEGIN);
        ReadFile(h, buffer, sizeof buffer, &got, nullptr);
        at = (at + got) % (64 * 1024);
        benchmark::DoNotOptimize(buffer);
    }
    CloseHandle(h);
}
BENCHMARK(BM_SeekAndReadEachBuffer);

// A file's times as a job reads them: a find of its plain name.
void BM_FindPlainName(benchmark::State& state) {
    BenchMachine machine;
    fillFolder(machine, static_cast<int>(state.range(0)));
    WIN32_FIND_DATAW data;
    for (auto _ : state) {
        HANDLE h = FindFirstFileW(L"C:\\Folder\\File7", &data);
        if (h != INVALID_HANDLE_VALUE)
            FindClose(h);
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_FindPlainName)->Arg(1000);

// A path mutex around a file access: made, taken, let go and closed, as the foundation does
// around each read of a data file. The name's lock file is kept from its first use.
void BM_PathMutexUse(benchmark::State& state) {
    BenchMachine machine;
    for (auto _ : state) {
        HANDLE m = CreateMutexW(nullptr, FALSE, L"Global\\C:/Folder/File7");
        if (!m || WaitForSingleObject(m, INFINITE) != WAIT_OBJECT_0) {
            state.SkipWithError("the mutex is not taken");
            return;
        }
        ReleaseMutex(m);
        CloseHandle(m);
    }
}
BENCHMARK(BM_PathMutexUse);

// A locale's decimal separator, which reads the machine's settings each time.
void BM_LocaleDecimalSeparator(benchmark::State& state) {
    BenchMachine machine;
    wchar_t separator[8];
    for (auto _ : state)
        benchmark::DoNotOptimize(
            GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8));
}
BENCHMARK(BM_LocaleDecimalSeparator);

void BM_CommonAppDataFolder(benchmark::State& state) {
    BenchMachine machine;
    wchar_t path[MAX_PATH];
    for (auto _ : state)
        benchmark::DoNotOptimize(
            SHGetSpecialFolderPathW(nullptr, path, CSIDL_COMMON_APPDATA, TRUE));
}
BENCHMARK(BM_CommonAppDataFolder);

void BM_SettingOfAMissingFile(benchmark::State& state) {
    BenchMachine machine;
    fillFolder(machine, static_cast<int>(state.range(0)));
    wchar_t value[64];
    for (auto _ : state)
        benchmark::DoNotOptimize(GetPrivateProfileStringW(L"log", L"level", L"0", value, 64,
                                                          L"C:\\Folder\\missing.ini"));
}
BENCHMARK(BM_SettingOfAMissingFile)->Arg(1000);

void BM_MakerModuleLoadedAgain(benchmark::State& state) {
    BenchMachine machine;
    platform::testing::installJobCodeTranslator(L"C:\\Drivers\\");
    ::sleep(1);
    for (auto _ : state) {
        HMODULE m =
            LoadLibraryExW(L"C:\\Drivers\\qjcode64.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!m) {
            state.SkipWithError("the module does not load");
            return;
        }
        FreeLibrary(m);
    }
}
BENCHMARK(BM_MakerModuleLoadedAgain);

}  // namespace

BENCHMARK_MAIN();
