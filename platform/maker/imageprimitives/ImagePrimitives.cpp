// Stand-in of the image-primitives library (named by IPP_DllName): it exports the functions the
// user-interface module binds, and only the three-channel 8-bit resize works, by
// supersampling (each target pixel the area-weighted average of the source pixels it covers).
// The others answer an error. Built without ippsZero_8u as qivsipp_nozero.dll for the tests of
// an incomplete library.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <windows.h>

namespace {

// Reduces a three-channel 8-bit picture in one pass, keeping no state between calls. The resize
// export checks its arguments, cuts the region to the source and works out how many target pixels
// fit. It then builds one list of spans for the columns and one for the rows. Each target byte
// comes from one column span combined with one row span, so the coverage arithmetic is done once
// per column and row, not once per pixel.
constexpr int kNoError = 0;
constexpr int kError = -2;
constexpr int kSizeError = -6;
constexpr int kNullPointer = -8;
constexpr int kInterpolationError = -22;
constexpr int kResizeFactorError = -23;
constexpr int kSuper = 8;

struct Size {
    int width;
    int height;
};
struct Rect {
    int x;
    int y;
    int width;
    int height;
};

// The parts of the source cells [i, i+1) that [from, to) covers: per target cell, the first
// source index and the weights from there.
struct Span {
    int first = 0;
    std::vector<double> weights;
};

// With factor 0.4 and 5 source cells, target cell 0 covers 0 to 2.5 (first 0, weights 1, 1, 0.5)
// and cell 1 covers 2.5 to 5 (first 2, weights 0.5, 1, 1). The factor must be above 0. The weights
// count from the region's start; only first is shifted by sourceStart.
std::vector<Span> spans(int targetLength, double factor, int sourceStart, int sourceLength) {
    std::vector<Span> out(static_cast<size_t>(targetLength));
    for (int t = 0; t < targetLength; ++t) {
        const double from = t / factor;
        // A target length that was rounded up reaches past the source: 5 cells at 0.5 give 3
        // targets, the last covering 4 to 6. The limit cuts it to 4 to 5, so no weight refers to a
        // cell outside the region.
        const double to = std::min((t + 1) / factor, static_cast<double>(sourceLength));
        Span& span = out[static_cast<size_t>(t)];
        span.first = sourceStart + static_cast<int>(std::floor(from));
        for (int s = static_cast<int>(std::floor(from)); s < sourceLength && s < to; ++s)
            span.weights.push_back(std::min(to, s + 1.0) - std::max(from, static_cast<double>(s)));
    }
    return out;
}

// The weight of a source pixel is its column weight times its row weight. Dividing by the summed
// area keeps cut spans at full brightness: values 10, 20, 30 with column weights 1, 1, 0.5 and one
// full row give 45 / 2.5 = 18.
uint8_t averageChannel(const uint8_t* source, int stride, const Span& xs, const Span& ys,
                       int channel) {
    double sum = 0;
    double area = 0;
    for (size_t j = 0; j < ys.weights.size(); ++j) {
        // The row offset is computed as ptrdiff_t, so it does not overflow an int on a large
        // picture.
        const uint8_t* row =
            source + static_cast<ptrdiff_t>(ys.first + static_cast<int>(j)) * stride;
        for (size_t i = 0; i < xs.weights.size(); ++i) {
            const double w = xs.weights[i] * ys.weights[j];
            sum += w * row[(xs.first + static_cast<int>(i)) * 3 + channel];
            area += w;
        }
    }
    return static_cast<uint8_t>(area > 0 ? std::lround(sum / area) : 0);
}

}  // namespace

QIVS_EXPORT int ippiResize_8u_C3R(const uint8_t* source, Size sourceSize, int sourceStride,
                                  Rect region, uint8_t* target, int targetStride, Size targetSize,
                                  double xFactor, double yFactor, int interpolation) {
    if (!source || !target)
        return kNullPointer;
    if (sourceSize.width <= 0 || sourceSize.height <= 0 || targetSize.width <= 0 ||
        targetSize.height <= 0 || sourceStride < sourceSize.width * 3 ||
        targetStride < targetSize.width * 3)
        return kSizeError;
    // Supersampling is the one method implemented, so another mode is refused instead of being
    // silently replaced.
    if (interpolation != kSuper)
        return kInterpolationError;
    // Written as a negated condition so that a NaN factor, for which every comparison is false, is
    // refused too.
    if (!(xFactor > 0 && xFactor <= 1 && yFactor > 0 && yFactor <= 1))
        return kResizeFactorError;
    // The region of interest, inside the source.
    const int x0 = std::max(0, region.x);
    const int y0 = std::max(0, region.y);
    // A region that starts before the source loses that part: x = -2 with width 10 leaves x0 = 0
    // and width 8.
    const int width = std::min(sourceSize.width, region.x + region.width) - x0;
    const int height = std::min(sourceSize.height, region.y + region.height) - y0;
    if (width <= 0 || height <= 0)
        return kSizeError;
    // Rounds to the nearest pixel count and never exceeds the target. The count can be 0, as for
    // width 1 at 0.4; then no pixel is written and the call still succeeds.
    const int targetWidth =
        std::min(targetSize.width, static_cast<int>(std::floor(width * xFactor + 0.5)));
    const int targetHeight =
        std::min(targetSize.height, static_cast<int>(std::floor(height * yFactor + 0.5)));
    const std::vector<Span> xs = spans(targetWidth, xFactor, x0, width);
    const std::vector<Span> ys = spans(targetHeight, yFactor, y0, height);
    for (int ty = 0; ty < targetHeight; ++ty) {
        uint8_t* out = target + static_cast<ptrdiff_t>(ty) * targetStride;
        for (int tx = 0; tx < targetWidth; ++tx)
            for (int c = 0; c < 3; ++c)
                out[tx * 3 + c] = averageChannel(source, sourceStride, xs[static_cast<size_t>(tx)],
                                                 ys[static_cast<size_t>(ty)], c);
    }
    return kNoError;
}

// A length of zero or less gives null. The memory comes from this module's C runtime, so it goes
// back through ippFree.
QIVS_EXPORT void* ippMalloc(int length) {
    return length > 0 ? std::malloc(static_cast<size_t>(length)) : nullptr;
}

QIVS_EXPORT void ippFree(void* pointer) {
    std::free(pointer);
}

// The functions only bound: each answers an error.
#define QIVS_UNUSED_PRIMITIVE(name) \
    QIVS_EXPORT int name() {        \
        return kError;              \
    }

// These exports declare no parameters, so whatever the caller passes is not read and its buffers
// stay as they were.
QIVS_UNUSED_PRIMITIVE(ippiBGRToYCbCr411LS_MCU_8u16s_C3P3R)
QIVS_UNUSED_PRIMITIVE(ippiColorToGray_8u_C3C1R)
QIVS_UNUSED_PRIMITIVE(ippiCopyReplicateBorder_8u_C1R)
QIVS_UNUSED_PRIMITIVE(ippiCopyReplicateBorder_8u_C3R)
QIVS_UNUSED_PRIMITIVE(ippiQuantFwdTableInit_JPEG_8u16u)
QIVS_UNUSED_PRIMITIVE(ippiDCTQuantFwd8x8_JPEG_16s_C1I)
QIVS_UNUSED_PRIMITIVE(ippiEncodeHuffman8x8_Direct_JPEG_16s1u_C1)
QIVS_UNUSED_PRIMITIVE(ippiEncodeHuffmanSpecGetBufSize_JPEG_8u)
QIVS_UNUSED_PRIMITIVE(ippiEncodeHuffmanSpecInit_JPEG_8u)
QIVS_UNUSED_PRIMITIVE(ippiMirror_8u_C1IR)
QIVS_UNUSED_PRIMITIVE(ippiMirror_8u_C3IR)
QIVS_UNUSED_PRIMITIVE(ippiResize_8u_C1R)
QIVS_UNUSED_PRIMITIVE(ippiSwapChannels_8u_C3IR)
QIVS_UNUSED_PRIMITIVE(ippiSwapChannels_8u_C3R)
QIVS_UNUSED_PRIMITIVE(ippsZero_16s)
#ifndef IMAGEPRIMITIVES_WITHOUT_ZERO_8U
QIVS_UNUSED_PRIMITIVE(ippsZero_8u)
#endif
