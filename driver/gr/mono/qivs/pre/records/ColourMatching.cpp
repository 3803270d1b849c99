/*
 * Owns the destination profile and up to two transforms made from it. createTransform returns the
 * general one to the engine and keeps the driver's own for translate; deleteTransform ends them at
 * the engine's request, and the destructor releases whatever is left. Handles are set to null once
 * closed, so none is closed twice.
 */
#include "driver/gr/mono/qivs/pre/records/ColourMatching.h"

#include <cstring>
#include <vector>

namespace {

// The progress callback of a translation: it never stops one.
BOOL WINAPI keepTranslating(ULONG, ULONG, LPARAM) {
    return TRUE;
}

// Formats not listed count as three bytes a pixel, so an in-place translation must not be given
// one of another size.
DWORD bytesPerPixel(BMFORMAT format) {
    switch (format) {
        case BM_xRGBQUADS:
        case BM_xBGRQUADS:
        case BM_CMYKQUADS:
            return 4;
        case BM_GRAY:
            return 1;
        default:
            return 3;
    }
}

}  // namespace

ColourMatching::~ColourMatching() {
    release();
}

void ColourMatching::release() {
    if (driver_)
        DeleteColorTransform(driver_);
    if (general_)
        DeleteColorTransform(general_);
    if (profile_)
        CloseColorProfile(profile_);
    driver_ = general_ = profile_ = nullptr;
}

HTRANSFORM ColourMatching::createTransform(const LOGCOLORSPACEW& colourSpace, void* destProfile,
                                           ULONG destProfileSize, LONG renderingIntent,
                                           bool icmByDriver) {
    // A second creation replaces the driver's transform and the profile; an earlier general
    // transform stays the engine's until it deletes it.
    general_ = nullptr;
    release();
    PROFILE dest{PROFILE_MEMBUFFER, destProfile, destProfileSize};
    profile_ = OpenColorProfileW(&dest, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!profile_)
        return nullptr;
    // CreateColorTransformW takes a non-const description, so each transform gets its own copy;
    // the driver's copy differs only in its intent.
    LOGCOLORSPACEW general = colourSpace;
    general_ = CreateColorTransformW(&general, profile_, nullptr, BEST_MODE);
    if (general_ && icmByDriver) {
        LOGCOLORSPACEW own = colourSpace;
        own.lcsIntent = renderingIntent;
        // A failure here does not fail the creation: the engine still gets the general transform,
        // and translate answers false.
        driver_ = CreateColorTransformW(&own, profile_, nullptr, BEST_MODE);
    }
    if (!general_)
        release();
    return general_;
}

BOOL ColourMatching::deleteTransform(HTRANSFORM transform, bool icmByDriver) {
    if (transform)
        DeleteColorTransform(transform);
    // The engine may be deleting an earlier transform, so general_ is forgotten only if it is the
    // one deleted.
    if (transform == general_)
        general_ = nullptr;
    if (icmByDriver && driver_) {
        DeleteColorTransform(driver_);
        driver_ = nullptr;
    }
    if (profile_) {
        CloseColorProfile(profile_);
        profile_ = nullptr;
    }
    return TRUE;
}

bool ColourMatching::translate(uint8_t* bytes, BMFORMAT format, DWORD width, DWORD height,
                               uint8_t* output) const {
    if (!driver_ || !bytes || width == 0 || height == 0)
        return false;
    // A stride of 0 has the system assume rows aligned to 4 bytes.
    if (output)
        return TranslateBitmapBits(driver_, bytes, format, width, height, 0, output, format, 0,
                                   keepTranslating, 0) != FALSE;
    const size_t stride = (bytesPerPixel(format) * width + 3) / 4 * 4;
    // Translating into a separate buffer keeps the caller's bytes intact on failure. For 5 x 2
    // pixels of 3 bytes the stride is 16, the buffer 32 bytes, and 16 + 15 = 31 bytes are copied
    // back.
    std::vector<uint8_t> result(stride * height);
    if (!TranslateBitmapBits(driver_, bytes, format, width, height, 0, result.data(), format, 0,
                             keepTranslating, 0))
        return false;
    // The last row's padding is not the caller's to overwrite.
    std::memcpy(bytes, result.data(), stride * (height - 1) + bytesPerPixel(format) * width);
    return true;
}
