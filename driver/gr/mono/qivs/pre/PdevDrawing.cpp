/*
 * Connects the display-list writer to its PDEV: records are allocated on the PDEV's heap and a
 * failed write becomes a PDEV flag, which later stops drawing calls in drawingPdev.
 */
#include "driver/gr/mono/qivs/pre/PdevDrawing.h"

#include "driver/gr/mono/qivs/pre/DeviceDescription.h"

void* PdevRecordHost::allocate(size_t bytes) {
    return HeapAlloc(pdev_.heap, 0, bytes);
}

void PdevRecordHost::release(void* block) {
    HeapFree(pdev_.heap, 0, block);
}

void PdevRecordHost::setWriteFailure() {
    pdev_.flags |= PdevFlags::kWriteFailure;
}

// Pass-through mode hands the application's first page over as it comes.
bool PdevRecordHost::dropsPageDrawing() const {
    return firstPassThroughPage(pdev_);
}

bool firstPassThroughPage(const PDEV& pdev) {
    return pdev.settings.passThrough && pdev.pageCount <= 1;
}

DisplayListWriter& displayListOf(PDEV& pdev) {
    DisplayListWriter& w = pdev.drawing->writer();
    const JobSettings& s = pdev.settings;
    // A resolution of 0 leaves the writer's present one in place.
    if (s.resolution)
        w.setResolution(s.resolution);
    w.setColourMatchingOn(driverMatchesColour(s));
    return w;
}

void handOverPostProcessor(PDEV& from, PDEV& to) {
    if (!from.drawing || !to.drawing)
        return;
    PostProcessorBinding& pp = to.drawing->postProcessor();
    // Copied and bound to the new buffer before the old PDEV is cleared, so that just one PDEV
    // holds the spool handle afterwards.
    pp = from.drawing->postProcessor();
    to.drawing->writer().buffer().bind(pp.module, pp.spool, pp.write);
    from.drawing->postProcessor() = PostProcessorBinding{};
    from.drawing->writer().buffer().unbind();
}
