#include "driver/gr/mono/qivs/pre/records/ImageRows.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void ImageRows::copyRow(uint32_t y, uint8_t* out, size_t outBytes) const {
    const size_t n = std::min<size_t>(pixelBytes(), outBytes);
    std::memcpy(out, row(y), n);
    std::memset(out + n, 0, outBytes - n);
}

namespace {

#if defined(__SSE2__)
int32_t load32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The gray of four pixels as 32-bit lanes, as ImageRows::gray computes it. Each pixel is read
// as four bytes, so the last of the four needs the next pixel's first.
__m128i grayLanes(const uint8_t* bgr) {
    const __m128i weights = _mm_setr_epi16(117, 601, 306, 0, 117, 601, 306, 0);
    const __m128i zero = _mm_setzero_si128();
    const __m128i pixels =
        _mm_setr_epi32(load32(bgr), load32(bgr + 3), load32(bgr + 6), load32(bgr + 9));
    // Per pixel two sums: 117 blue + 601 green, and 306 red.
    const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi8(pixels, zero), weights);
    const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi8(pixels, zero), weights);
    const __m128 l = _mm_castsi128_ps(low), h = _mm_castsi128_ps(high);
    const __m128i first = _mm_castps_si128(_mm_shuffle_ps(l, h, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i second = _mm_castps_si128(_mm_shuffle_ps(l, h, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_srli_epi32(_mm_add_epi32(first, second), 10);
}

// Gray of pixels [0, n), eight at a time and then four, packed and stored together; answers
// how many it did.
size_t grayFours(const uint8_t* bgr, size_t n, uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    size_t x = 0;
    for (; x + 9 <= n; x += 8, bgr += 24) {
        const __m128i words = _mm_packs_epi32(grayLanes(bgr), grayLanes(bgr + 12));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(words, zero));
    }
    for (; x + 5 <= n; x += 4, bgr += 12) {
        const __m128i words = _mm_packs_epi32(grayLanes(bgr), zero);
        const int32_t four = _mm_cvtsi128_si32(_mm_packus_epi16(words, zero));
        std::memcpy(out + x, &four, sizeof four);
    }
    return x;
}
#else
size_t grayFours(const uint8_t*, size_t, uint8_t*) {
    return 0;
}
#endif

}  // namespace

void ImageRows::grayRow(const uint8_t* bgr, uint32_t width, uint8_t* out, size_t outBytes) {
    const size_t n = std::min<size_t>(width, outBytes);
    size_t x = grayFours(bgr, n, out);
    for (bgr += 3 * x; x < n; ++x, bgr += 3)
        out[x] = gray(bgr[0], bgr[1], bgr[2]);
    std::memset(out + n, 0, outBytes - n);
}
