/*
 * Opens a device context on the sample printer, starts a document and its first page, and after
 * the test's drawing ends both and returns the decoded records.
 */
#include "driver/gr/mono/qivs/pre/tests/CapturedJob.h"

namespace graphics_test {

void CapturedJob::SetUp() {
    GraphicsMachine::SetUp();
    useCapturingPostProcessor();
}

void CapturedJob::TearDown() {
    // The base TearDown comes last, as the context was created after the base SetUp.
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
    // dc_ keeps its context even when null is returned, so TearDown still deletes it.
    if (!dc_ || StartDocW(dc_, &info) <= 0 || StartPage(dc_) <= 0)
        return nullptr;
    return dc_;
}

std::vector<DisplayList::DecodedRecord> CapturedJob::endJob() {
    EXPECT_GT(EndPage(dc_), 0);
    EXPECT_GT(EndDoc(dc_), 0);
    return capturedRecords();
}

}  // namespace graphics_test
