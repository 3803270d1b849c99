// Stopping the Spooler service with its dependants and starting them again, on the fixed
// stand-in clock.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "installer/support/DetailLog.h"
#include "installer/support/SpoolerInfomation.h"
#include "installer/support/tests/InstallerTestSupport.h"
#include "installer/support/tests/SpoolerTestSupport.h"
#include "platform/testing/Clock.h"
#include "platform/testing/Machine.h"

namespace {

using namespace installertest;

// Stops the Spooler and the running services that depend on it, starts them again, and follows
// both through the lists kept in CSpoolerInfomation, the progress events gathered here and the
// time that passes on the fixed clock. Services stop from the outermost dependant inwards, and the
// lists hold them in the reverse order, so a start that reads from the head brings up the Spooler
// before what needs it. A start therefore depends on an earlier stop by the same object. Machine
// settings must be made before the call they are meant to affect.
std::vector<std::string> g_events;

// Turns each callback into one text, the event number followed by the service's display name: "1
// Print Spooler". An event without a name, such as the poll event, is the bare number "4".
void recordProgress(DWORD dwEvent, LPCSTR pszText, LPARAM lParam1, LPARAM lParam2) {
    EXPECT_EQ(lParam1, 0);
    EXPECT_EQ(lParam2, 0);
    g_events.push_back(std::to_string(dwEvent) + (pszText ? std::string(" ") + pszText : ""));
}

std::vector<std::string> listOf(const CStringList& list) {
    std::vector<std::string> out;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        out.push_back(list.GetNext(pos).GetString());
    return out;
}

DWORD stateOf(const char* name) {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = OpenServiceA(manager, name, SERVICE_QUERY_STATUS);
    // Zero is not a valid service state, so a service that cannot be opened or queried does not
    // pass for a stopped or running one.
    SERVICE_STATUS status = {};
    QueryServiceStatus(service, &status);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return status.dwCurrentState;
}

class SpoolerServiceControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        useSystem(kOsKindWin7, TRUE);
        platform::clock::fix(SYSTEMTIME{2026, 6, 1, 1, 8, 0, 0, 0});
        kSetDetailLogSetting(TRUE, "C:\\service.log", 0);
        // The events are global and would otherwise carry over from the test before.
        g_events.clear();
    }
    void TearDown() override {
        kSetDetailLogSetting(FALSE, nullptr, 0);
        platform::clock::release();
        useSystem(0, FALSE);
    }
    static ULONGLONG now() { return GetTickCount64(); }
    CSpoolerInfomation state;
};

TEST_F(SpoolerServiceControlTest, WithoutDependantsOnlyTheSpoolerStopsAndStarts) {
    // The fields are service name, display name, state and the service it depends on. State 4 is
    // SERVICE_RUNNING, and the empty last field makes this service independent of the Spooler.
    platform::setMachineSetting(L"Services", L"Other|Other Service|4|");
    state.kStopSpoolerService(&recordProgress);
    EXPECT_EQ(listOf(state.m_lstStoppedServiceNames), (std::vector<std::string>{"Spooler"}));
    EXPECT_EQ(listOf(state.m_lstStoppedServiceDisplayNames),
              (std::vector<std::string>{"Print Spooler"}));
    EXPECT_EQ(g_events, (std::vector<std::string>{"1 Print Spooler", "3 Print Spooler"}));
    EXPECT_EQ(stateOf("Spooler"), SERVICE_STOPPED);
    EXPECT_EQ(stateOf("Other"), SERVICE_RUNNING);

    g_events.clear();
    EXPECT_TRUE(state.kStartSpoolerService(&recordProgress));
    EXPECT_EQ(g_events, (std::vector<std::string>{"6 Print Spooler", "7 Print Spooler"}));
    EXPECT_EQ(stateOf("Spooler"), SERVICE_RUNNING);
    // The start leaves the lists as they are.
    EXPECT_EQ(listOf(state.m_lstStoppedServiceNames), (std::vector<std::string>{"Spooler"}));
}

TEST_F(SpoolerServiceControlTest, DependantsStopFirstAndStartAfterTheSpooler) {
    // Web depends on the Spooler only through Fax, so the stop has to follow the chain. Idle
    // depends on it directly but is already stopped (state 1), so it enters neither list and is
    // not started afterwards.
    platform::setMachineSetting(L"Services",
                                L"Fax|Fax Service|4|Spooler;"
                                L"Web|Web Print|4|Fax;"
                                L"Idle|Idle Helper|1|Spooler");
    platform::setMachineSetting(L"Service.Fax", L"stopMs=1200,stopHint=1000");
    state.kStopSpoolerService(&recordProgress);
    EXPECT_EQ(listOf(state.m_lstStoppedServiceNames),
              (std::vector<std::string>{"Spooler", "Fax", "Web"}));
    EXPECT_EQ(listOf(state.m_lstStoppedServiceDisplayNames),
              (std::vector<std::string>{"Print Spooler", "Fax Service", "Web Print"}));
    // Fax stops within its budget of 1600 ms: three polls, each with event 4.
    EXPECT_EQ(g_events, (std::vector<std::string>{"1 Web Print", "3 Web Print", "1 Fax Service",
                                                  "4", "4", "4", "3 Fax Service", "1 Print Spooler",
                                                  "3 Print Spooler"}));
    g_events.clear();
    // The callback is optional: with null the services start just the same and no event arrives.
    EXPECT_TRUE(state.kStartSpoolerService(nullptr));
    EXPECT_TRUE(g_events.empty());
    for (const char* name : {"Spooler", "Fax", "Web"})
        EXPECT_EQ(stateOf(name), SERVICE_RUNNING) << name;
    EXPECT_EQ(stateOf("Idle"), SERVICE_STOPPED);
}

TEST_F(SpoolerServiceControlTest, ADependantThatDoesNotStopEndsTheStopAfter61Polls) {
    platform::setMachineSetting(L"Services", L"Fax|Fax Service|4|Spooler");
    platform::setMachineSetting(L"Service.Fax", L"stopMs=-1,stopHint=0");
    const ULONGLONG start = now();
    state.kStopSpoolerService(&recordProgress);
    // Each poll waits 500 ms, so 61 of them take 30500 ms. The comparison can be exact because the
    // clock moves only with the waits.
    EXPECT_EQ(now() - start, 61u * 500u);
    // One event 1 before the stop request, 61 polls and the closing event 2 make 63.
    ASSERT_EQ(g_events.size(), 63u);
    EXPECT_EQ(g_events.front(), "1 Fax Service");
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "4"), 61);
    EXPECT_EQ(g_events.back(), "2 Fax Service");
    // The stop gives up at the dependant and does not go on to the Spooler, which keeps running.
    EXPECT_TRUE(state.m_lstStoppedServiceNames.IsEmpty());
    EXPECT_EQ(stateOf("Spooler"), SERVICE_RUNNING);
    EXPECT_NE(
        readMachineFile("C:\\service.log").find("can not stop Service. [Fax] dwCurrentState=[3]"),
        std::string::npos);
    // Nothing was stopped, so nothing starts.
    EXPECT_TRUE(state.kStartSpoolerService(&recordProgress));
    EXPECT_EQ(g_events.size(), 63u);
}

TEST_F(SpoolerServiceControlTest, TheSpoolersBrokenPipeCountsAsStoppedAfterTwoSeconds) {
    // 109 is ERROR_BROKEN_PIPE. The stop request itself fails with it, yet the service is recorded
    // as stopped after a wait of 2000 ms, so a later start will include it.
    platform::setMachineSetting(L"Service.Spooler", L"controlError=109");
    const ULONGLONG start = now();
    state.kStopSpoolerService(&recordProgress);
    EXPECT_EQ(now() - start, 2000u);
    EXPECT_EQ(listOf(state.m_lstStoppedServiceNames), (std::vector<std::string>{"Spooler"}));
    EXPECT_EQ(g_events.back(), "3 Print Spooler");
}

TEST_F(SpoolerServiceControlTest, AServiceStillStartingIsStartedAgainAndCountsAsRunning) {
    platform::setMachineSetting(L"Service.Spooler", L"startMs=2000");
    state.kStopSpoolerService(nullptr);
    ASSERT_EQ(listOf(state.m_lstStoppedServiceNames), (std::vector<std::string>{"Spooler"}));
    EXPECT_TRUE(state.kStartSpoolerService(&recordProgress));
    EXPECT_EQ(g_events, (std::vector<std::string>{"6 Print Spooler", "7 Print Spooler"}));
    // 1056 is ERROR_SERVICE_ALREADY_RUNNING. This refusal of StartService is logged, but the start
    // still ends with TRUE and event 7.
    EXPECT_NE(readMachineFile("C:\\service.log")
                  .find("kStartSpoolerService() return FALSE (3) LastError=1056 StartService fail. "
                        "[Spooler]"),
              std::string::npos);
}

TEST_F(SpoolerServiceControlTest, StartFailures) {
    platform::setMachineSetting(L"Services", L"Fax|Fax Service|4|Spooler");
    state.kStopSpoolerService(nullptr);
    // All three starts below work from this one pair of names, since a start does not empty the
    // lists.
    ASSERT_EQ(state.m_lstStoppedServiceNames.GetCount(), 2);

    // A refused start ends the start with FALSE and sends no event for it.
    platform::setMachineSetting(L"Service.Spooler", L"startError=1058");
    EXPECT_FALSE(state.kStartSpoolerService(&recordProgress));
    // Fax comes second in the list and has no event, so the first failure ends the whole start.
    EXPECT_EQ(g_events, (std::vector<std::string>{"6 Print Spooler"}));

    // A service that reports a Win32 exit code while it starts fails the start.
    platform::setMachineSetting(L"Service.Spooler", L"startMs=5000,exitCode=1067");
    g_events.clear();
    EXPECT_FALSE(state.kStartSpoolerService(&recordProgress));
    EXPECT_NE(readMachineFile("C:\\service.log").find("return FALSE (4) LastError="),
              std::string::npos);

    // A service that has gone cannot be opened: event 5.
    platform::setMachineSetting(L"Service.Spooler", L"");
    // Moves past the 5000 ms start of the step before, so that the Spooler is no longer starting.
    platform::clock::advance(10000);
    // Takes Fax off the machine while its name is still in the list. The Spooler succeeds with 6
    // and 7, then Fax gives 6 and 5.
    platform::setMachineSetting(L"Services", L"");
    g_events.clear();
    EXPECT_FALSE(state.kStartSpoolerService(&recordProgress));
    EXPECT_EQ(g_events, (std::vector<std::string>{"6 Print Spooler", "7 Print Spooler",
                                                  "6 Fax Service", "5 Fax Service"}));
}

}  // namespace
