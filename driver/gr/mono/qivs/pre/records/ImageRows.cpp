#include "driver/gr/mono/qivs/pre/records/ImageRows.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QIVS_GRAY_WIDE 1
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

#if defined(QIVS_GRAY_WIDE)
// The gray of eight pixels as 32-bit lanes, four in each half: the halves are the 16 bytes from
// pixel 0 and from pixel 4, each pixel spread to (blue, green, red, 0) by a byte shuffle. Reads
// up to pixel 9's first byte.
[[gnu::target("avx2")]] __m256i grayEight(const uint8_t* bgr) {
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                            1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i weights =
        _mm256_setr_epi16(117, 601, 306, 0, 117, 601, 306, 0, 117, 601, 306, 0, 117, 601, 306, 0);
    const __m256i zero = _mm256_setzero_si256();
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 12));
    const __m256i pixels = _mm256_shuffle_epi8(
        _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1), spread);
    // Per pixel two sums, 117 blue + 601 green and 306 red, added pairwise.
    const __m256i low = _mm256_madd_epi16(_mm256_unpacklo_epi8(pixels, zero), weights);
    const __m256i high = _mm256_madd_epi16(_mm256_unpackhi_epi8(pixels, zero), weights);
    return _mm256_srli_epi32(_mm256_hadd_epi32(low, high), 10);
}

// Gray of pixels [0, n), 32 at a time; answers how many it did.
[[gnu::target("avx2")]] size_t grayThirtyTwos(const uint8_t* bgr, size_t n, uint8_t* out) {
    size_t x = 0;
    for (; x + 34 <= n; x += 32, bgr += 96) {
        // Lanes hold pixels 0-3 | 4-7 of each eight; the packs interleave the halves, which
        // the permutes put back in order.
        const __m256i a = _mm256_packs_epi32(grayEight(bgr), grayEight(bgr + 24));
        const __m256i b = _mm256_packs_epi32(grayEight(bgr + 48), grayEight(bgr + 72));
        const __m256i words_a = _mm256_permute4x64_epi64(a, _MM_SHUFFLE(3, 1, 2, 0));
        const __m256i words_b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(3, 1, 2, 0));
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words_a, words_b),
                                                       _MM_SHUFFLE(3, 1, 2, 0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), bytes);
    }
    return x;
}

bool wideKernelRuns() {
    static const bool runs = __builtin_cpu_supports("avx2");
    return runs;
}
#else
size_t grayThirtyTwos(const uint8_t*, size_t, uint8_t*) {
    return 0;
}

bool wideKernelRuns() {
    return false;
}
#endif

}  // namespace

bool ImageRows::hasGrayKernel(GrayKernel kernel) {
    return kernel == GrayKernel::Baseline || wideKernelRuns();
}

void ImageRows::grayRow(const uint8_t* bgr, uint32_t width, uint8_t* out, size_t outBytes) {
    grayRow(wideKernelRuns() ? GrayKernel::Wide : GrayKernel::Baseline, bgr, width, out, outBytes);
}

void ImageRows::grayRow(GrayKernel kernel, const uint8_t* bgr, uint32_t width, uint8_t* out,
                        size_t outBytes) {
    const size_t n = std::min<size_t>(width, outBytes);
    size_t x = kernel == GrayKernel::Wide && wideKernelRuns() ? grayThirtyTwos(bgr, n, out) : 0;
    x += grayFours(bgr + 3 * x, n - x, out + x);
    for (; x < n; ++x)
        out[x] = gray(bgr[3 * x], bgr[3 * x + 1], bgr[3 * x + 2]);
    std::memset(out + n, 0, outBytes - n);
}
