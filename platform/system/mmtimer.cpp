// winmm's multimedia timers on the platform clock. A timer belongs to the thread that made it
// and fires there only, so its callback never races the thread's windows; a callback runs
// without the table's lock, so it may set or kill timers, its own among them.
#include "platform/system/mmtimer.h"

#include <map>
#include <mutex>
#include <vector>

#include <mmsystem.h>
#include <windows.h>

#include "platform/core/clock.h"
#include "platform/core/root.h"
#include "platform/module/module.h"

namespace platform {

namespace {

constexpr UINT kLongestDelay = 1000000;

struct Timer {
    DWORD thread;
    UINT period;
    uint64_t due;
    bool periodic;
    LPTIMECALLBACK callback;
    DWORD_PTR user;
};

struct Timers {
    std::mutex mutex;
    std::map<UINT, Timer> live;
    UINT lastId = 0;
};

Timers& timers() {
    static Timers* t = [] {
        auto* made = new Timers;
        clock::onAdvance(&runDueTimers);
        registerResetHook([made] {
            std::lock_guard<std::mutex> lock(made->mutex);
            made->live.clear();
        });
        return made;
    }();
    return *t;
}

// The next due firing of one of the thread's timers: its id and callback; false when none is
// due. A one-shot timer goes as it fires; a periodic one moves on by a period.
bool takeDue(DWORD thread, uint64_t now, UINT& id, Timer& fired) {
    Timers& t = timers();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (auto it = t.live.begin(); it != t.live.end(); ++it) {
        Timer& timer = it->second;
        if (timer.thread != thread || timer.due > now)
            continue;
        id = it->first;
        fired = timer;
        if (timer.periodic)
            timer.due += timer.period;
        else
            t.live.erase(it);
        return true;
    }
    return false;
}

}  // namespace

void runDueTimers() {
    const DWORD thread = GetCurrentThreadId();
    const uint64_t now = clock::ticks();
    UINT id = 0;
    Timer fired{};
    while (takeDue(thread, now, id, fired))
        fired.callback(id, 0, fired.user, 0, 0);
}

}  // namespace platform

using namespace platform;

extern "C" MMRESULT timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user,
                                 UINT flags) {
    const UINT kind = flags & ~(TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    if (delay == 0 || delay > kLongestDelay || !callback || kind != TIME_CALLBACK_FUNCTION)
        return 0;
    Timers& t = timers();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (++t.lastId == 0)
        ++t.lastId;
    t.live[t.lastId] = Timer{GetCurrentThreadId(),         delay,    clock::ticks() + delay,
                             (flags & TIME_PERIODIC) != 0, callback, user};
    return t.lastId;
}

extern "C" MMRESULT timeKillEvent(UINT timerId) {
    Timers& t = timers();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.live.erase(timerId) ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
}

namespace {

platform::SystemModuleRegistrar g_winmm(L"winmm.dll",
                                        {{"timeSetEvent", reinterpret_cast<void*>(&timeSetEvent)},
                                         {"timeKillEvent",
                                          reinterpret_cast<void*>(&timeKillEvent)}});

}  // namespace
