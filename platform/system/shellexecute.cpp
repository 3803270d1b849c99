// shell32's ShellExecuteW: nothing is started on the stand-in machine; every request is
// recorded.
#include <shellapi.h>
#include <windows.h>

#include <mutex>

#include "platform/core/root.h"
#include "platform/module/module.h"
#include "platform/testing/Recorder.h"

namespace {

// ShellExecuteW's answer for a request it carried out: any value above 32.
constexpr ULONG_PTR kStarted = 42;

// The mutex guards the list against calls, reads and resets on different threads.
struct ShellRecorder {
    std::mutex mutex;
    std::vector<platform::ShellExecuteRecord> records;
};

// The static's initializer runs once, even with competing threads, so just one reset hook is
// registered. The recorder is never deleted, which keeps the hook's pointer valid until the
// process ends.
ShellRecorder& recorder() {
    static ShellRecorder* r = [] {
        auto* rec = new ShellRecorder;
        platform::registerResetHook([rec] {
            std::lock_guard<std::mutex> lock(rec->mutex);
            rec->records.clear();
        });
        return rec;
    }();
    return *r;
}

// Null and empty arguments become indistinguishable in the record.
std::wstring textOf(LPCWSTR text) {
    return text ? text : L"";
}

}  // namespace

extern "C" HINSTANCE ShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                                   LPCWSTR directory, INT show) {
    // A request without a file is refused before recording. The error code doubles as the result,
    // since values up to 32 mean failure.
    if (!file || !*file) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(ERROR_FILE_NOT_FOUND));
    }
    ShellRecorder& r = recorder();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.records.push_back(
        {owner, textOf(operation), file, textOf(parameters), textOf(directory), show});
    return reinterpret_cast<HINSTANCE>(kStarted);
}

namespace platform {

// Returns a copy made under the lock, so later requests don't alter it.
std::vector<ShellExecuteRecord> recordedShellExecutes() {
    ShellRecorder& r = recorder();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.records;
}

}  // namespace platform

namespace {

platform::SystemModuleRegistrar g_shell32(L"shell32.dll",
                                          {{"ShellExecuteW",
                                            reinterpret_cast<void*>(&ShellExecuteW)}});

}  // namespace
