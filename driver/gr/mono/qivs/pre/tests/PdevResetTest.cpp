// DrvResetPDEV inside a document: the job goes on in the new PDEV.
#include <cstring>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/pre/DdiFunctions.h"
#include "driver/gr/mono/qivs/pre/PdevLifetime.h"
#include "driver/gr/mono/qivs/pre/tests/GraphicsMachine.h"

namespace graphics_test {
namespace {

class PdevReset : public GraphicsMachine {
  protected:
    // A PDEV holding a sealed DEVMODE of the sample printer.
    PDEV* pdevWith(const std::vector<BYTE>& devmode) {
        PDEV* pdev = createPdev();
        // A non-null dummy value that stands for an open printer.
        pdev->printer = reinterpret_cast<HANDLE>(1);
        copyDevmode(*pdev, reinterpret_cast<const DEVMODEW*>(devmode.data()));
        made_.push_back(pdev);
        return pdev;
    }
    // The PDEVs go before the base class takes the machine down; a test therefore must not destroy
    // one it got from pdevWith.
    void TearDown() override {
        for (PDEV* p : made_)
            destroyPdev(p);
        GraphicsMachine::TearDown();
    }
    std::vector<PDEV*> made_;
};

TEST_F(PdevReset, TheJobGoesOnInTheNewPdev) {
    PDEV* from = pdevWith(sampleDevmode(9, DMORIENT_PORTRAIT, 600));
    // The paper sizes differ, 9 against 8, so the last check can tell whose DEVMODE the new PDEV
    // holds.
    PDEV* to = pdevWith(sampleDevmode(8, DMORIENT_LANDSCAPE, 600));
    // kDocumentStarted is what makes this a reset inside a document; without it the page count
    // would not carry over.
    from->flags = PdevFlags::kDocumentStarted | PdevFlags::kJobSuppressed;
    from->pageCount = 3;
    from->jobId = 41;
    from->settings.preview = TRUE;
    static const char kName[] = "report";
    // The name is allocated on the old PDEV's own heap, which is why the new PDEV needs a copy: it
    // must outlive that heap.
    from->jobName = static_cast<char*>(HeapAlloc(from->heap, 0, sizeof(kName)));
    std::memcpy(from->jobName, kName, sizeof(kName));
    // The length counts the terminating zero: 7 for "report".
    from->jobNameLength = sizeof(kName);
    from->capsValuesRead = TRUE;
    from->colorDevice = FALSE;

    ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(from), reinterpret_cast<DHPDEV>(to)));
    EXPECT_EQ(to->flags, PdevFlags::kJobSuppressed | PdevFlags::kContinuedAfterReset |
                             PdevFlags::kDocumentStarted);
    // The old PDEV is marked too, so both sides of the reset know that the job went on elsewhere.
    EXPECT_TRUE(from->flags & PdevFlags::kContinuedAfterReset);
    EXPECT_EQ(to->pageCount, 3);
    EXPECT_EQ(to->jobId, 41u);
    ASSERT_NE(to->jobName, nullptr);
    EXPECT_NE(to->jobName, from->jobName) << "a copy on the new PDEV's heap";
    EXPECT_EQ(std::string(to->jobName), "report");
    EXPECT_EQ(to->jobNameLength, from->jobNameLength);
    EXPECT_TRUE(to->settings.preview);
    EXPECT_TRUE(to->capsValuesRead);
    EXPECT_FALSE(to->colorDevice);
    // Without keep print conditions the new PDEV keeps its own DEVMODE.
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(to->bdevmode)->dmPaperSize, 8);
}

}  // namespace
}  // namespace graphics_test
