// The image recorder: decides whether the source can be recorded as it is or must be
// converted (format, part of the source, mirroring, reduction, mask), then writes the record
// with its palette through the record builders.
#include "driver/gr/mono/qivs/pre/ImageRecording.h"

#include <cstdlib>

#include "driver/gr/mono/qivs/pre/ImageConversion.h"
#include "driver/gr/mono/qivs/pre/PdevDrawing.h"
#include "driver/gr/mono/qivs/pre/records/GraphicStateRecords.h"
#include "driver/gr/mono/qivs/pre/records/ImageFormat.h"
#include "driver/gr/mono/qivs/pre/records/ImageRecordWriter.h"

using namespace DisplayList;

namespace {

constexpr uint32_t kCopyRop = 0xCC;
constexpr uint8_t kMaskRop = 0xEE;   // white where the image goes, the page elsewhere
constexpr uint8_t kImageRop = 0x88;  // the image onto that white
// In a ROP4 the low byte applies where the mask bit is set and the high byte where it is clear;
// 0xCC copies the source and 0xAA keeps the page. So 0xAACC shows the image on set bits and 0xCCAA
// on clear ones.
constexpr ROP4 kMaskShowsOnSetBits = 0xAACC;
constexpr ROP4 kMaskShowsOnClearBits = 0xCCAA;
constexpr ULONG kReducedFlag = ULONG{BltFlagsA::kReduced} << 16;
constexpr ULONG kMatchedFlag = ULONG{BltFlagsB::kColourMatched} << 8;

// A source the recorder can read: bits, a size, a format it knows, rows that hold a row's
// pixels.
bool readable(const SURFOBJ* so) {
    if (!so || !so->pvScan0 || so->sizlBitmap.cx <= 0 || so->sizlBitmap.cy <= 0)
        return false;
    // A row is rounded up to whole bytes: 10 pixels of 1 bit need (10 + 7) / 8 = 2. A format of 0
    // bits is refused below.
    const uint32_t bits = ImageFormat::bitsOfBitmap(so->iBitmapFormat);
    const uint64_t rowBytes = (uint64_t(so->sizlBitmap.cx) * bits + 7) / 8;
    // The stride of a bottom-up bitmap is negative, so only its magnitude is compared.
    return bits != 0 && uint64_t(std::llabs(so->lDelta)) >= rowBytes;
}

ImageRows rowsOf(const SURFOBJ& so) {
    return ImageRows(
        static_cast<const uint8_t*>(so.pvScan0), so.lDelta, static_cast<uint32_t>(so.sizlBitmap.cx),
        static_cast<uint32_t>(so.sizlBitmap.cy), ImageFormat::bitsOfBitmap(so.iBitmapFormat));
}

ImagePalette paletteOf(XLATEOBJ* translation) {
    // Without XO_TABLE the translation has no index table to read, and the palette stays empty.
    if (!translation || !(translation->flXlate & XO_TABLE))
        return ImagePalette();
    return ImagePalette(XLATEOBJ_piVector(translation), translation->cEntries);
}

class ImageRecorder {
  public:
    ImageRecorder(PDEV& pdev, const ImageCall& call)
        : pdev_(pdev), call_(call), writer_(displayListOf(pdev)) {}

    BOOL record();

  private:
    bool mirrored() const {
        return call_.destination.right < call_.destination.left ||
               call_.destination.bottom < call_.destination.top;
    }
    bool wholeSource() const;
    bool reduces() const;
    bool masked() const {
        return call_.mask &&
               (call_.rop4 == kMaskShowsOnSetBits || call_.rop4 == kMaskShowsOnClearBits);
    }
    ImageRecordOptions options() const;
    BOOL recordMasked();
    bool write(const SURFOBJ& source, ULONG flags, bool converted);
    bool writeRop(uint8_t rop) {
        return GraphicStateRecords(writer_.buffer(), writer_.state(), writer_.activeMatching())
            .writeRop(rop);
    }

    PDEV& pdev_;
    const ImageCall& call_;
    DisplayListWriter& writer_;
    // The destination with its corners put in order. record() fills it before reduces(),
    // recordMasked() or write() read it.
    ImagePlacement at_;
};

bool ImageRecorder::wholeSource() const {
    const RECTL& r = call_.sourceRect;
    return r.left == 0 && r.top == 0 && r.right == call_.source->sizlBitmap.cx &&
           r.bottom == call_.source->sizlBitmap.cy;
}

// Only the reduced image of a large colour copy is recorded when a sheet holds one page.
bool ImageRecorder::reduces() const {
    const auto& rop = writer_.state().rop;
    const ULONG format = call_.source->iBitmapFormat;
    // Widened before subtracting, because the difference of two LONGs can overflow. Both sides
    // must shrink: 2000 x 1000 onto 1000 x 500 qualifies, onto 1000 x 1000 does not.
    const int64_t sw = int64_t{call_.sourceRect.right} - call_.sourceRect.left;
    const int64_t sh = int64_t{call_.sourceRect.bottom} - call_.sourceRect.top;
    return pdev_.settings.onePagePerSheet && rop.written && rop.value == kCopyRop &&
           (format == BMF_24BPP || format == BMF_32BPP) && sw > 0 && sh > 0 && at_.width > 0 &&
           at_.height > 0 && at_.width < sw && at_.height < sh;
}

ImageRecordOptions ImageRecorder::options() const {
    ImageRecordOptions o;
    o.rasterMode = pdev_.settings.rasterMode != FALSE;
    o.preview = pdev_.settings.preview != FALSE;
    o.monochrome = !pdev_.colorDevice || pdev_.settings.colorMode == DMCOLOR_MONOCHROME;
    return o;
}

bool ImageRecorder::write(const SURFOBJ& source, ULONG flags, bool converted) {
    ImagePlacement at = at_;
    // A converted bitmap is read from its own corner. An unconverted one comes here only when
    // wholeSource() held, so its rectangle starts at 0, 0 as well.
    at.sourceX = converted ? 0 : call_.sourceRect.left;
    at.sourceY = converted ? 0 : call_.sourceRect.top;
    // The cast keeps bits 0-7 of the flags, where the pixel format lies; the caller must have put
    // it there already.
    const uint32_t bits = bltBitsPerPixel(static_cast<uint8_t>(flags));
    const ImagePalette palette = paletteOf(call_.translation);
    const bool withPalette = bits != 24 && call_.translation && !palette.isGrayRamp(bits);
    if (call_.translation && (call_.translation->flXlate & XO_HOST_ICM))
        flags |= kMatchedFlag;
    ImageRecordWriter writer(writer_.buffer(), writer_.activeMatching());
    return writer.write(flags, at, rowsOf(source), withPalette ? &palette : nullptr, options()) !=
           ImageWriteResult::Dropped;
}

// Both bitmaps are converted before the first record is written, so a failed conversion adds
// nothing to the buffer. The mask is then ORed onto the page, which turns its set bits white and
// keeps the rest, and the image is ANDed onto the result, where white lets it through unchanged.
BOOL ImageRecorder::recordMasked() {
    ImageConversion mask(call_), image(call_);
    if (!mask.convertMask() || !image.convert(BltFormat::k24Bit, at_.width, at_.height, true))
        return FALSE;
    const ULONG imageFlags =
        call_.flags | BltFormat::k24Bit | (image.factor() > 1 ? kReducedFlag : 0);
    // The && chain fixes the order, mask before image, each behind its own raster operation, and
    // stops at the first record that fails. The mask goes out with neither colour matching nor a
    // palette.
    const bool ok =
        writeRop(kMaskRop) &&
        ImageRecordWriter(writer_.buffer(), nullptr)
                .write(call_.flags | BltFormat::k1Bit, at_, rowsOf(*mask.bitmap().surface()),
                       nullptr, options()) != ImageWriteResult::Dropped &&
        writeRop(kImageRop) && write(*image.bitmap().surface(), imageFlags, true);
    return ok ? TRUE : FALSE;
}

BOOL ImageRecorder::record() {
    if (!readable(call_.source))
        return FALSE;
    const RECTL& d = call_.destination;
    // A mirrored destination has its edges swapped: left 300 and right 100 become left 100 and
    // width 200. The mirroring itself is still seen by mirrored(), which reads the call's
    // rectangle.
    at_.left = std::min(d.left, d.right);
    at_.top = std::min(d.top, d.bottom);
    at_.width = std::llabs(int64_t{d.right} - d.left);
    at_.height = std::llabs(int64_t{d.bottom} - d.top);
    if (masked())
        return recordMasked();
    const ULONG format = call_.source->iBitmapFormat;
    const uint8_t recordFormat = ImageFormat::ofBitmap(format);
    ULONG flags = call_.flags | recordFormat;
    // The source's own rows can be used only if all four hold; anything else goes through a
    // conversion, even when the format alone would do.
    if (ImageFormat::recordsAsIs(format) && wholeSource() && !mirrored() && !reduces())
        return write(*call_.source, flags, false) ? TRUE : FALSE;
    ImageConversion conversion(call_);
    if (!conversion.convert(recordFormat, at_.width, at_.height, false))
        return FALSE;
    // The factor is known only after convert(), so the flag cannot be set earlier.
    if (conversion.factor() > 1)
        flags |= kReducedFlag;
    return write(*conversion.bitmap().surface(), flags, true) ? TRUE : FALSE;
}

}  // namespace

BOOL recordImage(PDEV& pdev, const ImageCall& call) {
    if (!pdev.drawing)
        return FALSE;
    try {
        // The recorder keeps references to both arguments and lives only for this expression.
        return ImageRecorder(pdev, call).record();
    } catch (...) {
        return FALSE;
    }
}
