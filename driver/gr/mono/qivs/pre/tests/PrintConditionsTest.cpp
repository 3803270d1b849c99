// Print conditions carried over a reset inside a document.
#include <vector>

#include "common/foundation/DrvDevmode.h"
#include "driver/gr/mono/qivs/pre/PrintConditions.h"
#include "driver/gr/mono/qivs/pre/tests/GraphicsMachine.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmode.h"

namespace graphics_test {
namespace {

// Checks which settings of an earlier DEVMODE survive when they are carried into a later one. The
// two buffers get opposite values in the fields of interest, partly as named settings and partly
// through a decoded record that is encoded back, so each result shows which side won.
class PrintConditions : public GraphicsMachine {};

DrvDevmode_S recordOf(const std::vector<BYTE>& bytes) {
    DrvDevmode_S record;
    DrvDevmode::decode(bytes.data(), record);
    return record;
}

TEST_F(PrintConditions, TheNewDevmodeKeepsTheOldSettingsButThePagesOwn) {
    std::vector<BYTE> before = sampleDevmode(9, DMORIENT_PORTRAIT, 600);
    setSettings(before, {{L"tonersaving", L"on"}, {L"duplex", L"longedge"}});
    std::vector<BYTE> after = sampleDevmode(8, DMORIENT_LANDSCAPE, 1200);
    setSettings(after, {{L"tonersaving", L"off"}, {L"duplex", L"off"}});
    {
        DrvDevmode_S r = recordOf(before);
        r.dmPublic.dmCopies = 1;
        r.dmPublic.dmCollate = 1;
        DrvDevmode::encode(r, before.data());
        r = recordOf(after);
        r.dmPublic.dmCopies = 4;
        r.dmPublic.dmCollate = 0;
        DrvDevmode::encode(r, after.data());
    }

    // The carry-over writes into its second buffer, so it gets a copy. The first call must leave
    // that copy equal to after, which lets the second call start from the new settings.
    std::vector<BYTE> kept = after;
    carryOverPrintConditions(before.data(), kept.data(), false);
    EXPECT_EQ(kept, after) << "nothing changes without the capability's keep";

    carryOverPrintConditions(before.data(), kept.data(), true);
    const DrvDevmode_S r = recordOf(kept);
    EXPECT_EQ(r.dmPublic.dmPaperSize, 8);
    EXPECT_EQ(r.dmPublic.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(r.dmPublic.dmPrintQuality, 1200);
    EXPECT_EQ(r.dmPublic.dmCopies, 4);
    EXPECT_EQ(r.dmPublic.dmCollate, 1) << "not a page's field: the old one";
    EXPECT_EQ(settingOf(kept, L"documentsize"), L"a3");
    EXPECT_EQ(settingOf(kept, L"resolution"), L"1200x1200dpi");
    // Duplex counts as the page's own and stays off, although the old buffer had longedge;
    // tonersaving comes back from the old one.
    EXPECT_EQ(settingOf(kept, L"duplex"), L"off");
    EXPECT_EQ(settingOf(kept, L"tonersaving"), L"on");
    EXPECT_TRUE(DriverDevmode::verifyPrivateChecksum(&r));
}

}  // namespace
}  // namespace graphics_test
