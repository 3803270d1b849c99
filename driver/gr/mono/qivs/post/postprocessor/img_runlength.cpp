// The run-length coder of image rows and pattern brushes.
#include "driver/gr/mono/qivs/post/postprocessor/img_comp.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QIVS_RUNLENGTH_WIDE 1
#endif

namespace {

constexpr uint32_t kMaxInput = 65535;

// An extension value E as E / 255 bytes FF and one byte E mod 255.
uint8_t* putExtension(uint8_t* out, uint32_t e) {
    for (; e >= 255; e -= 255)
        *out++ = 0xFF;
    *out++ = static_cast<uint8_t>(e);
    return out;
}

// The header of a run with z 00 bytes in front and count c, and its extensions.
uint8_t* putHeader(uint8_t* out, bool repeat, uint32_t z, uint32_t c) {
    const uint32_t zField = z < 15 ? z : 15;
    const uint32_t cField = c < 8 ? c - 1 : 7;
    *out++ = static_cast<uint8_t>((repeat ? 0x80 : 0) | (zField << 3) | cField);
    if (z >= 15)
        out = putExtension(out, z - 15);
    if (c >= 8)
        out = putExtension(out, c - 8);
    return out;
}

// Whether a literal run ends before in[i]: a 00 byte, four equal bytes, or three equal bytes
// followed by a 00 byte.
bool literalStops(const uint8_t* in, uint32_t length, uint32_t i) {
    if (in[i] == 0)
        return true;
    return i + 3 < length && in[i + 1] == in[i] && in[i + 2] == in[i] &&
           (in[i + 3] == in[i] || in[i + 3] == 0);
}

// Where a literal run from start ends: at the first position where it stops, else at the end.
uint32_t literalEnd(const uint8_t* in, uint32_t length, uint32_t start) {
    uint32_t i = start + 1;
#if defined(__SSE2__)
    // Photographs are mostly literal: sixteen positions at a time are ruled out unless one
    // holds a 00 byte or starts three equal bytes; only those are tested one by one.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 18 <= length; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 1));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 2));
        const __m128i triple = _mm_and_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(b, c));
        unsigned candidates =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(a, zero), triple)));
        for (; candidates != 0; candidates &= candidates - 1) {
            const uint32_t at = i + static_cast<uint32_t>(__builtin_ctz(candidates));
            if (literalStops(in, length, at))
                return at;
        }
    }
#endif
    for (; i < length; ++i)
        if (literalStops(in, length, i))
            return i;
    return length;
}

// Whether the byte at i is a 00 or lies in a run of three or more equal bytes of the row.
bool mayNotBeLiteral(const uint8_t* in, uint32_t length, uint32_t i) {
    const uint8_t x = in[i];
    if (x == 0)
        return true;
    const bool left2 = i >= 2 && in[i - 2] == x && in[i - 1] == x;
    const bool around = i >= 1 && i + 1 < length && in[i - 1] == x && in[i + 1] == x;
    const bool right2 = i + 2 < length && in[i + 1] == x && in[i + 2] == x;
    return left2 || around || right2;
}

#if defined(__SSE2__)
// Sixteen bytes at a time from i (at least 2) to the last byte but two: a byte is in a run of
// three when it and its neighbours on one side, or on both, are equal. Each literal byte adds
// one to its lane's count; the lanes are summed before a count could pass 255. The last block
// ends at the last byte but two, its lanes already counted left out. Needs 20 bytes or more;
// leaves i at the last byte but one.
uint32_t literalSixteens(const uint8_t* input, uint32_t length, uint32_t* at) {
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
    const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m128i lanes = zero, sums = zero;
    int steps = 0;
    const auto literalLanes = [&](uint32_t from) {
        const auto load = [&](uint32_t k) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(input + k));
        };
        const __m128i a = load(from - 2), b = load(from - 1), c = load(from), d = load(from + 1),
                      e = load(from + 2);
        const __m128i bc = _mm_cmpeq_epi8(b, c), cd = _mm_cmpeq_epi8(c, d);
        const __m128i inRun =
            _mm_or_si128(_mm_and_si128(bc, _mm_or_si128(_mm_cmpeq_epi8(a, b), cd)),
                         _mm_and_si128(cd, _mm_cmpeq_epi8(d, e)));
        return _mm_andnot_si128(_mm_or_si128(inRun, _mm_cmpeq_epi8(c, zero)), one);
    };
    uint32_t i = *at;
    for (; i + 18 <= length; i += 16) {
        lanes = _mm_add_epi8(lanes, literalLanes(i));
        if (++steps == 255) {
            sums = _mm_add_epi64(sums, _mm_sad_epu8(lanes, zero));
            lanes = zero;
            steps = 0;
        }
    }
    if (i + 2 < length) {
        const uint32_t last = length - 18;
        const __m128i fresh = _mm_cmpgt_epi8(lane, _mm_set1_epi8(char(i - last - 1)));
        lanes = _mm_add_epi8(lanes, _mm_and_si128(literalLanes(last), fresh));
        i = length - 2;
    }
    *at = i;
    sums = _mm_add_epi64(sums, _mm_sad_epu8(lanes, zero));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sums) +
                                 _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}
#endif

#if defined(QIVS_RUNLENGTH_WIDE)
// The sixteen-byte step's test, 32 bytes at a time from i while the block and the two bytes
// after it lie in the input; leaves the rest to the sixteen-byte step.
[[gnu::target("avx2")]] uint32_t literalThirtyTwos(const uint8_t* input, uint32_t length,
                                                   uint32_t* at) {
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi8(1);
    __m256i lanes = zero, sums = zero;
    int steps = 0;
    uint32_t i = *at;
    for (; i + 34 <= length; i += 32) {
        const auto* p = reinterpret_cast<const __m256i*>(input + i);
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(input + i - 2)),
                      b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(input + i - 1)),
                      c = _mm256_loadu_si256(p),
                      d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(input + i + 1)),
                      e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(input + i + 2));
        const __m256i bc = _mm256_cmpeq_epi8(b, c), cd = _mm256_cmpeq_epi8(c, d);
        const __m256i inRun =
            _mm256_or_si256(_mm256_and_si256(bc, _mm256_or_si256(_mm256_cmpeq_epi8(a, b), cd)),
                            _mm256_and_si256(cd, _mm256_cmpeq_epi8(d, e)));
        lanes = _mm256_add_epi8(
            lanes, _mm256_andnot_si256(_mm256_or_si256(inRun, _mm256_cmpeq_epi8(c, zero)), one));
        if (++steps == 255) {
            sums = _mm256_add_epi64(sums, _mm256_sad_epu8(lanes, zero));
            lanes = zero;
            steps = 0;
        }
    }
    *at = i;
    sums = _mm256_add_epi64(sums, _mm256_sad_epu8(lanes, zero));
    const __m128i half =
        _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(half) +
                                 _mm_cvtsi128_si32(_mm_srli_si128(half, 8)));
}

bool wideKernelRuns() {
    static const bool runs = __builtin_cpu_supports("avx2");
    return runs;
}
#else
bool wideKernelRuns() {
    return false;
}
#endif

}  // namespace

bool runlength_has_kernel(RunLengthKernel kernel) {
    return kernel == RunLengthKernel::Baseline || wideKernelRuns();
}

uint32_t runlength_literal_floor(const uint8_t* input, uint32_t length) {
    return runlength_literal_floor(
        wideKernelRuns() ? RunLengthKernel::Wide : RunLengthKernel::Baseline, input, length);
}

uint32_t runlength_literal_floor(RunLengthKernel kernel, const uint8_t* input, uint32_t length) {
    uint32_t literals = 0;
    uint32_t i = 0;
#if defined(__SSE2__)
    if (length >= 20) {
        for (; i < 2; ++i)
            literals += mayNotBeLiteral(input, length, i) ? 0 : 1;
#if defined(QIVS_RUNLENGTH_WIDE)
        if (kernel == RunLengthKernel::Wide && wideKernelRuns())
            literals += literalThirtyTwos(input, length, &i);
#endif
        literals += literalSixteens(input, length, &i);
    }
#endif
    (void)kernel;
    for (; i < length; ++i)
        literals += mayNotBeLiteral(input, length, i) ? 0 : 1;
    return literals;
}

int32_t compress_runlength(const uint8_t* input, uint32_t length, uint8_t* output) {
    if (!input || !output || length > kMaxInput)
        return length == 0 ? 0 : -1;
    uint8_t* out = output;
    uint32_t pos = 0;
    while (pos < length) {
        uint32_t z = 0;
        while (pos < length && input[pos] == 0) {
            ++z;
            ++pos;
        }
        if (pos == length)
            break;
        const uint8_t x = input[pos];
        uint32_t copies = 0;
        while (pos + 1 + copies < length && input[pos + 1 + copies] == x)
            ++copies;
        if (copies >= 2) {
            out = putHeader(out, true, z, copies);
            *out++ = x;
            pos += 1 + copies;
            continue;
        }
        const uint32_t end = literalEnd(input, length, pos);
        out = putHeader(out, false, z, end - pos);
        std::memcpy(out, input + pos, end - pos);
        out += end - pos;
        pos = end;
    }
    return static_cast<int32_t>(out - output);
}
