#include "driver/gr/mono/qivs/pre/LockedBitmap.h"

bool LockedBitmap::create(LONG width, LONG height, ULONG format) {
    release();
    HBITMAP bitmap = EngCreateBitmap(SIZEL{width, height}, 0, format, BMF_TOPDOWN, nullptr);
    if (!bitmap)
        return false;
    handle_ = reinterpret_cast<HSURF>(bitmap);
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
    if (surface_)
        EngUnlockSurface(surface_);
    if (handle_)
        EngDeleteSurface(handle_);
    surface_ = nullptr;
    handle_ = nullptr;
}
