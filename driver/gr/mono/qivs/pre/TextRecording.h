// What the PDEV's flow asks of the text recording: forgetting the registered glyphs, and
// whether glyph outlines are captured.
#pragma once

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/Pdev.h"

// Forgets which glyphs the post-processor holds: at page end, at a reset, when memory runs out.
void clearGlyphRegistrations(PDEV& pdev);

// Glyph outlines go with the bitmaps when the page is laid out again later: layout
// processing or preview.
bool capturesGlyphOutlines(const PDEV& pdev);
