// Image re-coding: every record leaving the optimiser passes optimizeSend; images are converted
// to the smallest fitting depth, shrunk, given their tone table and compressed where that pays.
#include "driver/gr/mono/qivs/post/editmodule/edt_recode.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Marks builds that can contain the AVX2 routine. Whether it runs is decided at run time by
// wideActivityRuns, so the program still starts on a processor without AVX2.
#define QIVS_ACTIVITY_WIDE 1
#endif
#include <memory>
#include <new>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_accentphoto.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_deltarow.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

// Pixel data below this size is sent uncompressed.
constexpr uint64_t kMinCompressBytes = 10240;
// The format byte of a plain gray image: 8 bits a pixel, the pixel being the gray level itself, no
// index.
constexpr BYTE kGrayFormat = BLT_DEPTH_8 | BLT_FMT_GRAY | BLT_FMT_NOINDEX;  // 0x32
constexpr int kNotRecoded = OPT_NOT_RECODED;

// Log texts of one writer; null where it has none.
struct WriterTexts {
    // Logged in addition to the texts of writeCompressImage, and only when a compressed record
    // failed while being written.
    const char* compress;
    const char* head;
    const char* index;
    const char* body;
    const char* accent;
    const char* padding;
};

// What a writer sends: head, index, rows, tone table and padding.
struct RecordParts {
    // Not const, because the writers set the flags, the attributes and the length in it before
    // sending it.
    BYTE* head;
    // May be null, provided indexBytes is 0.
    const BYTE* index;
    DWORD indexBytes;
    DWORD budgetIndex;  // the index share the compression budget leaves out
    const BYTE* pixels;
    // 64 bits wide so that the product with rows is not cut off before the size checks.
    uint64_t rowBytes;
    DWORD rows;
    // Null for no tone table, otherwise BLT_ACCENT_SIZE bytes.
    const BYTE* accent;
    // At most 4, the size of the zero array the padding is sent from.
    DWORD padding;
};

// A length of 0 succeeds without touching the output, which is why a missing index may be passed
// as null. A failure is logged only if the writer has a text for that part.
bool put(EDITMODULE* em, VSTOR* out, const void* data, uint64_t length, const char* text) {
    if (length == 0 || WriteToPP(em, out, data, static_cast<DWORD>(length)) == length) {
        return true;
    }
    if (text != nullptr)
        edit_errlog(em, EDT_LOG_ERROR, "%s", text);
    return false;
}

int writeParts(EDITMODULE* em, VSTOR* out, const OPTIMIZESTATE* w, RecordParts p,
               const WriterTexts& texts);

}  // namespace

// All or nothing for the caller: a short write is reported as 0 rather than as the number of bytes
// that did go out.
DWORD WriteToPP(EDITMODULE* em, VSTOR* output, const void* data, DWORD length) {
    const DWORD written = edt_out_data(em, output, static_cast<const BYTE*>(data), length);
    if (written != length) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return written;
}

// Three outcomes matter to the caller. Negative means not compressed: nothing was sent and the
// head is unchanged, so the image can still be written plain. 0 means a write failed after sending
// had begun. A positive result is the length of the complete record.
int writeCompressImage(EDITMODULE* em, VSTOR* out, const OPTIMIZESTATE* w, BYTE* head,
                       const BYTE* pixels, uint64_t bodyLength, const BYTE* index, DWORD indexBytes,
                       DWORD budgetIndex, uint64_t rowBytes, DWORD rows, const BYTE* accent) {
    // Bit 0 of the mode switches compression on. The test of bodyLength against budgetIndex keeps
    // the unsigned subtraction below from wrapping, and the two INT32_MAX tests protect the casts
    // to LONG for the compressor.
    if ((w->setup.mode & 1) == 0 || rowBytes <= 4 || rowBytes * rows < kMinCompressBytes ||
        bodyLength <= budgetIndex || rowBytes > INT32_MAX || rows > INT32_MAX) {
        return -1;
    }
    // Compression has to save about a fifth, or the plain image is sent. For 10243 pixel bytes the
    // budget is 10243 * 4 / 5 = 8194, rounded up to 8196. budgetIndex is subtracted even from an
    // image without index, whose budget is then a little smaller.
    const uint64_t budget = ((bodyLength - budgetIndex) * 4 / 5 + 3) & ~uint64_t{3};
    if (budget <= 4 || budget > UINT32_MAX)
        return -1;
    // Not zeroed: the compressor writes every byte up to its total; the padding is set below.
    std::unique_ptr<BYTE[]> body(new BYTE[budget]);
    // The first 4 bytes of the buffer are reserved for the byte count, so the compressor starts
    // behind them and gets 4 bytes less than the budget.
    const int32_t total =
        compressDeltaRows(em, pixels, body.get() + 4, static_cast<LONG>(rowBytes),
                          static_cast<LONG>(rows), static_cast<DWORD>(budget - 4), nullptr);
    if (total < 0)
        return -1;
    // The 4 count bytes plus the data, rounded up to a multiple of 4. For a total of 10 this is 17
    // & ~3 = 16: 4 of count, 10 of data, 2 of padding. As the budget is a multiple of 4 too, the
    // rounding never passes the end of the buffer.
    const uint64_t bodyOut = (static_cast<uint64_t>(total) + 7) & ~uint64_t{3};
    // The stored count is that of the data alone, without itself and without the padding.
    opt_put32(body.get(), 0, static_cast<DWORD>(total));
    memset(body.get() + 4 + total, 0, bodyOut - 4 - total);
    const uint64_t length =
        BLT_HEAD_SIZE + indexBytes + bodyOut + (accent != nullptr ? BLT_ACCENT_SIZE : 0);
    // The head is changed only from here on, when compression has succeeded; the earlier returns
    // rely on that.
    head[BLT_FLAGS] |= BLT_FLAG_COMPRESSED;
    if (accent != nullptr)
        head[BLT_ATTR] |= BLT_ATTR_ACCENT;
    opt_put32(head, BLT_LENGTH, static_cast<DWORD>(length));
    // The order of the parts in the record is fixed: head, index, body, tone table. The && chain
    // stops at the first failed write, so nothing follows a broken part.
    if (!put(em, out, head, BLT_HEAD_SIZE, "* writeCompressImage() - Header write Err *\n") ||
        !put(em, out, index, indexBytes, "* writeCompressImage() - Index write Err *\n") ||
        !put(em, out, body.get(), bodyOut, "* writeCompressImage() - NewBody write Err *\n") ||
        (accent != nullptr && !put(em, out, accent, BLT_ACCENT_SIZE,
                                   "* writeCompressImage() - cAccentPhoto write Err *\n"))) {
        return 0;
    }
    return static_cast<int>(length);
}

namespace {

// Tries the compressed record first and falls back to the plain one. Returns 1 when the record is
// written, 0 when a write failed, and kNotRecoded when the plain record would not fit the 32-bit
// length; in that last case nothing has been sent.
int writeParts(EDITMODULE* em, VSTOR* out, const OPTIMIZESTATE* w, RecordParts p,
               const WriterTexts& texts) {
    const uint64_t pixelBytes = p.rowBytes * p.rows;
    const int compressed =
        writeCompressImage(em, out, w, p.head, p.pixels, p.indexBytes + pixelBytes, p.index,
                           p.indexBytes, p.budgetIndex, p.rowBytes, p.rows, p.accent);
    if (compressed > 0)
        return 1;
    // Part of the compressed record may already be out, so writing the plain image after it would
    // corrupt the output; the failure is passed up instead.
    if (compressed == 0) {
        if (texts.compress != nullptr)
            edit_errlog(em, EDT_LOG_ERROR, "%s", texts.compress);
        return 0;
    }
    // The padding counts towards the length here. A compressed record does not carry it, as its
    // body is rounded to 4 bytes by itself.
    const uint64_t length = BLT_HEAD_SIZE + p.indexBytes + pixelBytes +
                            (p.accent != nullptr ? BLT_ACCENT_SIZE : 0) + p.padding;
    if (length > UINT32_MAX)
        return kNotRecoded;
    // The head may be a copy of the source record's head and still carry the compressed flag,
    // which would be false for these plain rows.
    p.head[BLT_FLAGS] &= static_cast<BYTE>(~BLT_FLAG_COMPRESSED);
    if (p.accent != nullptr)
        p.head[BLT_ATTR] |= BLT_ATTR_ACCENT;
    opt_put32(p.head, BLT_LENGTH, static_cast<DWORD>(length));
    static const BYTE zeros[4] = {};
    const bool ok =
        put(em, out, p.head, BLT_HEAD_SIZE, texts.head) &&
        put(em, out, p.index, p.indexBytes, texts.index) &&
        put(em, out, p.pixels, pixelBytes, texts.body) &&
        (p.accent == nullptr || put(em, out, p.accent, BLT_ACCENT_SIZE, texts.accent)) &&
        put(em, out, zeros, p.padding, texts.padding);
    return ok ? 1 : 0;
}

// The parts of an image as it stands.
RecordParts partsOf(OPTIMAGE& image, DWORD budgetIndex, const BYTE* accent = nullptr,
                    DWORD padding = 0) {
    // Copies no data: the parts point into the image, which must live until writeParts returns.
    // The image's own head is the one that gets modified.
    return RecordParts{image.head,
                       image.index.empty() ? nullptr : image.index.data(),
                       static_cast<DWORD>(image.index.size()),
                       budgetIndex,
                       image.pixels.data(),
                       image.rowBytes,
                       image.height,
                       accent,
                       padding};
}

// Without a compress text, as with the other writeImage tables, a failed compressed write is
// reported only by writeCompressImage itself.
const WriterTexts kWrite24 = {nullptr,
                              "* writeImageBPP24() - header write Err *\n",
                              nullptr,
                              "* writeImageBPP24() - body write Err *\n",
                              "* writeImageBPP24() - str_AccentPhoto write Err *\n",
                              nullptr};
const WriterTexts kWrite8 = {nullptr,
                             "* writeImageBPP8() - HEADER write Err *\n",
                             "* writeImageBPP8() - INDEX write Err *\n",
                             "* writeImageBPP8() - BODY write Err *\n",
                             nullptr,
                             nullptr};
const WriterTexts kWrite4 = {nullptr,
                             "* writeImageBPP4() - Header write Err *\n",
                             "* writeImageBPP4() - Index write Err *\n",
                             "* writeImageBPP4() - Body write Err *\n",
                             nullptr,
                             nullptr};
// The only writeImage table with a padding text, since only 1-bit images with an index are padded.
const WriterTexts kWrite1 = {nullptr,
                             "* writeImageBPP1() - Header write Err *\n",
                             "* writeImageBPP1() - Index write Err *\n",
                             "* writeImageBPP1() - Body write Err *\n",
                             nullptr,
                             "* writeImageBPP1() - Fraction write Err *\n"};
const WriterTexts kShrink24 = {"* shrinkImageBPP24() - writeCompressImage Err *\n",
                               "* shrinkImageBPP24() - header write Err *\n",
                               nullptr,
                               "* shrinkImageBPP24() - body write Err *\n",
                               "* shrinkImageBPP24() - AccentPhoto write Err *\n",
                               nullptr};
const WriterTexts kShrink8 = {"* shrinkImageBPP8() - writeCompressImage Err *\n",
                              "* shrinkImageBPP8() - HEADER write Err *\n",
                              "* shrinkImageBPP8() - INDEX write Err *\n",
                              "* shrinkImageBPP8() - BODY write Err *\n",
                              nullptr,
                              nullptr};
const WriterTexts kGrayShrink24 = {"* grayShrinkImageBPP24() - writeCompressImage Err *\n",
                                   "* grayShrinkImageBPP24() - Header write Err *\n",
                                   nullptr,
                                   "* grayShrinkImageBPP24() - Body write Err *\n",
                                   nullptr,
                                   nullptr};
const WriterTexts kGrayFull24 = {"* grayShrinkImageBPP24() - writeCompressImage Err *\n",
                                 "* grayShrinkImageBPP24() - header write Err *\n",
                                 nullptr,
                                 "* grayShrinkImageBPP24() - body write Err *\n",
                                 nullptr,
                                 nullptr};
const WriterTexts kGrayShrink8 = {"* grayShrinkImageBPP8() - writeCompressImage Err *\n",
                                  "* grayShrinkImageBPP8() - header write Err *\n",
                                  nullptr,
                                  "* grayShrinkImageBPP8() - body write Err *\n",
                                  nullptr,
                                  nullptr};
const WriterTexts kGrayIndex4 = {"* grayIndexImageBPP4() - writeCompressImage Err *\n",
                                 "* grayIndexImageBPP4() - header write Err *\n",
                                 "* grayIndexImageBPP4() - index write Err *\n",
                                 "* grayIndexImageBPP4() - body write Err *\n",
                                 nullptr,
                                 nullptr};
const WriterTexts kGrayIndex1 = {"* grayIndexImageBPP1() - writeCompressImage Err *\n",
                                 "* grayIndexImageBPP1() - header write Err *\n",
                                 "* grayIndexImageBPP1() - index write Err *\n",
                                 "* grayIndexImageBPP1() - body write Err *\n",
                                 nullptr,
                                 "* grayIndexImageBPP1() - Fraction write Err *\n"};

}  // namespace

namespace {

// Like partsOf, but for an image that lies elsewhere: the head is the caller's and will be
// changed, while index and pixels are sent from where the view points.
RecordParts partsOfView(BYTE* head, const OPTIMAGEVIEW& v, DWORD budgetIndex,
                        const BYTE* accent = nullptr, DWORD padding = 0) {
    return RecordParts{head,       v.index,  v.indexBytes, budgetIndex, v.pixels,
                       v.rowBytes, v.height, accent,       padding};
}

}  // namespace

// Writers of an image as it stands (1-bit images with an index get their two padding bytes).
int writeImageBPP24(EDITMODULE* em, VSTOR* out, BYTE* head, const OPTIMAGEVIEW& v,
                    const OPTIMIZESTATE* w, const BYTE* accent) {
    return writeParts(em, out, w, partsOfView(head, v, 0, accent), kWrite24);
}
int writeImageBPP8(EDITMODULE* em, VSTOR* out, BYTE* head, const OPTIMAGEVIEW& v,
                   const OPTIMIZESTATE* w) {
    // 768 is a full 8-bit index, 256 entries of 3 bytes.
    return writeParts(em, out, w, partsOfView(head, v, 768), kWrite8);
}
int writeImageBPP4(EDITMODULE* em, VSTOR* out, BYTE* head, const OPTIMAGEVIEW& v,
                   const OPTIMIZESTATE* w) {
    // 48 is a full 4-bit index, 16 entries of 3 bytes.
    return writeParts(em, out, w, partsOfView(head, v, 48), kWrite4);
}
int writeImageBPP1(EDITMODULE* em, VSTOR* out, BYTE* head, const OPTIMAGEVIEW& v,
                   const OPTIMIZESTATE* w) {
    // The index of two 3-byte entries takes 6 bytes; the 2 bytes of padding bring it to 8, a
    // multiple of 4. Without an index there is nothing to even out.
    return writeParts(em, out, w, partsOfView(head, v, 6, nullptr, v.index != nullptr ? 2 : 0),
                      kWrite1);
}

int shrinkImageBPP24(EDITMODULE* em, VSTOR* out, const OPTIMAGEVIEW* v, DWORD d,
                     const OPTIMIZESTATE* w, const BYTE* accent) {
    // The automatic shrink goes through averageImageBPP24, any other through sampleImage.
    // Averaging exists for 24-bit pixels alone: an 8-bit pixel may be an index number, and the
    // mean of two such numbers can name an unrelated colour.
    OPTIMAGE image = w->autoShrink ? averageImageBPP24(v, d) : sampleImage(v, d);
    return writeParts(em, out, w, partsOf(image, 0, accent), kShrink24);
}

int shrinkImageBPP8(EDITMODULE* em, VSTOR* out, const OPTIMAGEVIEW* v, DWORD d,
                    const OPTIMIZESTATE* w) {
    // Samples even when autoShrink is set. The 768 leaves the index out of the compression budget,
    // as in writeImageBPP8.
    OPTIMAGE image = sampleImage(v, d);
    return writeParts(em, out, w, partsOf(image, 768), kShrink8);
}

namespace {

// Gray levels of every d-th pixel of one source row of a 24- or 8-bit image; the depth and
// index are settled once a row, not once a pixel.
void grayRowOf(const OPTIMAGEVIEW* v, const BYTE* src, DWORD d, BYTE* row, DWORD width) {
    // width is the width of the result, so the loop reads up to source pixel (width - 1) * d. An
    // index is looked up with 3 bytes per entry, which is the same layout opt_luma reads for a
    // 24-bit pixel.
    if (v->depth == BLT_DEPTH_24) {
        for (DWORD x = 0; x < width; ++x, src += 3 * d)
            row[x] = opt_luma(src);
    } else if (v->index != nullptr) {
        for (DWORD x = 0; x < width; ++x, src += d)
            row[x] = opt_luma(v->index + 3 * *src);
    } else if (d == 1) {
        // Unshrunk gray pixels without index are already the result.
        memcpy(row, src, width);
    } else {
        for (DWORD x = 0; x < width; ++x, src += d)
            row[x] = *src;
    }
}

// The gray image of every d-th pixel of every d-th row.
OPTIMAGE grayImage(const OPTIMAGEVIEW* v, DWORD d) {
    // The index of the new image stays empty, so partsOf later sends none, in keeping with the
    // format byte.
    OPTIMAGE image;
    memcpy(image.head, v->head, BLT_HEAD_SIZE);
    image.head[BLT_FORMAT] = kGrayFormat;
    // The division drops an incomplete last step: 1001 pixels at d = 2 give 500. That keeps every
    // sampled row and pixel inside the source. d must not be 0.
    image.width = v->width / d;
    image.height = v->height / d;
    opt_put32(image.head, BLT_SRC_WIDTH, image.width);
    opt_put32(image.head, BLT_SRC_HEIGHT, image.height);
    image.rowBytes = opt_row_bytes(BLT_DEPTH_8, image.width);
    // The zero fill also sets the padding at the row ends; isOwnGrayImage relies on this when it
    // compares an image with what would be made here.
    image.pixels.assign(image.rowBytes * image.height, 0);
    // The row offset is computed in 64 bits, as row number times d times row length can exceed 32
    // bits in a large image.
    for (DWORD y = 0; y < image.height; ++y)
        grayRowOf(v, v->pixels + static_cast<uint64_t>(y) * d * v->rowBytes, d,
                  &image.pixels[y * image.rowBytes], image.width);
    return image;
}

#if defined(QIVS_ACTIVITY_WIDE)
bool wideActivityRuns() {
    // The processor is asked once; later calls use the stored answer.
    static const bool runs = __builtin_cpu_supports("avx2");
    return runs;
}

// The differences of row[x - 1] and row[x] from x on, 32 at a time while they lie in the row;
// leaves x where it stopped.
[[gnu::target("avx2")]] uint64_t activityThirtyTwos(const BYTE* row, DWORD width, DWORD* at) {
    // Four 64-bit sums run side by side. The caller must pass *at of at least 1, because every
    // step also reads the pixel before x.
    __m256i sums = _mm256_setzero_si256();
    DWORD x = *at;
    for (; x + 32 <= width; x += 32) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x - 1));
        // The instruction adds up the absolute differences of each group of 8 bytes into one
        // 64-bit sum, so no carry is lost however wide the row is.
        sums = _mm256_add_epi64(sums, _mm256_sad_epu8(here, before));
    }
    *at = x;
    // Folds the four sums: upper half onto lower half, then the two that remain.
    const __m128i half =
        _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return static_cast<uint64_t>(_mm_cvtsi128_si64(half)) +
           static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(half, half)));
}
#else
bool wideActivityRuns() {
    return false;
}
#endif

// Sum of the differences between neighbouring pixels of a row.
uint64_t rowActivity(OptActivityKernel kernel, const BYTE* row, DWORD width) {
    // Every path adds up the same differences, so the kernel changes only the speed. The wide
    // loop, the sixteen-byte loop and the tail each go on from the x the previous one left.
    uint64_t sum = 0;
    // Starts at 1, since the first pixel has no left neighbour; a row of 0 or 1 pixels gives 0.
    DWORD x = 1;
#if defined(QIVS_ACTIVITY_WIDE)
    // A request for the wide kernel on a processor without it silently falls through to the loops
    // below.
    if (kernel == OptActivityKernel::Wide && wideActivityRuns())
        sum += activityThirtyTwos(row, width, &x);
#endif
    (void)kernel;
#if defined(__SSE2__)
    // Sixteen differences at a time: psadbw sums |a - b| over each half of the two vectors.
    __m128i sums = _mm_setzero_si128();
    for (; x + 16 <= width; x += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x - 1));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(here, before));
    }
    // At least 17 pixels are needed so that the load one byte before the last sixteen still starts
    // inside the row. Narrower rows leave their rest to the single-pixel loop.
    if (x < width && width >= 17) {
        // The row's last sixteen differences, those already summed made zero.
        const uint32_t last = width - 16;
        const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        // Marks the lanes not summed yet. With 40 pixels the loop above stops at x = 33 and last
        // is 24, so lanes above 33 - 24 - 1 = 8 are fresh: 9 to 15, which are pixels 33 to 39.
        const __m128i fresh = _mm_cmpgt_epi8(lane, _mm_set1_epi8(char(x - last - 1)));
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + last));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + last - 1));
        // Where a lane is not fresh the earlier pixel is put in place of the current one, so it is
        // compared with itself and adds 0.
        const __m128i kept =
            _mm_or_si128(_mm_and_si128(fresh, here), _mm_andnot_si128(fresh, before));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(kept, before));
        x = width;
    }
    sum += static_cast<uint64_t>(_mm_cvtsi128_si64(sums)) +
           static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
#endif
    // The whole sum when built without SSE2, otherwise only for rows under 17 pixels. The larger
    // value comes first so that the difference is never negative.
    for (; x < width; ++x)
        sum += row[x] > row[x - 1] ? row[x] - row[x - 1] : row[x - 1] - row[x];
    return sum;
}

uint64_t rowActivity(const BYTE* row, DWORD width) {
    return rowActivity(wideActivityRuns() ? OptActivityKernel::Wide : OptActivityKernel::Baseline,
                       row, width);
}

// How much the rows' busyness changes from row to row, × 10 per row.
uint64_t busyness(const BYTE* pixels, uint64_t rowBytes, DWORD width, DWORD height) {
    // Also keeps both divisions below from dividing by zero.
    if (height == 0 || rowBytes == 0)
        return 0;
    uint64_t total = 0, previous = 0;
    for (DWORD y = 0; y < height; ++y) {
        // The activity per byte of the row, rounded down, so faint differences count as 0.
        const uint64_t a = rowActivity(pixels + y * rowBytes, width) / rowBytes;
        if (y > 0)
            total += a > previous ? a - previous : previous - a;
        previous = a;
    }
    // Rows of activity 0, 8, 0 and 8 change by 24 in all, giving 24 * 10 / 4 = 60. An image whose
    // rows are all equally busy scores 0, however strong its detail is. The callers' limit of 20
    // stands for an average change of 2 per row.
    return total * 10 / height;
}

uint64_t busyness(const OPTIMAGE& gray) {
    return busyness(gray.pixels.data(), gray.rowBytes, gray.width, gray.height);
}

// Whether an 8-bit image already is its own unshrunk gray image: no index, gray rows padded
// with zeros as grayImage pads them.
bool isOwnGrayImage(const OPTIMAGEVIEW* v) {
    // The row length must match too, since the rows are sent from where they lie with their own
    // stride.
    if (v->depth != BLT_DEPTH_8 || v->index != nullptr ||
        v->rowBytes != opt_row_bytes(BLT_DEPTH_8, v->width))
        return false;
    // Looks at the padding bytes only, not at the pixels. One nonzero byte there would make the
    // record differ from the one grayImage leads to.
    for (DWORD y = 0; y < v->height; ++y)
        for (uint64_t x = v->width; x < v->rowBytes; ++x)
            if (v->pixels[y * v->rowBytes + x] != 0)
                return false;
    return true;
}

// Writes an image that is its own gray image from where it lies, under a gray head.
int writeOwnGray(EDITMODULE* em, VSTOR* out, const OPTIMAGEVIEW* v, const OPTIMIZESTATE* w,
                 const WriterTexts& texts) {
    // A local copy of the head, so the source record's head keeps its format, flags and length.
    BYTE head[BLT_HEAD_SIZE];
    memcpy(head, v->head, BLT_HEAD_SIZE);
    head[BLT_FORMAT] = kGrayFormat;
    // Uses the same 256 as the path through grayImage, so the choice between compressed and plain
    // comes out the same on both.
    RecordParts parts = partsOfView(head, *v, 256);
    parts.index = nullptr;
    parts.indexBytes = 0;
    return writeParts(em, out, w, parts, texts);
}

}  // namespace

// The baseline is present in every build; the wide kernel depends on both the build and the
// processor.
bool opt_has_activity_kernel(OptActivityKernel kernel) {
    return kernel == OptActivityKernel::Baseline || wideActivityRuns();
}

// Runs a chosen kernel directly instead of letting the processor decide, which lets the results of
// the two be compared.
uint64_t opt_row_activity(OptActivityKernel kernel, const BYTE* row, DWORD width) {
    return rowActivity(kernel, row, width);
}

int grayShrinkImageBPP24(EDITMODULE* em, VSTOR* out, const OPTIMAGEVIEW* v, DWORD d, BOOL force,
                         const OPTIMIZESTATE* w) {
    OPTIMAGE shrunk = grayImage(v, d);
    // With force the test is skipped altogether. Otherwise the shrunk gray image is measured, and
    // only one scoring 20 or less may lose resolution.
    if (force || busyness(shrunk) <= 20) {
        return writeParts(em, out, w, partsOf(shrunk, 0), kGrayShrink24);
    }
    // Too busy to shrink: the image is still turned to gray, but sampled again from the source at
    // full size.
    OPTIMAGE full = grayImage(v, 1);
    return writeParts(em, out, w, partsOf(full, 0), kGrayFull24);
}

// kNotRecoded for an 8-bit image without index written at full size: it goes on unchanged.
int grayShrinkImageBPP8(EDITMODULE* em, VSTOR* out, const OPTIMAGEVIEW* v, DWORD d, BOOL force,
                        const OPTIMIZESTATE* w) {
    if (d == 1 && isOwnGrayImage(v)) {
        // The image is its own shrunk gray copy: tested and written without making one.
        if (force || busyness(v->pixels, v->rowBytes, v->width, v->height) <= 20)
            return writeOwnGray(em, out, v, w, kGrayShrink8);
        // Nothing has been written at this point, so the caller can still send the original
        // record.
        return kNotRecoded;
    }
    OPTIMAGE shrunk = grayImage(v, d);
    if (force || busyness(shrunk) <= 20) {
        return writeParts(em, out, w, partsOf(shrunk, 256), kGrayShrink8);
    }
    // Without an index the full-size gray image would hold the same pixel levels as the source, so
    // nothing is gained by writing it. An indexed image goes on, because dropping its colours
    // still changes it.
    if (v->index == nullptr)
        return kNotRecoded;
    OPTIMAGE full = grayImage(v, 1);
    return writeParts(em, out, w, partsOf(full, 256), kGrayShrink8);
}

int grayIndexImageBPP4(EDITMODULE* em, VSTOR* out, BYTE* head, const OPTIMAGEVIEW& v,
                       const OPTIMIZESTATE* w) {
    // Turns the 16 colour entries into one byte each, stored inverted: black becomes 255 and white
    // 0. The view must have an index; the pixels are kept as they are, as the entry numbers do not
    // change.
    BYTE gray[16];
    for (int i = 0; i < 16; ++i)
        gray[i] = static_cast<BYTE>(255 - opt_luma(v.index + 3 * i));
    head[BLT_FORMAT] |= BLT_FMT_GRAY;
    // The index shrinks from 48 to 16 bytes, and the budget share with it.
    RecordParts parts = partsOfView(head, v, 16);
    parts.index = gray;
    parts.indexBytes = 16;
    return writeParts(em, out, w, parts, kGrayIndex4);
}

int grayIndexImageBPP1(EDITMODULE* em, VSTOR* out, BYTE* head, const OPTIMAGEVIEW& v,
                       const OPTIMIZESTATE* w) {
    // The same inversion as in grayIndexImageBPP4, for two entries.
    const BYTE gray[2] = {static_cast<BYTE>(255 - opt_luma(v.index)),
                          static_cast<BYTE>(255 - opt_luma(v.index + 3))};
    head[BLT_FORMAT] |= BLT_FMT_GRAY;
    // Two index bytes and two of padding keep the rows at a multiple of 4.
    RecordParts parts = partsOfView(head, v, 2, nullptr, 2);
    parts.index = gray;
    parts.indexBytes = 2;
    // With the index gone its padding has to go as well, or the rows would be followed by bytes
    // that belong to nothing. Any other pair, the reversed 0 and 255 included, must keep its
    // index.
    if (gray[0] == 255 && gray[1] == 0) {
        // Entry 0 black and entry 1 white: what the printer assumes without an index.
        head[BLT_FORMAT] |= BLT_FMT_NOINDEX;
        parts.index = nullptr;
        parts.indexBytes = 0;
        parts.padding = 0;
    }
    return writeParts(em, out, w, parts, kGrayIndex1);
}
