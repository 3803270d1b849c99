// The work of the path hooks once their PDEV is checked: the graphic-state records a stroke or
// fill needs, its clip, and the path itself. Results are TRUE, FALSE (nothing could be
// recorded) or DDI_ERROR (no brush).
#pragma once

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/records/DisplayListWriter.h"
#include "driver/gr/mono/qivs/pre/records/GraphicStateRecords.h"

class PathDrawing {
  public:
    explicit PathDrawing(DisplayListWriter& writer) : writer_(writer) {}

    BOOL strokePath(PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* brush,
                    POINTL* brushOrigin, LINEATTRS* line, MIX mix);
    BOOL fillPath(PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                  FLONG options);
    BOOL strokeAndFillPath(PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* strokeBrush,
                           LINEATTRS* line, BRUSHOBJ* fillBrush, POINTL* brushOrigin, MIX fillMix,
                           FLONG options);

  private:
    bool writeLineAttributes(GraphicStateRecords& s, LINEATTRS* line, BRUSHOBJ* brush,
                             XFORMOBJ* transform);
    BOOL selectAndWriteBrush(GraphicStateRecords& s, BRUSHOBJ* brush, POINTL* origin,
                             SelectedBrush& selected);
    bool recordPath(PATHOBJ* path, uint8_t kind);

    GraphicStateRecords states();

    DisplayListWriter& writer_;
};
