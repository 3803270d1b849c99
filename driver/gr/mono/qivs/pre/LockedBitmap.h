// An engine bitmap the module makes for its own drawing (conversions, masks, brush tiles):
// top-down, locked while it lives, deleted with it.
#pragma once

#include <winddi.h>
#include <windows.h>

class LockedBitmap {
  public:
    LockedBitmap() = default;
    ~LockedBitmap() { release(); }
    LockedBitmap(const LockedBitmap&) = delete;
    LockedBitmap& operator=(const LockedBitmap&) = delete;

    // A width x height bitmap of format (BMF_*), cleared; false when the engine cannot make or
    // lock it.
    bool create(LONG width, LONG height, ULONG format);
    // The same associated with a device, so the engine draws into it in the device's colours;
    // its rows are not cleared (the caller draws every pixel). False without a device.
    bool createForDevice(HDEV device, LONG width, LONG height, ULONG format);
    // Fills the whole bitmap with a device value (1 is white on a 1-bit bitmap).
    bool erase(ULONG value);
    // Deletes the bitmap now.
    void reset() { release(); }
    SURFOBJ* surface() const { return surface_; }
    RECTL bounds() const;

  private:
    bool make(LONG width, LONG height, ULONG format, FLONG flags, bool associate, HDEV device);
    void release();

    HSURF handle_ = nullptr;
    SURFOBJ* surface_ = nullptr;
};
