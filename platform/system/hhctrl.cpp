// hhctrl.ocx: the HTML Help viewer. Nothing is shown; every request is recorded.
#include <htmlhelp.h>
#include <windows.h>

#include <mutex>

#include "platform/core/root.h"
#include "platform/module/module.h"
#include "platform/testing/Recorder.h"

namespace {

// The mutex guards the records, because requests, reads and the reset hook may come from different
// threads.
struct HelpRecorder {
    std::mutex mutex;
    std::vector<platform::HtmlHelpRecord> records;
};

HelpRecorder& recorder() {
    // Made once, on first use, together with its reset hook. It is never deleted, so the pointer
    // the hook captured stays valid until the process ends.
    static HelpRecorder* r = [] {
        auto* rec = new HelpRecorder;
        platform::registerResetHook([rec] {
            std::lock_guard<std::mutex> lock(rec->mutex);
            rec->records.clear();
        });
        return rec;
    }();
    return *r;
}

}  // namespace

extern "C" HWND HtmlHelpW(HWND owner, LPCWSTR file, UINT command, DWORD_PTR data) {
    HelpRecorder& r = recorder();
    std::lock_guard<std::mutex> lock(r.mutex);
    // A null file is recorded as an empty string.
    r.records.push_back({owner, file ? file : L"", command, data});
    // Gives the owner back as the help window, so a call without an owner returns null.
    return owner;
}

namespace platform {

std::vector<HtmlHelpRecord> recordedHtmlHelp() {
    HelpRecorder& r = recorder();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The copy is made while the lock is held.
    return r.records;
}

}  // namespace platform

namespace {

platform::SystemModuleRegistrar g_hhctrl(L"hhctrl.ocx",
                                         {{"HtmlHelpW", reinterpret_cast<void*>(&HtmlHelpW)}});

}  // namespace
