// The vector-mode work of the bit-block entry points once their PDEV is checked: a fill
// becomes a Rect record, an image goes to the image recorder, each after the graphic state
// and the clip it needs.
#pragma once

#include <cstdint>

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/ImageRecording.h"
#include "driver/gr/mono/qivs/pre/Pdev.h"
#include "driver/gr/mono/qivs/pre/records/DisplayListWriter.h"
#include "driver/gr/mono/qivs/pre/records/GraphicStateRecords.h"

// The arguments of a bit-block transfer as the engine hands them over.
struct BitBltCall {
    SURFOBJ* source = nullptr;
    SURFOBJ* mask = nullptr;
    CLIPOBJ* clip = nullptr;
    XLATEOBJ* translation = nullptr;
    RECTL* target = nullptr;
    POINTL* sourceOrigin = nullptr;
    POINTL* maskOrigin = nullptr;
    BRUSHOBJ* brush = nullptr;
    POINTL* brushOrigin = nullptr;
    ROP4 rop4 = 0xCCCC;
};

class BitmapDrawing {
  public:
    explicit BitmapDrawing(PDEV& pdev);

    BOOL bitBlt(const BitBltCall& call);
    BOOL stretchBlt(CLIPOBJ* clip, const ImageCall& image);
    BOOL stretchBltRop(CLIPOBJ* clip, BRUSHOBJ* brush, const ImageCall& image);
    BOOL copyBits(CLIPOBJ* clip, const ImageCall& image);

  private:
    BOOL drawFill(const BitBltCall& call);
    BOOL drawImage(const BitBltCall& call);
    // The colours of the brush, white on white without one that can be realized; the brush
    // itself is written when there is one. False when its record cannot be written.
    bool brushColours(BRUSHOBJ* brush, POINTL* origin, uint8_t backgroundMode,
                      ColourRequest& colour);
    bool writeClip(CLIPOBJ* clip);
    BOOL record(const ImageCall& image);
    GraphicStateRecords states();

    PDEV& pdev_;
    DisplayListWriter& writer_;
};
