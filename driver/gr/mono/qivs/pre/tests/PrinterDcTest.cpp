// Device contexts of the sample printer through the stand-in engine: what an application reads
// with GetDeviceCaps for the sample model's papers and resolutions.
#include <vector>

#include "common/foundation/DrvDevmode.h"
#include "driver/gr/mono/qivs/pre/tests/GraphicsMachine.h"
#include "driver/ui/mono/ddi/interface/datalayer/DriverDevmode.h"

namespace graphics_test {
namespace {

constexpr short kA3 = 8;
constexpr short kA4 = 9;

class PrinterDc : public GraphicsMachine {};

TEST_F(PrinterDc, DeviceCapsOfTheSampleModel) {
    struct Case {
        short paper;
        short orientation;
        short asked;  // dots per inch
        short dpi;
        int physicalWidth;  // pixels
        int physicalHeight;
    };
    // A4 is 210 × 297 mm, A3 297 × 420 mm. The model prints at 600 and 1200 dpi.
    const Case cases[] = {
        {kA4, DMORIENT_PORTRAIT, 600, 600, 4960, 7016},
        {kA4, DMORIENT_PORTRAIT, 1200, 1200, 9921, 14031},
        {kA3, DMORIENT_LANDSCAPE, 600, 600, 9921, 7016},
        {kA3, DMORIENT_LANDSCAPE, 1200, 1200, 19842, 14031},
    };
    for (const Case& c : cases) {
        const std::vector<BYTE> bytes = sampleDevmode(c.paper, c.orientation, c.asked);
        const auto* dm = reinterpret_cast<const DEVMODEW*>(bytes.data());
        HDC dc = CreateDCW(nullptr, kPrinterName.c_str(), nullptr, dm);
        ASSERT_NE(dc, nullptr) << c.paper << " " << c.dpi << ": " << GetLastError();
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), c.dpi) << c.paper;
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), c.dpi) << c.paper;
        EXPECT_NEAR(GetDeviceCaps(dc, PHYSICALWIDTH), c.physicalWidth, 2) << c.paper << c.dpi;
        EXPECT_NEAR(GetDeviceCaps(dc, PHYSICALHEIGHT), c.physicalHeight, 2) << c.paper << c.dpi;
        const int width = GetDeviceCaps(dc, HORZRES);
        const int height = GetDeviceCaps(dc, VERTRES);
        EXPECT_GT(width, 0);
        EXPECT_LE(width + 2 * GetDeviceCaps(dc, PHYSICALOFFSETX),
                  GetDeviceCaps(dc, PHYSICALWIDTH) + 1);
        EXPECT_LE(height, GetDeviceCaps(dc, PHYSICALHEIGHT));
        EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
        EXPECT_EQ(GetDeviceCaps(dc, ASPECTXY), c.dpi * 1414 / 1000);
        EXPECT_TRUE(DeleteDC(dc));
    }
}

// An application's own DEVMODE is carried into the model by the validation: A3 landscape is
// taken, a resolution the model lacks becomes its default.
TEST_F(PrinterDc, AnApplicationsDevmodeIsValidatedIntoTheModel) {
    const DEVMODEW dm = applicationDevmode(kA3, DMORIENT_LANDSCAPE, 300);
    HDC dc = CreateDCW(nullptr, kPrinterName.c_str(), nullptr, &dm);
    ASSERT_NE(dc, nullptr) << GetLastError();
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
    EXPECT_NEAR(GetDeviceCaps(dc, PHYSICALWIDTH), 9921, 2);
    EXPECT_NEAR(GetDeviceCaps(dc, PHYSICALHEIGHT), 7016, 2);
    EXPECT_TRUE(DeleteDC(dc));
}

// A sealed DEVMODE is taken as it is: its zero scale fails the PDEV.
TEST_F(PrinterDc, AZeroScaleFailsTheDeviceContext) {
    std::vector<BYTE> bytes = sampleDevmode(kA4, DMORIENT_PORTRAIT, 600);
    DrvDevmode_S record;
    DrvDevmode::decode(bytes.data(), record);
    record.dmPublic.dmScale = 0;
    record.publicChecksum = DriverDevmode::computePublicChecksum(&record);
    DrvDevmode::encode(record, bytes.data());
    EXPECT_EQ(CreateDCW(nullptr, kPrinterName.c_str(), nullptr,
                        reinterpret_cast<const DEVMODEW*>(bytes.data())),
              nullptr);
}

TEST_F(PrinterDc, WithoutADevmodeThePrintersOwnIsUsed) {
    HDC dc = CreateDCW(nullptr, kPrinterName.c_str(), nullptr, nullptr);
    ASSERT_NE(dc, nullptr) << GetLastError();
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 5100) << "the model's default paper, Letter";
    EXPECT_TRUE(DeleteDC(dc));
}

}  // namespace
}  // namespace graphics_test
