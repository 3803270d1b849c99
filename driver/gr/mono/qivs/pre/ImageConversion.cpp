/*
 * Draws an image or its mask into a bitmap the object owns. convert picks a size through
 * makeBitmap, prepares the background and orientation, and lets the engine stretch; convertMask
 * copies the mask at full source size. Both use the same bitmap_, so one object holds one result
 * at a time, and the ImageCall must outlive it because only a reference is kept.
 */
#include "driver/gr/mono/qivs/pre/ImageConversion.h"

#include <utility>

#include "driver/gr/mono/qivs/displaylist/DisplayListFormat.h"
#include "driver/gr/mono/qivs/pre/records/ImageFormat.h"
#include "driver/gr/mono/qivs/pre/records/ImageReduction.h"

namespace {

constexpr ULONG kWhite1Bit = 1;
constexpr ULONG kWhite24Bit = 0xFFFFFF;
constexpr ROP4 kCopy = 0xCCCC;
constexpr ROP4 kMaskShowsOnClearBits = 0xCCAA;
constexpr ROP4 kInvert = 0x6666;  // source xor white

// Sizes are computed in 64 bits, so a rectangle from -1 to 0x7FFFFFFF gives 0x80000000 and is
// refused here instead of wrapping.
bool fitsLong(int64_t v) {
    return v > 0 && v <= 0x7FFFFFFF;
}

int64_t widthOf(const RECTL& r) {
    return int64_t{r.right} - r.left;
}
int64_t heightOf(const RECTL& r) {
    return int64_t{r.bottom} - r.top;
}

}  // namespace

// factor_ and smooth_ are set only once a bitmap exists, so they describe the size really made.
bool ImageConversion::makeBitmap(uint8_t recordFormat, int64_t destWidth, int64_t destHeight) {
    const ImageReduction reduction(widthOf(call_.sourceRect), heightOf(call_.sourceRect), destWidth,
                                   destHeight);
    // A smaller bitmap may still be had when the engine cannot make the first one.
    for (uint32_t f = reduction.firstFactor(); f <= ImageReduction::kLargestFactor; ++f) {
        int64_t w = 0, h = 0;
        if (!reduction.sizeFor(f, w, h) || !fitsLong(w) || !fitsLong(h))
            return false;
        if (bitmap_.create(LONG(w), LONG(h), ImageFormat::bitmapOf(recordFormat))) {
            factor_ = f;
            smooth_ = reduction.smooths(f);
            return true;
        }
    }
    return false;
}

bool ImageConversion::convert(uint8_t recordFormat, int64_t destWidth, int64_t destHeight,
                              bool masked) {
    if (!makeBitmap(recordFormat, destWidth, destHeight))
        return false;
    const bool colour = recordFormat == DisplayList::BltFormat::k24Bit;
    // Pixels the mask leaves out keep this background.
    if (masked && !bitmap_.erase(colour ? kWhite24Bit : kWhite1Bit))
        return false;
    // The bitmap's own bounds are swapped on each axis where the destination runs backwards, so a
    // 100 pixel wide target becomes left 100, right 0 and the engine mirrors the image.
    RECTL target = bitmap_.bounds();
    if (call_.destination.right < call_.destination.left)
        std::swap(target.left, target.right);
    if (call_.destination.bottom < call_.destination.top)
        std::swap(target.top, target.bottom);
    // Averaged pixels of an indexed image would be indexes its palette does not hold.
    const ULONG mode = smooth_ && colour ? HALFTONE : COLORONCOLOR;
    // Equal formats need no colour translation, so the pixel values pass unchanged.
    const bool sameFormat = ImageFormat::bitmapOf(recordFormat) == call_.source->iBitmapFormat;
    RECTL source = call_.sourceRect;
    POINTL maskOrigin = call_.maskOrigin;
    const bool ok = EngStretchBltROP(
        bitmap_.surface(), call_.source, masked ? call_.mask : nullptr, nullptr,
        sameFormat ? nullptr : call_.translation, call_.adjustment, call_.halftoneOrigin, &target,
        &source, masked ? &maskOrigin : nullptr, mode, nullptr, masked ? call_.rop4 : kCopy);
    // Drops the bitmap so that a failed stretch leaves no partly drawn image behind.
    if (!ok)
        bitmap_.reset();
    return ok;
}

bool ImageConversion::convertMask() {
    const int64_t w = widthOf(call_.sourceRect), h = heightOf(call_.sourceRect);
    if (!fitsLong(w) || !fitsLong(h) || !bitmap_.create(LONG(w), LONG(h), BMF_1BPP) ||
        !bitmap_.erase(kWhite1Bit))
        return false;
    RECTL target = bitmap_.bounds();
    POINTL origin = call_.maskOrigin;
    // With 0xCCAA the source shows where mask bits are 0. XOR with the white background turns
    // those bits into 1, and for other ROPs the mask is copied as it stands.
    const ROP4 rop = call_.rop4 == kMaskShowsOnClearBits ? kInvert : kCopy;
    return EngBitBlt(bitmap_.surface(), call_.mask, nullptr, nullptr, nullptr, &target, &origin,
                     nullptr, nullptr, nullptr, rop) != FALSE;
}
