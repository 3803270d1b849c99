#include "driver/gr/mono/qivs/pre/TextRecording.h"

#include "driver/gr/mono/qivs/pre/PdevDrawing.h"
#include "driver/gr/mono/qivs/pre/records/TextRecorder.h"

BOOL recordText(PDEV& pdev, STROBJ* string, FONTOBJ* font, XFORMOBJ* transform,
                const FontSizes& sizes) {
    if (!pdev.drawing)
        return FALSE;
    DisplayListWriter& w = displayListOf(pdev);
    try {
        TextRecorder recorder(w.buffer(), w.text(), capturesGlyphOutlines(pdev));
        return recorder.record(string, font, transform, sizes) ? TRUE : FALSE;
    } catch (const std::bad_alloc&) {
        clearGlyphRegistrations(pdev);
        return FALSE;
    } catch (...) {
        return FALSE;
    }
}

void clearGlyphRegistrations(PDEV& pdev) {
    if (pdev.drawing)
        pdev.drawing->writer().text().registrations().clear();
}

bool capturesGlyphOutlines(const PDEV& pdev) {
    return pdev.settings.layoutProcessing || pdev.settings.preview;
}
