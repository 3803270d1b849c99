// The image recorder that the bitmap entry points and the raster-mode bands call: it brings a
// source into one of the StretchBlt record's pixel formats and writes the record.
#pragma once

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/Pdev.h"

struct ImageCall {
    XLATEOBJ* translation = nullptr;
    SURFOBJ* source = nullptr;
    COLORADJUSTMENT* adjustment = nullptr;
    POINTL* halftoneOrigin = nullptr;
    RECTL destination{};
    RECTL sourceRect{};
    SURFOBJ* mask = nullptr;
    POINTL maskOrigin{};
    ROP4 rop4 = 0xCCCC;
    ULONG flags = 0;  // flags A in bits 16-23, flags B in bits 8-15, format in bits 0-7
};

// TRUE once the image is in the record buffer; FALSE when it could not be converted or written.
BOOL recordImage(PDEV& pdev, const ImageCall& call);
