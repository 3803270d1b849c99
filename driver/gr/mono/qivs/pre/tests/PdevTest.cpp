// The PDEV's checks and the per-thread settings cache.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "driver/gr/mono/qivs/pre/DdiFunctions.h"
#include "driver/gr/mono/qivs/pre/GrException.h"
#include "driver/gr/mono/qivs/pre/PdevLifetime.h"
#include "driver/gr/mono/qivs/pre/TlsAccess.h"

namespace {

// Made-up handle values, distinct for each n: 1 gives 0x1001, 2 gives 0x1002.
HANDLE printerHandle(int n) {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x1000 + n));
}

// A PDEV whose settings tell the cache entry apart.
struct TestPdev {
    TestPdev() : pdev(createPdev()) { pdev->printer = printerHandle(1); }
    ~TestPdev() { destroyPdev(pdev); }
    PDEV* pdev;
};

}  // namespace

TEST(Pdev, EveryEntryPointRefusesAPdevWithABadTag) {
    TestPdev t;
    DHPDEV good = reinterpret_cast<DHPDEV>(t.pdev);
    TestPdev other;
    DHPDEV fresh = reinterpret_cast<DHPDEV>(other.pdev);
    // With both tags intact the reset succeeds, so the refusals below come from the tag alone.
    EXPECT_TRUE(DrvResetPDEV(good, fresh)) << "outside a document";

    // One bad tag at either end is enough for a refusal. Each is put back before the next round,
    // and the destructor needs a valid PDEV as well.
    for (DWORD* tag : {&t.pdev->tailTag, &t.pdev->headTag}) {
        const DWORD saved = *tag;
        *tag = 0x19651014;
        SetLastError(0);
        EXPECT_EQ(DrvEnableSurface(good), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        SetLastError(0);
        EXPECT_FALSE(DrvResetPDEV(good, fresh));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        SURFOBJ so{};
        so.dhpdev = good;
        SetLastError(0);
        EXPECT_FALSE(DrvStartDoc(&so, nullptr, 1));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        DrvDisablePDEV(good);  // refused: nothing freed
        DrvCompletePDEV(good, reinterpret_cast<HDEV>(1));
        // An accepted call would have stored the handle value 1 here.
        EXPECT_EQ(t.pdev->engineDevice, nullptr);
        *tag = saved;
    }
    SetLastError(0);
    EXPECT_EQ(DrvEnableSurface(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Pdev, AResetOutsideADocumentCarriesOnlyTheSuppressedJob) {
    TestPdev from, to;
    // kDocumentStarted is not set, so neither the page count nor the write failure moves to the
    // new PDEV.
    from.pdev->flags = PdevFlags::kJobSuppressed | PdevFlags::kWriteFailure;
    from.pdev->pageCount = 3;
    EXPECT_TRUE(
        DrvResetPDEV(reinterpret_cast<DHPDEV>(from.pdev), reinterpret_cast<DHPDEV>(to.pdev)));
    EXPECT_EQ(to.pdev->flags, PdevFlags::kJobSuppressed);
    EXPECT_EQ(to.pdev->pageCount, 0);
}

TEST(Pdev, TheDevmodeCopyIsCutOrZeroFilledTo4840Bytes) {
    for (size_t total : {size_t{5000}, size_t{3000}, size_t{220}}) {
        std::vector<BYTE> bytes(total, 0xAB);
        auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
        dm->dmSize = 220;
        // dmSize plus dmDriverExtra gives the total to copy. 5000 is cut, so byte 4839 is the last
        // one kept; 3000 keeps byte 2999 and has zero at 3000; 220 has no driver part at all.
        dm->dmDriverExtra = static_cast<WORD>(total - 220);
        TestPdev t;
        copyDevmode(*t.pdev, dm);
        EXPECT_EQ(t.pdev->bdevmode[total < 4840 ? total - 1 : 4839], 0xAB) << total;
        if (total < 4840) {
            EXPECT_EQ(t.pdev->bdevmode[total], 0) << total;
        }
    }
}

class TlsCache : public ::testing::Test {
  protected:
    void SetUp() override {
        tls_ = TlsAccess::create();
        ASSERT_NE(tls_, nullptr);
    }
    // Frees the entries of the calling thread, here the one that ran the test body.
    void TearDown() override { tls_->freeThread(); }

    // One number marks the whole entry: 7 gives the checksum parts 0xA7 and 0xB7 and the value 7
    // in the settings, the GDIINFO and the geometry, so a mixed-up restore shows.
    void storeDevmode(DWORD n) {
        t_.pdev->settings.resolution = static_cast<WORD>(n);
        GDIINFO gi{};
        gi.ulLogPixelsX = n;
        PaperGeometry g{};
        g.paperSize = static_cast<LONG>(n);
        tls_->store(0xA0 + n, 0xB0 + n, *t_.pdev, &gi, sizeof(gi), g);
    }
    bool cached(DWORD n) { return tls_->find(0xA0 + n, 0xB0 + n, t_.pdev->printer); }

    std::shared_ptr<TlsAccess> tls_;
    TestPdev t_;
};

// Entries 1 to 5 fill the cache and 6 takes the place of 1, the oldest, which leaves 2 to 6.
TEST_F(TlsCache, FiveEntriesReplacedRoundRobin) {
    storeDevmode(1);
    for (DWORD n = 2; n <= 5; ++n)
        storeDevmode(n);
    EXPECT_TRUE(cached(1)) << "a hit after four other DEVMODEs";
    storeDevmode(6);
    EXPECT_FALSE(cached(1)) << "a miss after five";
    for (DWORD n = 2; n <= 6; ++n)
        EXPECT_TRUE(cached(n)) << n;
    // Entry 2 is next in turn to be replaced, so it would be gone if this store had used up a
    // slot.
    storeDevmode(3);  // already stored: replaces nothing
    EXPECT_TRUE(cached(2));
}

TEST_F(TlsCache, RestoreGivesBackWhatWasStoredForThatPrinter) {
    storeDevmode(7);
    PDEV* pdev = t_.pdev;
    // Cleared first, so that the 7 found below can only come from the cache.
    pdev->settings.resolution = 0;
    GDIINFO gi{};
    PaperGeometry g{};
    tls_->restore(0xA7, 0xB7, *pdev, &gi, sizeof(gi), g);
    EXPECT_EQ(pdev->settings.resolution, 7);
    EXPECT_EQ(gi.ulLogPixelsX, 7u);
    EXPECT_EQ(g.paperSize, 7);
    // Another printer, a zero checksum part: no entry.
    EXPECT_FALSE(tls_->find(0xA7, 0xB7, printerHandle(2)));
    // Both checksum parts must match: 0xA7 with 0xB8 is a miss, which find answers with false and
    // restore with an exception.
    EXPECT_THROW(tls_->restore(0xA7, 0xB7 + 1, *pdev, &gi, sizeof(gi), g), GrException);
    tls_->store(0, 0xB9, *pdev, &gi, sizeof(gi), g);
    EXPECT_FALSE(tls_->find(0, 0xB9, pdev->printer));
}

TEST_F(TlsCache, EachThreadHasItsOwnEntries) {
    storeDevmode(1);
    // Starts as true, so the final check fails unless the other thread ran its lookup and missed.
    bool seenElsewhere = true;
    std::thread other([&] {
        seenElsewhere = cached(1);
        // TearDown runs on the main thread, so this thread has to release its own data before it
        // ends.
        tls_->freeThread();
    });
    other.join();
    EXPECT_FALSE(seenElsewhere);
    // The other thread's freeThread left this thread's entry in place.
    EXPECT_TRUE(cached(1));
}
