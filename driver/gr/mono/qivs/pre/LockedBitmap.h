// An engine bitmap the module makes for its own drawing (conversions, masks): top-down, locked
// while it lives, deleted with it.
#pragma once

#include <winddi.h>
#include <windows.h>

class LockedBitmap {
  public:
    LockedBitmap() = default;
    ~LockedBitmap() { release(); }
    LockedBitmap(const LockedBitmap&) = delete;
    LockedBitmap& operator=(const LockedBitmap&) = delete;

    // A width x height bitmap of format (BMF_*); false when the engine cannot make or lock it.
    bool create(LONG width, LONG height, ULONG format);
    // Fills the whole bitmap with a device value (1 is white on a 1-bit bitmap).
    bool erase(ULONG value);
    // Deletes the bitmap now.
    void reset() { release(); }
    SURFOBJ* surface() const { return surface_; }
    RECTL bounds() const;

  private:
    void release();

    HSURF handle_ = nullptr;
    SURFOBJ* surface_ = nullptr;
};
