/*
 * Checks that taking and giving back COM uses keeps one count, and that COM is initialised on the
 * thread only below Windows version six. The tests read the shared count after each step, so each
 * must end at zero.
 */
#include <gtest/gtest.h>

#include <combaseapi.h>
#include <windows.h>

#include "common/foundation/CriticalSectionLock.h"
#include "driver/ui/mono/gui/dll/module/ComUse.h"
#include "platform/testing/Machine.h"

namespace {

// Whether COM is initialised on this thread: a further CoInitialize then answers S_FALSE.
bool comInitialised() {
    // A successful answer, S_FALSE included, must be balanced by CoUninitialize, or the probe
    // itself would keep COM alive.
    const HRESULT result = CoInitialize(nullptr);
    if (SUCCEEDED(result))
        CoUninitialize();
    return result == S_FALSE;
}

TEST(ComUse, BelowVersionSixTheFirstUseInitialisesComAndTheLastGivesItBack) {
    // Version 5.1 selects the branch that initialises COM.
    platform::setMachineSetting(L"OsVersion", L"5.1.2600");
    CriticalSectionLock lock;
    lock.initialize();
    acquireComUse(&lock);
    acquireComUse(&lock);
    EXPECT_EQ(comUseCount().count, 2);
    EXPECT_EQ(comUseCount().initFailed, 0);
    EXPECT_TRUE(comInitialised());
    releaseComUse(&lock);
    // One of two uses remains, so COM must still be up.
    EXPECT_TRUE(comInitialised());
    releaseComUse(&lock);
    EXPECT_EQ(comUseCount().count, 0);
    EXPECT_FALSE(comInitialised());
}

TEST(ComUse, FromVersionSixOnlyTheCountChangesAndANullLockChangesNothing) {
    CriticalSectionLock lock;
    lock.initialize();
    acquireComUse(nullptr);
    EXPECT_EQ(comUseCount().count, 0);
    acquireComUse(&lock);
    EXPECT_EQ(comUseCount().count, 1);
    EXPECT_FALSE(comInitialised());
    releaseComUse(nullptr);
    EXPECT_EQ(comUseCount().count, 1);
    releaseComUse(&lock);
    EXPECT_EQ(comUseCount().count, 0);
}

}  // namespace
