// A bitmap the engine made for a test to draw from or into: cleared, locked, deleted with the
// object.
#pragma once

#include <cstdint>

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/LockedBitmap.h"

struct TestBitmap {
    LockedBitmap bitmap;
    SURFOBJ* so;

    TestBitmap(LONG width, LONG height, ULONG format)
        : so(bitmap.create(width, height, format) ? bitmap.surface() : nullptr) {}
    uint8_t* row(LONG y) const { return static_cast<uint8_t*>(so->pvScan0) + y * so->lDelta; }
};
