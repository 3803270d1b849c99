/*
 * Reaches the text state through the PDEV's drawing; a PDEV without one has no registrations to
 * forget.
 */
#include "driver/gr/mono/qivs/pre/TextRecording.h"

#include "driver/gr/mono/qivs/pre/PdevDrawing.h"

void clearGlyphRegistrations(PDEV& pdev) {
    if (pdev.drawing)
        pdev.drawing->writer().text().registrations().clear();
}

bool capturesGlyphOutlines(const PDEV& pdev) {
    return pdev.settings.layoutProcessing || pdev.settings.preview;
}
