// The maker's render hook module: on grpre_startjob and grpre_startpage it turns the job's
// settings text into job-language lines and writes them through the writer it is handed, as
// the job text and the page text of the display-list stream.
#include <windows.h>

#include <cwchar>
#include <mutex>
#include <string>

#include "JobLanguageText.h"
#include "common/include/HookInterface.h"
#include "common/include/RenderHookRecords.h"

namespace {

// Every page of a job usually hands the same settings text: the lines of the last page text
// are kept, so that a page does not parse the settings again. They depend on the text alone;
// the job text, written once a job, may hold the clock.
class RenderHook {
  public:
    std::string linesFor(const char* settingsText, renderhook::TextScope scope) {
        if (scope == renderhook::TextScope::Job)
            return renderhook::jobLanguageText(settingsText, scope);
        std::lock_guard<std::mutex> hold(mutex_);
        Last& last = last_;
        if (!last.valid || last.settings != settingsText) {
            last.valid = false;
            last.lines = renderhook::jobLanguageText(settingsText, scope);
            last.settings = settingsText;
            last.valid = true;
        }
        return last.lines;
    }

  private:
    struct Last {
        bool valid = false;
        std::string settings;
        std::string lines;
    };
    std::mutex mutex_;
    Last last_;
};

bool eventScope(const wchar_t* name, renderhook::TextScope& scope) {
    if (!name)
        return false;
    if (std::wcscmp(name, kRenderEventStartJob) == 0)
        scope = renderhook::TextScope::Job;
    else if (std::wcscmp(name, kRenderEventStartPage) == 0)
        scope = renderhook::TextScope::Page;
    else
        return false;
    return true;
}

// b: the event record, c: the PDEV, d: the writer record.
void onRenderEvent(HookHandle hook, const wchar_t* name, void* b, void* c, void* d, void*,
                   int32_t* status) {
    renderhook::TextScope scope;
    const auto* event = static_cast<const RenderEvent_S*>(b);
    const auto* writer = static_cast<const RenderTextWriter_S*>(d);
    if (!hook || !eventScope(name, scope) || !event || !event->settingsText || !writer ||
        !writer->write)
        return;
    const std::string text = static_cast<RenderHook*>(hook)->linesFor(event->settingsText, scope);
    if (text.empty())
        return;
    if (writer->write(c, text.data(), static_cast<ULONG>(text.size())) && status)
        *status = kHookStatusDone;
}

const EventHookEntry kEvents[] = {
    {kHookRenderEvent, reinterpret_cast<void*>(&onRenderEvent)},
};

}  // namespace

QIVS_EXPORT HookHandle ActivateHook(HMODULE, void*, DriverContext*, PrinterHandle*, const wchar_t*,
                                    const wchar_t*, int32_t*) {
    return new RenderHook;
}

QIVS_EXPORT void InActivateHook(HookHandle hook) {
    delete static_cast<RenderHook*>(hook);
}

QIVS_EXPORT int32_t GetEventHookFuncList(int32_t, EventHookFuncList* list) {
    if (!list)
        return 0;
    list->count = static_cast<int32_t>(sizeof(kEvents) / sizeof(kEvents[0]));
    list->entries = kEvents;
    return 1;
}
