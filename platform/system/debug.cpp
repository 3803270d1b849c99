#include <deque>
#include <mutex>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/testing/Recorder.h"
#include "platform/text/codepage.h"

namespace platform {

namespace {

struct Recorder {
    std::mutex mutex;
    std::vector<std::wstring> debugOutput;
    std::vector<MessageBoxRecord> boxes;
    std::deque<int> answers;
};

Recorder& recorder() {
    static Recorder* r = [] {
        auto* rec = new Recorder;
        registerResetHook([rec] {
            std::lock_guard<std::mutex> lock(rec->mutex);
            rec->debugOutput.clear();
            rec->boxes.clear();
            rec->answers.clear();
        });
        return rec;
    }();
    return *r;
}

}  // namespace

std::vector<std::wstring> recordedDebugOutput() {
    Recorder& r = recorder();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.debugOutput;
}

std::vector<MessageBoxRecord> recordedMessageBoxes() {
    Recorder& r = recorder();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.boxes;
}

void scriptMessageBoxAnswers(const std::vector<int>& answers) {
    Recorder& r = recorder();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.answers.assign(answers.begin(), answers.end());
}

}  // namespace platform

extern "C" void OutputDebugStringW(LPCWSTR text) {
    auto& r = platform::recorder();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.debugOutput.push_back(text ? text : L"");
}

extern "C" void OutputDebugStringA(LPCSTR text) {
    // Narrow text is in the machine's ANSI code page.
    OutputDebugStringW(platform::multiByteToWide(text ? text : "").c_str());
}

extern "C" int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    auto& r = platform::recorder();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.boxes.push_back({owner, text ? text : L"", caption ? caption : L"Error", type});
    if (r.answers.empty())
        return IDOK;
    int answer = r.answers.front();
    r.answers.pop_front();
    return answer;
}

extern "C" int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const std::wstring wideText = platform::multiByteToWide(text ? text : "");
    if (!caption)
        return MessageBoxW(owner, wideText.c_str(), nullptr, type);
    return MessageBoxW(owner, wideText.c_str(), platform::multiByteToWide(caption).c_str(), type);
}
