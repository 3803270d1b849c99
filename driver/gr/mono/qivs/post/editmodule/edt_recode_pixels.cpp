// Image re-coding: colour counts, gray tests, index conversions and shrinking of pixel rows.
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "driver/gr/mono/qivs/post/editmodule/edt_recode.h"

namespace {

// The least variance of run lengths, in squared units, that counts as artificial. Runs of 1, 1, 1
// and 9 have 12 and pass; runs of 1, 2, 1 and 2 have 0.25 and do not.
constexpr double kArtificialSpread = 5.0;
// Rows 0, 20, 40 and so on are read, so an image of up to 20 rows is judged by its first row
// alone.
constexpr DWORD kArtificialRowStep = 20;
// Reading ends once the sum of squares is above this. The run that crosses it still counts, and
// the variance is then taken over what was read so far.
constexpr double kSquareSumStop = 0xEFFFFFFF;
// Rows of bytes up to this long are counted whole in integers: a run's square stays far below
// the point where the sums in doubles would round.
constexpr uint64_t kWholeRowUnits = uint64_t{1} << 20;

// Blue lands in the top byte, so comparing keys as numbers sorts by blue, then green, then red.
// Bytes 1, 2, 3 give 0x010203, and putEntry is the exact inverse.
DWORD keyOf(const BYTE* p) {
    return static_cast<DWORD>(p[0]) << 16 | p[1] << 8 | p[2];
}
void putEntry(BYTE* to, DWORD key) {
    to[0] = static_cast<BYTE>(key >> 16);
    to[1] = static_cast<BYTE>(key >> 8);
    to[2] = static_cast<BYTE>(key);
}
bool keyIsGray(DWORD key) {
    BYTE e[3];
    putEntry(e, key);
    return opt_is_gray(e);
}

// rowBytes is 64 bits wide, so the product is too, and a large image does not wrap the offset.
const BYTE* rowOf(const OPTIMAGEVIEW* image, DWORD y) {
    return image->pixels + y * image->rowBytes;
}

// A new image of the source's head with another format and size.
OPTIMAGE makeImage(const OPTIMAGEVIEW* source, BYTE format, BYTE depth, DWORD width, DWORD height) {
    OPTIMAGE image;
    // The copied head keeps the source's length field. The index conversions overwrite it once
    // their rows are filled; averageImageBPP24 and sampleImage return it as copied.
    memcpy(image.head, source->head, BLT_HEAD_SIZE);
    image.head[BLT_FORMAT] = format;
    opt_put32(image.head, BLT_SRC_WIDTH, width);
    opt_put32(image.head, BLT_SRC_HEIGHT, height);
    image.width = width;
    image.height = height;
    image.rowBytes = opt_row_bytes(depth, width);
    // The zero fill matters: the 1-bit and 4-bit packers OR their pixels into these bytes, and
    // whatever they don't reach, such as row padding, stays zero.
    image.pixels.assign(image.rowBytes * height, 0);
    return image;
}

// A binary search, so the table must be sorted and hold the key. For an absent key it gives the
// place where the key would be inserted, which may be one past the end.
DWORD slotOf(const std::vector<DWORD>& table, DWORD key) {
    return static_cast<DWORD>(std::lower_bound(table.begin(), table.end(), key) - table.begin());
}

// The top two bits of the source's format survive a conversion; the lower six are set anew by the
// caller.
BYTE keptHighBits(const OPTIMAGEVIEW* image) {
    return image->head[BLT_FORMAT] & 0xC0;
}

// Looks at the first count entries or the whole table, whichever is shorter. An empty table counts
// as gray.
bool entriesGray(const std::vector<DWORD>& table, size_t count) {
    for (size_t i = 0; i < count && i < table.size(); ++i) {
        if (!keyIsGray(table[i]))
            return false;
    }
    return true;
}

// How many units from x on equal the one at x; pixels of one byte or three, compared inline
// rather than through memcmp.
uint64_t runLength(const BYTE* row, uint64_t x, uint64_t units, DWORD pixelSize) {
    // The unit at x belongs to the run, so the result is at least 1 and callers that add it to x
    // always advance. x must be below units.
    uint64_t n = 1;
    if (pixelSize == 1) {
        while (x + n < units && row[x + n] == row[x])
            ++n;
        return n;
    }
    const BYTE* first = row + x * 3;
    // The bound is tested before p is read, so the comparison never reaches past the row's last
    // pixel.
    for (const BYTE* p = first + 3;
         x + n < units && p[0] == first[0] && p[1] == first[1] && p[2] == first[2]; p += 3)
        ++n;
    return n;
}

struct RowRuns {
    uint64_t runs = 0, squares = 0;
};

// The runs of equal bytes of a row: how many, and the sum of their lengths' squares. Sixteen
// neighbour comparisons at a time; only the bytes that start a run are visited.
RowRuns byteRuns(const BYTE* row, uint64_t units) {
    RowRuns r;
    if (units == 0)
        return r;
    // start is the first byte of the run still open. x begins at 1 because each byte is compared
    // with the one before it.
    uint64_t start = 0, x = 1;
    // Closes the run from start up to, but not including, at, and opens the next one there. Calls
    // must therefore come in ascending order.
    const auto runEnds = [&](uint64_t at) {
        const uint64_t n = at - start;
        r.squares += n * n;
        ++r.runs;
        start = at;
    };
#if defined(__SSE2__)
    // The two loads together cover bytes x - 1 to x + 15, so this bound keeps both inside the row.
    for (; x + 16 <= units; x += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x - 1));
        // Bit i is set when byte x + i differs from its left neighbour, that is, when a run starts
        // there. The mask drops the upper bits that the inversion sets.
        unsigned starts =
            ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, before))) & 0xFFFFu;
        if (starts == 0)
            continue;
        const unsigned first = static_cast<unsigned>(__builtin_ctz(starts));
        // True when every bit from the first start up to bit 15 is set. With first = 3, the open
        // run ends at x + 3, the bytes x + 3 to x + 14 are 12 runs of one, and the run at x + 15
        // stays open because the next block may continue it.
        if (starts >> first == 0xFFFFu >> first) {
            // A photograph's usual block: from its first start on, runs of one byte each.
            runEnds(x + first);
            r.runs += 15 - first;
            r.squares += 15 - first;
            start = x + 15;
            continue;
        }
        // Clearing the lowest set bit each time visits the starts from left to right, as runEnds
        // needs.
        for (; starts != 0; starts &= starts - 1)
            runEnds(x + static_cast<uint64_t>(__builtin_ctz(starts)));
    }
#endif
    // Takes the bytes left over after the blocks, or the whole row where SSE2 is not compiled in.
    for (; x < units; ++x)
        if (row[x] != row[x - 1])
            runEnds(x);
    // No neighbour marks the end of the last run, so it is closed here. The row 5 5 5 7 gives 9
    // for the run closed in the loop and 1 here: two runs, squares 10.
    runEnds(units);
    return r;
}

}  // namespace

// The view borrows the image's head and vectors: it holds only while the image lives and its
// vectors are not resized. The depth is read back from the format byte, not stored separately.
OPTIMAGEVIEW opt_view(const OPTIMAGE& image) {
    OPTIMAGEVIEW v{};
    v.head = image.head;
    v.index = image.index.empty() ? nullptr : image.index.data();
    v.indexBytes = static_cast<DWORD>(image.index.size());
    v.pixels = image.pixels.data();
    v.rowBytes = image.rowBytes;
    v.width = image.width;
    v.height = image.height;
    v.depth = image.head[BLT_FORMAT] & BLT_DEPTH_MASK;
    return v;
}

BOOL isArtificialImage(const OPTIMAGEVIEW* image) {
    if (image->depth == BLT_DEPTH_1 || image->height == 0)
        return FALSE;
    const DWORD pixelSize = image->depth == BLT_DEPTH_24 ? 3 : 1;
    // Below 8 bits a unit is a byte of two pixels, so runs there are runs of equal pixel pairs; a
    // width of 5 makes 3 units.
    const uint64_t rowUnits = image->depth == BLT_DEPTH_24  ? image->width
                              : image->depth == BLT_DEPTH_8 ? image->width
                                                            : (image->width + 1) / 2;
    double sum = 0, squares = 0, runs = 0;
    for (DWORD y = 0; y < image->height && squares <= kSquareSumStop; y += kArtificialRowStep) {
        const BYTE* row = rowOf(image, y);
        if (pixelSize == 1 && rowUnits <= kWholeRowUnits) {
            // The row's runs at once, unless the sum of squares would pass its stop within the
            // row: then run by run below, where it stops.
            const RowRuns r = byteRuns(row, rowUnits);
            // When this fails nothing of the row has been added yet, so the loop below can count
            // it again from its first unit without counting twice.
            if (squares + static_cast<double>(r.squares) <= kSquareSumStop) {
                sum += static_cast<double>(rowUnits);
                squares += static_cast<double>(r.squares);
                runs += static_cast<double>(r.runs);
                continue;
            }
        }
        uint64_t x = 0;
        while (x < rowUnits && squares <= kSquareSumStop) {
            const uint64_t n = runLength(row, x, rowUnits, pixelSize);
            sum += n;
            squares += static_cast<double>(n) * n;
            runs += 1;
            x += n;
        }
    }
    // A width of zero gets here without a single run; leaving now avoids dividing by zero.
    if (runs == 0)
        return FALSE;
    const double mean = sum / runs;
    // The mean of the squares less the square of the mean. Runs of 1, 1, 1 and 9 give 84 / 4 - 3 *
    // 3 = 12, hence TRUE. Runs of equal length give 0 whatever that length is, so an image of one
    // flat colour is not artificial.
    return squares / runs - mean * mean >= kArtificialSpread ? TRUE : FALSE;
}

DWORD getColorTableBPP24(const OPTIMAGEVIEW* image, std::vector<DWORD>* table, DWORD limit) {
    table->clear();
    bool haveLast = false;
    DWORD last = 0;
    for (DWORD y = 0; y < image->height; ++y) {
        const BYTE* p = rowOf(image, y);
        for (DWORD x = 0; x < image->width; ++x, p += 3) {
            const DWORD key = keyOf(p);
            // A repeat of the previous pixel is already in the table, so flat areas skip the
            // search.
            if (haveLast && key == last)
                continue;
            haveLast = true;
            last = key;
            auto at = std::lower_bound(table->begin(), table->end(), key);
            if (at != table->end() && *at == key)
                continue;
            // Tested only for a colour not yet in the table, so exactly limit colours still
            // succeed. On failure the table is left partly filled and must not be used. An image
            // without pixels also returns 0, with an empty table.
            if (table->size() >= limit)
                return 0;
            table->insert(at, key);
        }
    }
    return static_cast<DWORD>(table->size());
}

// Expects at most two colours: any pixel that is not table[1] keeps bit 0 and so shows entry 0.
// With a single colour no bit is set and the second entry stays zero.
OPTIMAGE indexImageBPP24To1(const OPTIMAGEVIEW* image, const std::vector<DWORD>& table) {
    const bool one = table.size() == 1;
    OPTIMAGE out =
        makeImage(image, keptHighBits(image) | (one ? BLT_FMT_ONECOLOR : 0) | BLT_DEPTH_1,
                  BLT_DEPTH_1, image->width, image->height);
    out.index.assign(6, 0);
    for (size_t i = 0; i < table.size() && i < 2; ++i)
        putEntry(&out.index[3 * i], table[i]);
    const bool two = table.size() >= 2;
    for (DWORD y = 0; y < image->height; ++y) {
        const BYTE* p = rowOf(image, y);
        BYTE* row = &out.pixels[y * out.rowBytes];
        for (DWORD x = 0; x < image->width; ++x, p += 3) {
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
            if (two && keyOf(p) == table[1])
                row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        }
    }
    // The added 62 is 56 plus the 6 index bytes. The other conversions add the same 56 plus their
    // own index: 104 with 48 bytes, 824 with 768, and 56 alone without one.
    opt_put32(out.head, BLT_LENGTH, static_cast<DWORD>(out.pixels.size() + 62));
    return out;
}

OPTIMAGE indexImageBPP24To4(const OPTIMAGEVIEW* image, const std::vector<DWORD>& table) {
    const bool gray = entriesGray(table, 16);
    OPTIMAGE out = makeImage(image, keptHighBits(image) | (gray ? BLT_FMT_GRAY : 0) | BLT_DEPTH_4,
                             BLT_DEPTH_4, image->width, image->height);
    out.index.assign(48, 0);
    for (size_t i = 0; i < table.size() && i < 16; ++i)
        putEntry(&out.index[3 * i], table[i]);
    for (DWORD y = 0; y < image->height; ++y) {
        const BYTE* p = rowOf(image, y);
        BYTE* row = &out.pixels[y * out.rowBytes];
        for (DWORD x = 0; x < image->width; ++x, p += 3) {
            // The mask only keeps the slot inside its half byte. A table of more than 16 colours
            // would wrap onto wrong entries, so the caller must limit the count.
            const BYTE slot = static_cast<BYTE>(slotOf(table, keyOf(p)) & 0x0F);
            // Even pixels take the high half: slots 3 and 10 side by side make 0x3A.
            row[x / 2] |= x % 2 == 0 ? static_cast<BYTE>(slot << 4) : slot;
        }
    }
    opt_put32(out.head, BLT_LENGTH, static_cast<DWORD>(out.pixels.size() + 104));
    return out;
}

OPTIMAGE indexImageBPP24To8(const OPTIMAGEVIEW* image, const std::vector<DWORD>& table) {
    const bool gray = entriesGray(table, 256);
    const BYTE format =
        keptHighBits(image) | (gray ? BLT_FMT_GRAY | BLT_FMT_NOINDEX : 0) | BLT_DEPTH_8;
    OPTIMAGE out = makeImage(image, format, BLT_DEPTH_8, image->width, image->height);
    // A gray image carries no index: its pixel bytes are the gray levels themselves, not table
    // positions, which is why the row loop below stores p[0] in that case.
    if (!gray) {
        out.index.assign(768, 0);
        for (size_t i = 0; i < table.size() && i < 256; ++i)
            putEntry(&out.index[3 * i], table[i]);
    }
    for (DWORD y = 0; y < image->height; ++y) {
        const BYTE* p = rowOf(image, y);
        BYTE* row = &out.pixels[y * out.rowBytes];
        for (DWORD x = 0; x < image->width; ++x, p += 3) {
            row[x] = gray ? p[0] : static_cast<BYTE>(slotOf(table, keyOf(p)));
        }
    }
    opt_put32(out.head, BLT_LENGTH, static_cast<DWORD>(out.pixels.size() + (gray ? 56 : 824)));
    return out;
}

OPTIMAGE indexImageBPP8To4(const OPTIMAGEVIEW* image, const std::vector<BYTE>& values,
                           const BYTE* index48) {
    // Only the entries of values that occur decide this; whatever fills the rest of index48 does
    // not matter.
    bool gray = true;
    for (size_t i = 0; i < values.size(); ++i)
        gray = gray && opt_is_gray(index48 + 3 * i);
    OPTIMAGE out = makeImage(image, keptHighBits(image) | (gray ? BLT_FMT_GRAY : 0) | BLT_DEPTH_4,
                             BLT_DEPTH_4, image->width, image->height);
    // All 48 bytes are copied, so index48 must be full length even when there are fewer than 16
    // values.
    out.index.assign(index48, index48 + 48);
    BYTE slot[256] = {};
    // Inverts the list: values 200 and 7 get slots 0 and 1, so the pixel pair 200, 7 becomes 0x01.
    // A pixel value missing from the list would fall to slot 0.
    for (size_t i = 0; i < values.size(); ++i)
        slot[values[i]] = static_cast<BYTE>(i);
    for (DWORD y = 0; y < image->height; ++y) {
        const BYTE* p = rowOf(image, y);
        BYTE* row = &out.pixels[y * out.rowBytes];
        for (DWORD x = 0; x < image->width; ++x) {
            const BYTE s = slot[p[x]];
            row[x / 2] |= x % 2 == 0 ? static_cast<BYTE>(s << 4) : s;
        }
    }
    opt_put32(out.head, BLT_LENGTH, static_cast<DWORD>(out.pixels.size() + 104));
    return out;
}

OPTIMAGE averageImageBPP24(const OPTIMAGEVIEW* image, DWORD d) {
    // The division drops columns and rows that don't fill a block: 10 × 7 with d = 3 becomes 3 ×
    // 2, and the last column and row are never read. d must not be zero.
    OPTIMAGE out = makeImage(image, image->head[BLT_FORMAT], BLT_DEPTH_24, image->width / d,
                             image->height / d);
    for (DWORD y = 0; y < out.height; ++y) {
        BYTE* row = &out.pixels[y * out.rowBytes];
        for (DWORD x = 0; x < out.width; ++x) {
            DWORD sum[3] = {0, 0, 0};
            for (DWORD by = 0; by < d; ++by) {
                const BYTE* p = rowOf(image, y * d + by) + 3 * static_cast<uint64_t>(x) * d;
                for (DWORD bx = 0; bx < d; ++bx, p += 3) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            }
            // The average rounds down: 10, 11, 11 and 11 give 43 / 4 = 10. The 32-bit sums hold
            // for d up to 4104.
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = static_cast<BYTE>(sum[c] / (d * d));
        }
    }
    return out;
}

OPTIMAGE sampleImage(const OPTIMAGEVIEW* image, DWORD d) {
    OPTIMAGE out = makeImage(image, image->head[BLT_FORMAT], image->depth, image->width / d,
                             image->height / d);
    // Sampled pixels keep their index numbers, so the source's index fits unchanged. Averaging
    // such numbers would yield unrelated colours.
    if (image->index != nullptr)
        out.index.assign(image->index, image->index + image->indexBytes);
    // Pixels are addressed as whole bytes, so the source must have 8 or 24 bits per pixel.
    const DWORD size = image->depth == BLT_DEPTH_24 ? 3 : 1;
    for (DWORD y = 0; y < out.height; ++y) {
        const BYTE* src = rowOf(image, y * d);
        BYTE* row = &out.pixels[y * out.rowBytes];
        for (DWORD x = 0; x < out.width; ++x) {
            memcpy(row + size * x, src + size * static_cast<uint64_t>(x) * d, size);
        }
    }
    return out;
}

// Marks the values that occur first, then tests only their entries, so a coloured entry no pixel
// uses does not matter. The view must have an index if it has pixels.
BOOL isGrayImageBPP4(const OPTIMAGEVIEW* image) {
    bool used[16] = {};
    for (DWORD y = 0; y < image->height; ++y) {
        const BYTE* row = rowOf(image, y);
        for (DWORD x = 0; x < image->width; ++x) {
            used[x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F] = true;
        }
    }
    for (int i = 0; i < 16; ++i) {
        if (used[i] && !opt_is_gray(image->index + 3 * i))
            return FALSE;
    }
    return TRUE;
}

BOOL isGrayImageBPP8(const OPTIMAGEVIEW* image) {
    // An image of no width is not gray here, whereas the 4-bit and 24-bit tests return TRUE for
    // it.
    if (image->width == 0)
        return FALSE;
    bool used[256] = {};
    for (DWORD y = 0; y < image->height; ++y) {
        const BYTE* row = rowOf(image, y);
        for (DWORD x = 0; x < image->width; ++x)
            used[row[x]] = true;
    }
    for (int i = 0; i < 256; ++i) {
        if (used[i] && !opt_is_gray(image->index + 3 * i))
            return FALSE;
    }
    return TRUE;
}

BOOL isGrayImageBPP24(const OPTIMAGEVIEW* image) {
    for (DWORD y = 0; y < image->height; ++y) {
        const BYTE* p = rowOf(image, y);
        for (DWORD x = 0; x < image->width; ++x, p += 3) {
            // The match is exact: one pixel of 100, 100, 101 is enough to make the image coloured.
            if (!opt_is_gray(p))
                return FALSE;
        }
    }
    return TRUE;
}

BOOL isPlainImageBPP1(const OPTIMAGEVIEW* image) {
    // Must come before the read of pixels[0], which an empty image does not have.
    if (image->width == 0 || image->height == 0)
        return TRUE;
    const int first = image->pixels[0] >> 7;
    for (DWORD y = 0; y < image->height; ++y) {
        const BYTE* row = rowOf(image, y);
        for (DWORD x = 0; x < image->width; ++x) {
            // Only the width's own bits are compared, so padding bits at a row's end cannot make a
            // plain image look mixed. All ones is as plain as all zeros.
            if (((row[x / 8] >> (7 - x % 8)) & 1) != first)
                return FALSE;
        }
    }
    return TRUE;
}
