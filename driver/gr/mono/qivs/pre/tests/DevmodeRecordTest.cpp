// The PDEV's kept DEVMODE record follows the bytes it is asked about, also when they are
// rewritten in place between asks.
#include <gtest/gtest.h>

#include <vector>

#include "common/foundation/DrvDevmode.h"
#include "driver/gr/mono/qivs/pre/DevmodeRecord.h"
#include "driver/gr/mono/qivs/pre/GrException.h"
#include "driver/gr/mono/qivs/pre/PdevLifetime.h"
#include "driver/gr/mono/qivs/pre/tests/GraphicsMachine.h"

namespace graphics_test {
namespace {

class DevmodeRecordTest : public GraphicsMachine {};

// Each step changes something different while the same kept record is asked: the settings, the
// public part alone, and then the buffer itself.
TEST_F(DevmodeRecordTest, FollowsBytesRewrittenInPlace) {
    PDEV* pdev = createPdev();
    std::vector<BYTE> dm = sampleDevmode(9, DMORIENT_PORTRAIT, 600);
    DevmodeRecord& kept = devmodeRecordOf(*pdev);
    EXPECT_EQ(&devmodeRecordOf(*pdev), &kept) << "one record a PDEV";
    EXPECT_EQ(kept.access(dm.data()).getValue(L"documentsize"), L"a4");
    EXPECT_EQ(kept.record(dm.data()).dmPublic.dmPaperSize, 9);

    // The address stays the same, so a record that compared only pointers would still answer a4.
    setSettings(dm, {{L"documentsize", L"a3"}});  // same buffer, new settings
    EXPECT_EQ(kept.access(dm.data()).getValue(L"documentsize"), L"a3");

    DrvDevmode_S changed;
    DrvDevmode::decode(dm.data(), changed);
    // Only the public paper size changes from 9 to 8; the documentsize setting is left at a3, so
    // the two are expected to differ afterwards.
    changed.dmPublic.dmPaperSize = 8;
    DrvDevmode::encode(changed, dm.data());
    EXPECT_EQ(kept.record(dm.data()).dmPublic.dmPaperSize, 8) << "the public part alone changed";
    EXPECT_EQ(kept.access(dm.data()).getValue(L"documentsize"), L"a3");

    const std::vector<BYTE> other = sampleDevmode(9, DMORIENT_LANDSCAPE, 600);
    EXPECT_EQ(kept.access(other.data()).getValue(L"orientation"), L"landscape");
    // Going back to the first buffer must bring back its own settings, not those of the buffer
    // asked last.
    EXPECT_EQ(kept.access(dm.data()).getValue(L"orientation"), L"portrait");
    destroyPdev(pdev);
}

TEST_F(DevmodeRecordTest, AnUnreadableDevmodeHasNoReaderAndIsNotKeptAsOne) {
    PDEV* pdev = createPdev();
    DevmodeRecord& kept = devmodeRecordOf(*pdev);
    std::vector<BYTE> dm = sampleDevmode(9, DMORIENT_PORTRAIT, 600);
    // The damage is done to a copy, so dm stays readable for the last check.
    std::vector<BYTE> broken = dm;
    DrvDevmode_S record;
    DrvDevmode::decode(broken.data(), record);
    record.dmPublic.dmDriverExtra = 0;  // too short for the settings areas
    DrvDevmode::encode(record, broken.data());
    EXPECT_THROW(kept.access(broken.data()), GrException);
    // If the failed bytes had been remembered as already read, this second ask would return a
    // reader instead of throwing.
    EXPECT_THROW(kept.access(broken.data()), GrException) << "asked again";
    // The same kept record must still serve good bytes after the two failures.
    EXPECT_EQ(kept.access(dm.data()).getValue(L"documentsize"), L"a4");
    destroyPdev(pdev);
}

}  // namespace
}  // namespace graphics_test
