// A job of the sample printer whose stream the capture module keeps: an application draws on
// a page of it, and the test reads the page's records back with the reference decoder.
#pragma once

#include <vector>

#include "driver/gr/mono/qivs/displaylist/DisplayListDecoder.h"
#include "driver/gr/mono/qivs/pre/tests/GraphicsMachine.h"

namespace graphics_test {

class CapturedJob : public GraphicsMachine {
  protected:
    void SetUp() override;
    HDC startPageWith(const std::vector<BYTE>& devmode);
    void TearDown() override;

    // A document of A4 portrait at 600 dpi with its first page started; null on failure.
    HDC startPage();
    // The same with the job in raster mode.
    HDC startRasterPage();
    // Ends the page and the document, and decodes the stream's drawing records.
    std::vector<DisplayList::DecodedRecord> endJob();

    HDC dc_ = nullptr;
};

// The last record of type R among records; null when there is none.
template <class R>
const R* lastOf(const std::vector<DisplayList::DecodedRecord>& records) {
    const R* found = nullptr;
    for (const DisplayList::DecodedRecord& r : records)
        if (const auto* body = r.as<R>())
            found = body;
    return found;
}

}  // namespace graphics_test
