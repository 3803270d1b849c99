// A bitmap the module draws into for a moment (a brush tile, a mask): associated with the
// PDEV's device and locked while the object lives, deleted with it.
#pragma once

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/Pdev.h"

class TemporaryBitmap {
  public:
    // A top-down bitmap of the format (BMF_1BPP to BMF_32BPP; any other is made 1 bit a pixel)
    // whose rows are rounded to 4 bytes and not cleared. surface() is null when a step failed.
    TemporaryBitmap(PDEV& pdev, LONG width, LONG height, ULONG format);
    ~TemporaryBitmap();
    TemporaryBitmap(const TemporaryBitmap&) = delete;
    TemporaryBitmap& operator=(const TemporaryBitmap&) = delete;

    SURFOBJ* surface() const { return surface_; }

  private:
    HSURF handle_ = nullptr;
    SURFOBJ* surface_ = nullptr;
};
