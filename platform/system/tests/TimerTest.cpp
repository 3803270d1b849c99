// Multimedia timers on the platform clock: they fire on the thread that made them, once for
// every period the clock moves on there, and killing one never waits.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <mmsystem.h>
#include <windows.h>

#include "platform/testing/Clock.h"
#include "platform/testing/WindowScript.h"

namespace {

// What the callback saw, in the order of the firings. The kill result starts at 1, which is not
// MMSYSERR_NOERROR, so that value can only come from a kill that was really made.
struct Firings {
    std::vector<DWORD> threads;
    std::vector<DWORD_PTR> users;
    UINT killFrom = 0;  // a timer the callback kills on its second firing
    MMRESULT killResult = 1;
};
Firings g_firings;

void CALLBACK record(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    g_firings.threads.push_back(GetCurrentThreadId());
    g_firings.users.push_back(user);
    // The firing has already been added to the list, so a size of 2 means that this is the second
    // one.
    if (g_firings.killFrom && g_firings.threads.size() == 2)
        g_firings.killResult = timeKillEvent(g_firings.killFrom);
}

class Timers : public ::testing::Test {
  protected:
    void SetUp() override {
        // The callback can reach only global state, so what an earlier test recorded must be
        // cleared here.
        g_firings = Firings{};
        platform::clock::fix(SYSTEMTIME{2026, 3, 0, 2, 8, 0, 0, 0});
    }
};

TEST_F(Timers, APeriodicTimerFiresOncePerPeriodOnItsOwnThread) {
    const UINT id = timeSetEvent(10, 0, record, 77, TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    platform::clock::advance(9);
    EXPECT_TRUE(g_firings.threads.empty());
    platform::clock::advance(1);
    ASSERT_EQ(g_firings.threads.size(), 1u);
    platform::clock::advance(10);
    EXPECT_EQ(g_firings.threads.size(), 2u);
    // The clock moved on elsewhere: the timer waits for its own thread.
    std::thread([] { platform::clock::advance(25); }).join();
    EXPECT_EQ(g_firings.threads.size(), 2u);
    // Moving by 0 leaves the time alone but gives this thread's timers their turn. The clock
    // stands at 10 + 10 + 25 = 45 ms, so the periods ending at 30 and 40 are both due, and two
    // firings become four.
    platform::clock::advance(0);
    EXPECT_EQ(g_firings.threads.size(), 4u);
    for (DWORD thread : g_firings.threads)
        EXPECT_EQ(thread, GetCurrentThreadId());
    EXPECT_EQ(g_firings.users, (std::vector<DWORD_PTR>{77, 77, 77, 77}));
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_NOERROR);
    platform::clock::advance(50);
    EXPECT_EQ(g_firings.threads.size(), 4u);
    // The id was killed above, so it no longer names a timer.
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST_F(Timers, ACallbackKillsItsOwnTimerAtOnce) {
    g_firings.killFrom = timeSetEvent(10, 0, record, 1, TIME_PERIODIC);
    // 100 ms hold ten periods, but the kill during the second firing cancels the other eight,
    // although they fall in the same move of the clock.
    platform::clock::advance(100);
    EXPECT_EQ(g_firings.threads.size(), 2u);
    EXPECT_EQ(g_firings.killResult, MMSYSERR_NOERROR);
}

TEST_F(Timers, AOneShotTimerFiresOnceAndBadRequestsMakeNone) {
    ASSERT_NE(timeSetEvent(5, 0, record, 2, TIME_ONESHOT), 0u);
    platform::clock::advance(20);
    EXPECT_EQ(g_firings.threads.size(), 1u);
    // A period of zero, a missing callback and a period of 1000001 ms are each refused, and 0 as
    // the id reports that.
    EXPECT_EQ(timeSetEvent(0, 0, record, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(10, 0, nullptr, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(1000001, 0, record, 0, TIME_PERIODIC), 0u);
}

TEST_F(Timers, SleepOnAFixedClockAndTheThreadsLoopGiveTimersTheirTurn) {
    timeSetEvent(10, 0, record, 3, TIME_PERIODIC);
    Sleep(10);
    EXPECT_EQ(g_firings.threads.size(), 1u);
    std::thread([] { platform::clock::advance(10); }).join();
    // The other thread only made the second period due; handling messages on this thread lets the
    // timer fire.
    platform::testing::drainMessages();
    EXPECT_EQ(g_firings.threads.size(), 2u);
}

}  // namespace
