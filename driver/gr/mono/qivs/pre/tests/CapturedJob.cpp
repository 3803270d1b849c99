#include "driver/gr/mono/qivs/pre/tests/CapturedJob.h"

#include <algorithm>
#include <string>

#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace graphics_test {
namespace {

const wchar_t kCaptureModule[] = L"spoolcapture.dll";

std::wstring captureModuleFixture() {
    std::string linux = std::string(QIVS_GR_FIXTURES) + "/spoolcapture.dll";
    std::replace(linux.begin(), linux.end(), '/', '\\');
    return L"Z:" + std::wstring(linux.begin(), linux.end());
}

}  // namespace

void CapturedJob::SetUp() {
    GraphicsMachine::SetUp();
    ASSERT_TRUE(CopyFileW(captureModuleFixture().c_str(), (driverFolder() + kCaptureModule).c_str(),
                          FALSE));
    ASSERT_TRUE(WritePrivateProfileStringW(L"gr_scope", L"GraphicsCore_DllName", kCaptureModule,
                                           (driverFolder() + L"qivscl.ini").c_str()));
}

void CapturedJob::TearDown() {
    if (dc_)
        DeleteDC(dc_);
    GraphicsMachine::TearDown();
}

HDC CapturedJob::startPage() {
    return startPageWith(sampleDevmode(9, DMORIENT_PORTRAIT, 600));
}

HDC CapturedJob::startRasterPage() {
    std::vector<BYTE> bytes = sampleDevmode(9, DMORIENT_PORTRAIT, 600);
    setSettings(bytes, {{L"graphicsmode", L"raster"}});
    return startPageWith(bytes);
}

HDC CapturedJob::startPageWith(const std::vector<BYTE>& bytes) {
    dc_ = CreateDCW(nullptr, kPrinterName.c_str(), nullptr,
                    reinterpret_cast<const DEVMODEW*>(bytes.data()));
    DOCINFOW info{sizeof(DOCINFOW), L"brushes", nullptr, nullptr, 0};
    if (!dc_ || StartDocW(dc_, &info) <= 0 || StartPage(dc_) <= 0)
        return nullptr;
    return dc_;
}

std::vector<DisplayList::DecodedRecord> CapturedJob::endJob() {
    EXPECT_GT(EndPage(dc_), 0);
    EXPECT_GT(EndDoc(dc_), 0);
    const std::string bin =
        platform::testing::readFile(platform::hostPath(L"C:\\spoolcapture.bin"));
    const DisplayList::DecodedStream stream =
        DisplayList::DisplayListDecoder::decodeStream(std::vector<uint8_t>(bin.begin(), bin.end()));
    EXPECT_TRUE(stream.ok()) << stream.error;
    std::vector<DisplayList::DecodedRecord> out;
    for (const DisplayList::DecodedItem& item : stream.items)
        out.insert(out.end(), item.records.begin(), item.records.end());
    return out;
}

}  // namespace graphics_test
