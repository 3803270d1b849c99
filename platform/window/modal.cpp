// Modal loops that never block: each turn drains the thread's posted messages and runs one
// step of the test's script; with neither left the window ends as Escape would, and the loop
// records that. Also the record of MessageBeep's sounds.
#include "platform/core/root.h"
#include "platform/testing/WindowScript.h"
#include "platform/window/Window.h"

namespace platform::window {

namespace {

struct Records {
    std::mutex mutex;
    std::vector<ModalEndRecord> modalEnds;
    std::vector<UINT> beeps;
};

Records& records() {
    static Records* r = [] {
        auto* made = new Records;
        registerResetHook([made] {
            std::lock_guard<std::mutex> lock(made->mutex);
            made->modalEnds.clear();
            made->beeps.clear();
        });
        return made;
    }();
    return *r;
}

// Bounds that keep a loop finite when windows keep posting to themselves.
constexpr size_t kMessagesPerTurn = 10000;
constexpr int kIdleTurns = 16;

bool popStep(std::function<void()>& step) {
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    ThreadState& s = thisThread();
    if (s.steps.empty())
        return false;
    step = std::move(s.steps.front());
    s.steps.pop_front();
    return true;
}

std::wstring captionOf(HWND h) {
    WindowPtr w = findWindow(h);
    return w ? w->text : L"";
}

}  // namespace

void recordModalEnd(const ModalEndRecord& r) {
    Records& rec = records();
    std::lock_guard<std::mutex> lock(rec.mutex);
    rec.modalEnds.push_back(r);
}

void runModal(HWND window, const std::function<bool()>& ended,
              const std::function<void()>& escape) {
    thisThread().modal.push_back(window);
    int busyTurns = 0;
    while (!ended() && IsWindow(window)) {
        const size_t ran = drainPosted(kMessagesPerTurn);
        if (ended() || !IsWindow(window))
            break;
        std::function<void()> step;
        if (popStep(step)) {
            step();
            busyTurns = 0;
            continue;
        }
        // Messages that keep coming without a script left get a few turns, then the end.
        if (ran && ++busyTurns < kIdleTurns)
            continue;
        recordModalEnd(ModalEndRecord{window, captionOf(window), false});
        escape();
        if (!ended() && IsWindow(window))
            EndDialog(window, IDCANCEL);
        break;
    }
    if (IsWindow(window)) {
        INT_PTR result = 0;
        if (dialogEnded(window, result)) {
            Records& rec = records();
            std::lock_guard<std::mutex> lock(rec.mutex);
            if (rec.modalEnds.empty() || rec.modalEnds.back().window != window)
                rec.modalEnds.push_back(ModalEndRecord{window, captionOf(window), true});
        }
    }
    std::vector<HWND>& modal = thisThread().modal;
    if (!modal.empty())
        modal.pop_back();
}

}  // namespace platform::window

namespace platform::testing {

std::vector<ModalEnd> recordedModalEnds() {
    window::Records& rec = window::records();
    std::lock_guard<std::mutex> lock(rec.mutex);
    std::vector<ModalEnd> out;
    for (const window::ModalEndRecord& r : rec.modalEnds)
        out.push_back(ModalEnd{r.window, r.caption, !r.scripted});
    return out;
}

std::vector<UINT> recordedBeeps() {
    window::Records& rec = window::records();
    std::lock_guard<std::mutex> lock(rec.mutex);
    return rec.beeps;
}

}  // namespace platform::testing

extern "C" BOOL MessageBeep(UINT type) {
    platform::window::Records& rec = platform::window::records();
    std::lock_guard<std::mutex> lock(rec.mutex);
    rec.beeps.push_back(type);
    return TRUE;
}
