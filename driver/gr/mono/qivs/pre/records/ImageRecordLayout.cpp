/*
 * Works out the sizes of one StretchBlt record and fills its head from them, without allocating
 * anything. The format and placement are checked first. Whether the image is a plain 24-bit one
 * then decides gray conversion and travel in pieces, and the row, palette and total sizes follow
 * from that.
 */
#include "driver/gr/mono/qivs/pre/records/ImageRecordLayout.h"

#include <algorithm>
#include <limits>

#include "driver/gr/mono/qivs/pre/records/ImagePalette.h"

using namespace DisplayList;

namespace {

// The plain 24-bit image: no flag of the caller, no reduction, no matched colours.
constexpr ULONG kPlain24Bit = BltFormat::k24Bit;
constexpr uint8_t kGrayFormat = BltFormat::k8Bit | BltFormat::kGrayPalette | BltFormat::kNoPalette;

bool fitsInt32(int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// Each value is tested on its own before the edges are added, so the 64-bit sums cannot overflow.
bool placementFits(const ImagePlacement& at) {
    return at.width >= 0 && at.height >= 0 && fitsInt32(at.left) && fitsInt32(at.top) &&
           fitsInt32(at.width) && fitsInt32(at.height) && fitsInt32(at.left + at.width) &&
           fitsInt32(at.top + at.height);
}

}  // namespace

std::optional<ImageRecordLayout> ImageRecordLayout::make(ULONG flags, uint32_t width, uint32_t rows,
                                                         bool palette,
                                                         const ImageRecordOptions& options,
                                                         const ImagePlacement& at) {
    const uint8_t format = static_cast<uint8_t>(flags);
    ImageRecordLayout l;
    l.sourceBits_ = bltBitsPerPixel(format);
    if (l.sourceBits_ == 0 || !placementFits(at))
        return std::nullopt;
    // The whole flags word is compared, so a single bit in flags A or B rules out both gray
    // conversion and pieces.
    const bool plain = flags == kPlain24Bit && !options.preview;
    l.gray_ = plain && options.monochrome;
    // gray_ must be set by now, because bitsWritten() answers 8 instead of 24 for a gray image.
    const uint64_t rowBytes = bltRowBytes(width, l.bitsWritten());
    const uint64_t paletteBytes = palette && !l.gray_ ? ImagePalette::bytesFor(l.sourceBits_) : 0;
    const uint64_t rowsBytes = rowBytes * rows;
    const uint64_t length = sizeof(IdlStretchBltHead) + paletteBytes + rowsBytes;
    if (length > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    l.rowBytes_ = static_cast<uint32_t>(rowBytes);
    l.paletteBytes_ = static_cast<uint32_t>(paletteBytes);
    l.pieced_ = plain && rowsBytes > kPieceBytes - 1;
    // Rows of 3000 bytes go 349 to a piece; a row longer than kPieceBytes still travels alone.
    l.rowsPerPiece_ = l.pieced_ ? std::max<uint32_t>(1, uint32_t(kPieceBytes / rowBytes)) : rows;

    IdlStretchBltHead& h = l.head_;
    h.id = static_cast<uint8_t>(RecordId::StretchBlt);
    h.flagsA = static_cast<uint8_t>(flags >> 16);
    h.format = l.gray_ ? kGrayFormat : format;
    if (paletteBytes == 0)
        h.format |= BltFormat::kNoPalette;
    h.flagsB = static_cast<uint8_t>(flags >> 8);
    if (options.rasterMode)
        h.flagsB |= BltFlagsB::kRasterMode;
    // The length counts all rows, even those that are allocated later as separate pieces.
    h.length = static_cast<uint32_t>(length);
    h.dest = RectL{int32_t(at.left), int32_t(at.top), int32_t(at.left + at.width),
                   int32_t(at.top + at.height)};
    h.srcX = at.sourceX;
    h.srcY = at.sourceY;
    h.srcWidth = width;
    h.rows = rows;
    h.destX = int32_t(at.left);
    h.destY = int32_t(at.top);
    h.destWidth = int32_t(at.width);
    h.destHeight = int32_t(at.height);
    return l;
}
