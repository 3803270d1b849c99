// The thread's cache of the last driver-default DEVMODE and of the direct-call objects.
#include <gtest/gtest.h>

#include <vector>

#include "common/foundation/DriverContext.h"
#include "driver/ui/mono/ddi/interface/ThreadCache.h"

namespace {

// Filling the whole buffer with one value means a single byte tells which stored DEVMODE came
// back.
std::vector<BYTE> devmodeFilledWith(BYTE value) {
    return std::vector<BYTE>(kDrvDevmodeSize, value);
}

// The cache holds one default. Storing the Lobby printer's drops the Office printer's, so the
// Office lookup gives null again. Names match case-sensitively: "lobby 4536" misses the entry
// stored as "Lobby 4536".
TEST(ThreadCacheTest, AnswersTheLastDefaultForItsPrinterOnly) {
    ThreadCache cache;
    EXPECT_EQ(cache.defaultDevmodeFor(L"Office 4536"), nullptr);
    cache.storeDefaultDevmode(L"Office 4536", devmodeFilledWith(1).data());
    cache.storeDefaultDevmode(L"Lobby 4536", devmodeFilledWith(2).data());
    EXPECT_EQ(cache.defaultDevmodeFor(L"Office 4536"), nullptr);
    EXPECT_EQ(cache.defaultDevmodeFor(L"lobby 4536"), nullptr);
    const DefaultDevmodeCache_S* entry = cache.defaultDevmodeFor(L"Lobby 4536");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::vector<BYTE>(entry->devmode.begin(), entry->devmode.end()),
              devmodeFilledWith(2));
}

TEST(ThreadCacheTest, ReleasingTheDirectCallKeepsTheDefault) {
    ThreadCache cache;
    cache.storeDefaultDevmode(L"Office 4536", devmodeFilledWith(7).data());
    cache.sheetsContext = std::make_unique<DriverContext>(12);
    cache.printerName = L"Office 4536";
    // This clears the direct call's context and printer name, while the default DEVMODE outlives
    // it and can still be looked up by the same name.
    cache.releaseDirectCall();
    EXPECT_EQ(cache.sheetsContext, nullptr);
    EXPECT_TRUE(cache.printerName.empty());
    EXPECT_NE(cache.defaultDevmodeFor(L"Office 4536"), nullptr);
}

}  // namespace
