// A 1-bit mask of the pixels of a source that have the key colour: an image drawn through it
// leaves those pixels out.
#pragma once

#include <memory>

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/LockedBitmap.h"
#include "driver/gr/mono/qivs/pre/Pdev.h"

// A mask of the source's size with a 1 bit where the source pixel's colour (the translation's
// entry for an index, the pixel's bytes at 24 and 32 bits) equals the key's low 24 bits; its
// origin is the source origin. Null for a source of another format or an index outside the
// translation.
// Fills a 1-bit mask of the source's size as above; false when a pixel has no colour.
bool fillColourKeyMask(SURFOBJ* mask, const SURFOBJ* source, const XLATEOBJ* translation,
                       ULONG key);
std::unique_ptr<LockedBitmap> makeColourKeyMask(PDEV& pdev, SURFOBJ* source, XLATEOBJ* translation,
                                                POINTL sourceOrigin, ULONG key, POINTL& maskOrigin);
