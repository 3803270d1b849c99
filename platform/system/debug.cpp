/*
 * Keeps the debug output and the message-box records a program produces, so that tests can read
 * them back, and holds scripted answers for the boxes. One shared record behind one mutex serves
 * all calls, and readers get copies. Answers are taken in the order scripted.
 */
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
    // Runs once, on first use, and ties the reset hook to the record. The record is never deleted,
    // so the hook's pointer stays good.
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
    // Replaces answers left over from an earlier script.
    r.answers.assign(answers.begin(), answers.end());
}

int takeMessageBoxAnswer() {
    Recorder& r = recorder();
    std::lock_guard<std::mutex> lock(r.mutex);
    // With IDNO alone scripted, the first call gives IDNO and later ones IDOK.
    if (r.answers.empty())
        return IDOK;
    const int answer = r.answers.front();
    r.answers.pop_front();
    return answer;
}

void recordMessageBox(const MessageBoxRecord& box) {
    Recorder& r = recorder();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.boxes.push_back(box);
}

}  // namespace platform

extern "C" void OutputDebugStringW(LPCWSTR text) {
    auto& r = platform::recorder();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Null text still leaves an entry, an empty one.
    r.debugOutput.push_back(text ? text : L"");
}

extern "C" void OutputDebugStringA(LPCSTR text) {
    // Narrow text is in the machine's ANSI code page.
    OutputDebugStringW(platform::multiByteToWide(text ? text : "").c_str());
}
