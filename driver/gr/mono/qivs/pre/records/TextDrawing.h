// The work of DrvTextOut in vector mode once its PDEV is checked: the clip, the opaque
// rectangle in the opaque brush's colours, the text colours, the text itself and the extra
// (underline and strike-out) rectangles.
#pragma once

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/records/DisplayListWriter.h"
#include "driver/gr/mono/qivs/pre/records/GraphicStateRecords.h"

class TextDrawing {
  public:
    // Outlines are captured when the page is laid out again later.
    TextDrawing(DisplayListWriter& writer, bool captureOutlines)
        : writer_(writer), captureOutlines_(captureOutlines) {}

    BOOL textOut(STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                 BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* brushOrigin, MIX mix);

  private:
    bool writeColours(const ColourRequest& colour, MIX mix);
    bool writeOpaqueRect(const RECTL& rect, BRUSHOBJ* opaqueBrush, BRUSHOBJ* foreground, MIX mix);
    bool writeTextColours(BRUSHOBJ* foreground, POINTL* brushOrigin, MIX mix);
    bool writeText(STROBJ* string, FONTOBJ* font);
    bool writeExtraRects(const RECTL* extra);

    GraphicStateRecords states();

    DisplayListWriter& writer_;
    bool captureOutlines_;
};
