/*
 * Makes one engine bitmap and keeps it locked for drawing. Both create calls run through make,
 * which lets the earlier bitmap go first; after success the handle and the surface are both set,
 * after a failure both are null.
 */
#include "driver/gr/mono/qivs/pre/LockedBitmap.h"

bool LockedBitmap::create(LONG width, LONG height, ULONG format) {
    return make(width, height, format, BMF_TOPDOWN, false, nullptr);
}

bool LockedBitmap::createForDevice(HDEV device, LONG width, LONG height, ULONG format) {
    return make(width, height, format, BMF_TOPDOWN | BMF_NOZEROINIT, true, device);
}

bool LockedBitmap::make(LONG width, LONG height, ULONG format, FLONG flags, bool associate,
                        HDEV device) {
    release();
    HBITMAP bitmap = EngCreateBitmap(SIZEL{width, height}, 0, format, flags, nullptr);
    if (!bitmap)
        return false;
    handle_ = reinterpret_cast<HSURF>(bitmap);
    // A failed association skips the lock, so surface_ stays null and the release below deletes
    // the bitmap already made.
    if (!associate || EngAssociateSurface(handle_, device, 0))
        surface_ = EngLockSurface(handle_);
    if (!surface_)
        release();
    return surface_ != nullptr;
}

bool LockedBitmap::erase(ULONG value) {
    RECTL all = bounds();
    return surface_ && EngEraseSurface(surface_, &all, value);
}

RECTL LockedBitmap::bounds() const {
    if (!surface_)
        return RECTL{0, 0, 0, 0};
    return RECTL{0, 0, surface_->sizlBitmap.cx, surface_->sizlBitmap.cy};
}

void LockedBitmap::release() {
    // Unlocked before it is deleted, since the lock refers to the handle's surface.
    if (surface_)
        EngUnlockSurface(surface_);
    if (handle_)
        EngDeleteSurface(handle_);
    surface_ = nullptr;
    handle_ = nullptr;
}
