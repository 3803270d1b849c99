// Image commands: bit-image and scaled-image headers, the bilevel run code, the row coders,
// block-codec framing and the raw row writers.
#include "driver/gr/mono/qivs/post/postprocessor/img_comp.h"

#include <algorithm>
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/cmm_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/img_output.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"

namespace {

// A command head of at most 27 bytes, numbers big-endian.
class HeadBytes {
  public:
    // Keeps only the low 8 bits of v, so u16 and u32 can pass shifted values unmasked: u16(0x1234)
    // appends 12, then 34. No bound is checked here. The longest head built below is the
    // scaled-image one under 4-byte coordinates, 3 + 6 x 4 = 27 bytes, so a new field must still
    // fit b_.
    void u8(uint32_t v) { b_[n_++] = static_cast<BYTE>(v); }
    void u16(uint32_t v) {
        u8(v >> 8);
        u8(v);
    }
    void u32(uint32_t v) {
        u16(v >> 16);
        u16(v);
    }
    // A coordinate field: its low 16 bits, or 32 bits under 4-byte coordinates.
    void coord(const DEVSTATE* dev, int32_t v) {
        if (dev->coord_width == 4)
            u32(static_cast<uint32_t>(v));
        else
            u16(static_cast<uint32_t>(v) & 0xFFFF);
    }
    int write(DRIVERCTX* ctx) const { return dorwcwrite(ctx, b_, n_) ? 1 : 0; }

  private:
    BYTE b_[32] = {};
    size_t n_ = 0;
};

int writeHead(DRIVERCTX* ctx, const HeadBytes& h) {
    if (!h.write(ctx)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return 1;
}

// Any other code gives 0, IMG_COMP_BLOCK included, so in a bit-image header only the run-length
// and bilevel codes can be told from raw data.
BYTE bitImageCompressionBits(BYTE compression) {
    return compression == IMG_COMP_RUNLENGTH ? 0x20 : compression == IMG_COMP_BILEVEL ? 0x40 : 0;
}

}  // namespace

int write_cdcheader_bitblt_for_IDLBitblt(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* head,
                                         BYTE compression) {
    if (!ctx || !dev || !head) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    const BYTE format = head[2];
    // The depth bits are tested from the lowest up and the first one set wins. A format of 0x12
    // under run-length coding gives 1, then 0x04 from bit 0x10, then 0x20: a flag byte of 0x25.
    BYTE flags = (format & 0x02) ? 1 : (format & 0x04) ? 2 : (format & 0x08) ? 3 : 0;
    if (format & 0x10)
        flags |= 0x04;
    flags |= bitImageCompressionBits(compression);
    HeadBytes h;
    h.u8(0x50);
    h.u8(flags);
    // The order of this list is the order of the fields in the command. The head is 2 + 4 x 2 = 10
    // bytes long, or 18 under 4-byte coordinates.
    for (int field : {IMG_BLT_X, IMG_BLT_Y, IMG_BLT_W, IMG_BLT_H})
        h.coord(dev, IMG_Field(head, field));
    return writeHead(ctx, h);
}

int write_cdcheader_bitblt(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* head, BYTE planes,
                           BYTE compression) {
    if (!ctx || !dev || !head) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    BYTE flags = 0;
    // Here the depth code comes from the device's dot depth, not from a format byte in the head as
    // in write_cdcheader_bitblt_for_IDLBitblt. A depth of 2 in either field wins over a
    // bits_per_dot_v of 4.
    if (dev->bits_per_dot == 2 || dev->bits_per_dot_v == 2)
        flags = 1;
    else if (dev->bits_per_dot_v == 4)
        flags = 2;
    if (planes)
        flags |= 0x04;
    flags |= bitImageCompressionBits(compression);
    HeadBytes h;
    h.u8(0x50);
    h.u8(flags);
    for (int field : {IMG_DST_X, IMG_DST_Y, IMG_DST_W, IMG_DST_H})
        h.coord(dev, IMG_Field(head, field));
    return writeHead(ctx, h);
}

int write_cdcheader_stretchblt(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* head, BYTE type,
                               BYTE compression, BYTE lineOrder) {
    if (!ctx || !dev || !head) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    BYTE flags;
    // The low bits of the flag byte carry the depth. Type 4 already has bit 0x04 set in its 7, so
    // the colour tests below, which only ever add that bit, leave it unchanged.
    switch (type) {
        case 0:
            flags = 0;
            break;
        case 1:
            flags = 1;
            break;
        case 2:
            flags = 2;
            break;
        case 4:
            flags = 7;
            break;
        default:
            POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
            return 0;
    }
    BYTE palette = 0;
    // A 24-bit image is never sent with a palette, whatever its format byte says.
    const bool hasPalette = type != 4 && IMG_HasPalette(head), gray = IMG_IsGray(head);
    // Off a mono device, bit 0x04 is added only together with a palette: the image's own, or for
    // type 2 the one the device already holds. On a mono device the palette byte follows the image
    // alone, and each image that is not gray gets the bit, with or without a palette.
    if (!dev->mono) {
        if (hasPalette) {
            palette = 1;
            flags |= gray ? 0 : 0x04;
        } else if (type == 2 && dev->palette_present && !gray) {
            palette = 1;
            flags |= 0x04;
        }
    } else {
        palette = hasPalette ? 1 : 0;
        flags |= gray ? 0 : 0x04;
    }
    // Line order is meaningful only for run-length rows, so the request is dropped for any other
    // compression instead of reaching the header.
    if (lineOrder && compression == IMG_COMP_RUNLENGTH)
        flags |= 0x08;
    flags |= compression == IMG_COMP_RUNLENGTH ? 0x20 : compression == IMG_COMP_BLOCK ? 0x60 : 0;
    // The top bit of the format byte passes through unchanged. A gray type 2 image on a mono
    // device, run-length coded without line order and with that bit clear, ends with flags 0x22.
    flags |= head[2] & 0x80;
    HeadBytes h;
    h.u8(0x51);
    h.u8(flags);
    h.u8(palette);
    for (int field : {IMG_SRC_W, IMG_SRC_H, IMG_DST_X, IMG_DST_Y, IMG_DST_W, IMG_DST_H})
        h.coord(dev, IMG_Field(head, field));
    return writeHead(ctx, h);
}

// ---- the bilevel run code ----

namespace {

// Packs codes most significant bit first into at most room bytes.
class BitPacker {
  public:
    BitPacker(BYTE* out, uint32_t room) : out_(out), room_(room) {}

    // Takes the low bits of code, highest first; bits of code above that width are ignored. Codes
    // run across byte borders, and a byte is emitted once its eighth bit is in.
    void put(uint32_t code, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            acc_ = static_cast<BYTE>(acc_ << 1 | ((code >> i) & 1));
            if (++count_ == 8)
                flushByte();
        }
    }
    // Completes a started byte, pads to a multiple of 4; the length, or 0 when it did not fit.
    uint32_t finish() {
        if (count_)
            put(0, 8 - count_);
        // The overflow test also ends the loop. With a room of 6 the length would stay at 6 once
        // emit refuses a byte, and 6 % 4 would never become 0.
        while (!overflow_ && length_ % 4)
            emit(0);
        return overflow_ ? 0 : length_;
    }

  private:
    void flushByte() {
        emit(acc_);
        acc_ = 0;
        count_ = 0;
    }
    void emit(BYTE b) {
        // After the first refused byte the packer only remembers the overflow. Callers may go on
        // putting codes, since nothing is stored beyond room and finish then answers 0.
        if (length_ >= room_) {
            overflow_ = true;
            return;
        }
        out_[length_++] = b;
    }
    BYTE* out_;
    uint32_t room_;
    uint32_t length_ = 0;
    BYTE acc_ = 0;
    int count_ = 0;
    bool overflow_ = false;
};

// v in 3-bit groups from the least significant end, 0ggg while more follow, 1ggg for the last.
void putGroups(BitPacker& p, uint64_t v) {
    // The body runs once even for 0, which gives the single group 1000. A value of 10 gives 0010
    // (its low three bits, more to follow) and then 1001.
    do {
        const uint32_t g = static_cast<uint32_t>(v & 7);
        v >>= 3;
        p.put((v ? 0u : 8u) | g, 4);
    } while (v);
}

// The prefixes keep the codes apart: 0 for runs of 1 to 8 (4 bits), 10 for 9 to 40 (7 bits), 1110
// plus groups from 41 on. 110 and 1111 belong to putRepeat. n must not be 0, which has no code
// here. compress_bilevel keeps to this, because an empty run can only come first and then counts
// as a repeat.
void putRun(BitPacker& p, uint64_t n) {
    if (n <= 8) {
        p.put(static_cast<uint32_t>(n - 1), 4);
    } else if (n <= 40) {
        p.put(0x40 | static_cast<uint32_t>(n - 9), 7);
    } else {
        p.put(0xE, 4);
        putGroups(p, n - 41);
    }
}

// Codes k runs in a row that equal their predecessors; k is at least 1. One repeat is 110 and two
// are that code twice. From three on, 1111 and the groups of m stand for 2m + 2 repeats, and an
// odd count adds one more 110. For k = 7, m is 2: 1111 1010 110, that is 6 + 1.
void putRepeat(BitPacker& p, uint64_t k) {
    if (k == 1) {
        p.put(6, 3);
    } else if (k == 2) {
        p.put(0x36, 6);
    } else {
        p.put(0xF, 4);
        putGroups(p, (k - 2) >> 1);
        if (k & 1)
            p.put(6, 3);
    }
}

// The length of the run of bit value v from bit pos on, whole bytes skipped at once.
uint64_t runLength(const BYTE* src, uint64_t totalBits, uint64_t pos, int v) {
    const BYTE whole = v ? 0xFF : 0x00;
    uint64_t start = pos;
    while (pos < totalBits) {
        // The skip needs pos on a byte border with the whole byte inside the input. Otherwise the
        // scan goes bit by bit, which also finds the exact end of the run inside a byte.
        if ((pos & 7) == 0 && pos + 8 <= totalBits && src[pos >> 3] == whole) {
            pos += 8;
            continue;
        }
        const int bit = (src[pos >> 3] >> (7 - (pos & 7))) & 1;
        if (bit != v)
            break;
        ++pos;
    }
    return pos - start;
}

}  // namespace

// Splits the input into alternating runs, starting with 0 bits, and compares each run with the
// last one of the same bit value. The single byte AA is an empty 0 run and eight runs of 1: the
// empty run is a repeat (110), the next two are coded (0000 0000), the other six are repeats (1111
// 1010). The output is C0 1F 40 00.
uint32_t compress_bilevel(const BYTE* source, uint32_t length, BYTE* output, uint32_t room) {
    if (!source || !output)
        return 0;
    BitPacker p(output, room);
    const uint64_t totalBits = static_cast<uint64_t>(length) * 8;
    // Starting both at 0 makes an empty first run, when the input begins with a 1 bit, count as a
    // repeat of the 0 before it.
    uint64_t previous[2] = {0, 0};
    uint64_t repeats = 0;
    uint64_t pos = 0;
    int v = 0;
    // The body runs at least once, so an empty input still gives one repeat code and, after
    // padding, the four bytes C0 00 00 00.
    do {
        const uint64_t n = runLength(source, totalBits, pos, v);
        if (n == previous[v]) {
            ++repeats;
        } else {
            // Repeats are held back until a run differs. They must go out before that run's own
            // code, or the reader would meet the runs in the wrong order.
            if (repeats) {
                putRepeat(p, repeats);
                repeats = 0;
            }
            putRun(p, n);
            previous[v] = n;
        }
        pos += n;
        v ^= 1;
    } while (pos < totalBits);
    if (repeats)
        putRepeat(p, repeats);
    return p.finish();
}

// ---- the row run-length coders ----

namespace {

// Owns one zeroed heap block for the length of a scope. get() is null for a size of 0, for a size
// that does not fit SIZE_MAX and when the heap has no memory, so callers make a single test.
// Copying is barred because two owners would free the same block.
class HeapBuffer {
  public:
    HeapBuffer(HANDLE heap, uint64_t size)
        : heap_(heap),
          data_(size && size <= SIZE_MAX
                    ? static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, size))
                    : nullptr) {}
    ~HeapBuffer() {
        if (data_)
            HeapFree(heap_, 0, data_);
    }
    HeapBuffer(const HeapBuffer&) = delete;
    HeapBuffer& operator=(const HeapBuffer&) = delete;
    BYTE* get() const { return data_; }

  private:
    HANDLE heap_;
    BYTE* data_;
};

// Rounded down; a rawSize of 0 or 1 gives a limit of 0, which any total reaches. For 1000 raw
// bytes the limit is 900, so the longest code accepted is 899 bytes.
uint64_t codeLimit(uint32_t rawSize) {
    return static_cast<uint64_t>(rawSize * 0.9);
}

// Whether the rows' code certainly reaches the 90 % limit: each row's length and its certain
// literal bytes alone do. Photographs are mostly literal; they are found out by one quick look
// at their bytes, where coding each row would only have ended in the same answer.
bool codeCertainlyTooLong(const BYTE* source, uint32_t rowLength, uint32_t stride, uint32_t rows,
                          uint32_t rawSize) {
    // With ten rows of 100 bytes the limit is 900. If each row has 86 certain literals, it counts
    // 4 + 86 = 90 and the tenth row reaches the limit. With 85 each the sum is 890 and the rows
    // must really be coded. The sum never exceeds the true code length, so no image that codeRows
    // would accept is turned away.
    const uint64_t limit = codeLimit(rawSize);
    uint64_t floor = 0;
    for (uint32_t r = 0; r < rows && floor < limit; ++r)
        floor += 4 + runlength_literal_floor(source + static_cast<size_t>(r) * stride, rowLength);
    return floor >= limit;
}

// Codes each row after prepare() has put it into the coder's input; stops at the 90 % limit.
template <typename Prepare>
int32_t codeRows(BYTE* output, uint32_t rawSize, uint32_t codedLength, uint32_t rows, BYTE* work,
                 Prepare prepare) {
    const uint64_t limit = codeLimit(rawSize);
    uint64_t total = 0;
    for (uint32_t r = 0; r < rows; ++r) {
        // Each row is coded into work first, because its length must stand in front of its code
        // and be tested before output is touched. What prepare returns needs to stay valid only
        // for this call, so one buffer can serve all rows. A row of 00 bytes gives n = 0 and is
        // sent as its length alone.
        const int32_t n = compress_runlength(prepare(r), codedLength, work);
        if (n < 0)
            return IMG_CODER_GAVE_UP;
        total += static_cast<uint64_t>(n) + 4;
        // The test comes before the copy, so nothing is written at or beyond the limit; a caller
        // may give output as little room as rawSize.
        if (total >= limit)
            return IMG_CODER_GAVE_UP;
        BYTE* at = output + total - n - 4;
        putBE32(at, static_cast<uint32_t>(n));
        std::memcpy(at + 4, work, static_cast<size_t>(n));
    }
    return static_cast<int32_t>(total);
}

}  // namespace

int32_t compress_rgkm9(DRIVERCTX*, DEVSTATE* dev, const BYTE* source, BYTE* output,
                       uint32_t rawSize, uint32_t rowLength, uint32_t stride, uint32_t rows) {
    if (!dev || !source || !output || rowLength > stride)
        return IMG_CODER_GAVE_UP;
    // Rows above 65,535 bytes skip the quick look; compress_runlength answers -1 for them and
    // codeRows then gives up.
    if (rowLength <= 65535 && codeCertainlyTooLong(source, rowLength, stride, rows, rawSize))
        return IMG_CODER_GAVE_UP;
    // compress_runlength needs room for twice its input, and rowLength is at most stride.
    HeapBuffer work(dev->heap, 2ull * stride);
    if (!work.get()) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return IMG_CODER_GAVE_UP;
    }
    return codeRows(output, rawSize, rowLength, rows, work.get(),
                    [&](uint32_t r) { return source + static_cast<size_t>(r) * stride; });
}

int32_t compress_rgkm9_lineorder(DRIVERCTX*, DEVSTATE* dev, const BYTE* source, BYTE* output,
                                 uint32_t rawSize, uint32_t pixels, uint32_t stride,
                                 uint32_t rows) {
    if (!dev || !source || !output || 3ull * pixels > stride)
        return IMG_CODER_GAVE_UP;
    HeapBuffer work(dev->heap, 2ull * stride);
    // The bytes from 3 x pixels up to stride are never written, so they keep the 00 of the
    // allocation. The coder reads them with each row, but leaves them out of the code as trailing
    // 00 bytes.
    HeapBuffer planes(dev->heap, stride);
    if (!work.get() || !planes.get()) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return IMG_CODER_GAVE_UP;
    }
    BYTE* line = planes.get();
    return codeRows(output, rawSize, stride, rows, work.get(), [&](uint32_t r) {
        // Two pixels a1 a2 a3 b1 b2 b3 become a1 b1 a2 b2 a3 b3, which puts like bytes side by
        // side and gives the run coder longer runs.
        const BYTE* row = source + static_cast<size_t>(r) * stride;
        for (uint32_t i = 0; i < pixels; ++i)
            for (uint32_t c = 0; c < 3; ++c)
                line[c * pixels + i] = row[3 * i + c];
        return static_cast<const BYTE*>(line);
    });
}

// ---- the block codec ----

int can_use_block_codec(const DEVSTATE* dev, const BYTE* head) {
    if (!dev || !head)
        return 0;
    // Only the method is looked at, not the depth of the image. A device set to method 2 passes
    // here even for gray rows, and compress_mwacs then gives up on them.
    const BYTE m = dev->codec_method;
    if (!((m >= 1 && m <= 4) || (m >= 11 && m <= 13 && dev->gray_codec_enable)))
        return 0;
    // Held in 64 bits so that sw * sh cannot overflow. As sw is above 256, the 1024 pixel minimum
    // matters only for images of one to three rows: three rows need a width of 342.
    const int64_t sw = IMG_Field(head, IMG_SRC_W), sh = IMG_Field(head, IMG_SRC_H);
    if (sw <= 256 || sh <= 0 || (head[3] & IMG_FLAG_NOCODEC) || dev->force_gray[CMM_IMAGE] == 4 ||
        sw * sh < 1024)
        return 0;
    if (dev->pending.rop != 0xCC)
        return 0;
    // The unsigned cast turns a negative size into a huge one, -100 into 4,294,967,196, which for
    // usual source sizes puts the ratio far above the limit. The larger enlargement of the two
    // directions decides: at most 6 on a 1200 device, otherwise 3, so 1000 source pixels may cover
    // 3000 but not 3001. Shrinking passes.
    const double dw = static_cast<uint32_t>(IMG_Field(head, IMG_DST_W));
    const double dh = static_cast<uint32_t>(IMG_Field(head, IMG_DST_H));
    const double ratio = std::max(dw / sw, dh / sh);
    return ratio <= (dev->resolution == 1200 ? 6.0 : 3.0) ? 1 : 0;
}

uint64_t block_codec_room(uint64_t rawSize, uint32_t rows) {
    // For 1000 raw bytes in 10 rows: 1040 x 12 / 10 + 32 = 1280.
    return (rawSize + 4ull * rows) * 12 / 10 + 32;
}

namespace {

using ColourPair = WORD (*)(const BYTE*, WORD, BYTE*, BYTE, WORD);
using GrayPair = int32_t (*)(const BYTE*, WORD, BYTE*, BYTE, WORD);

// A coded unit is never assumed longer than this many bytes per input byte; each unit is coded
// into scratch of that size and copied only when it fits the room that is left.
constexpr uint64_t kUnitExpansion = 16;

// Codes rows in pairs and a last single row; bytesPerPixel 1 (gray) or 3 (colour). code answers
// the unit length or a negative value for a failed unit.
template <typename Code>
int32_t blockCode(DEVSTATE* dev, const BYTE* source, BYTE* output, uint32_t width,
                  uint32_t bytesPerPixel, uint32_t stride, uint32_t rows, BYTE method, Code code) {
    const bool padded = (width & 1) != 0;
    const uint64_t pixels = width + (padded ? 1 : 0);
    const uint64_t rowBytes = pixels * bytesPerPixel;
    // The coders take rowBytes as a WORD, so the padded row must fit 65,535 bytes: gray rows may
    // be 65,534 pixels wide, 24-bit rows 21,844.
    if (width == 0 || rows == 0 || rowBytes > 0xFFFF ||
        static_cast<uint64_t>(width) * bytesPerPixel > stride)
        return IMG_CODER_GAVE_UP;
    // The room is worked out from the unpadded width. The caller's output must hold this many
    // bytes, as nothing else tells this function its size.
    const uint64_t room =
        block_codec_room(static_cast<uint64_t>(width) * bytesPerPixel * rows, rows);
    const uint64_t scratchBytes = kUnitExpansion * 2 * rowBytes + 64;
    HeapBuffer work(dev->heap, 2 * rowBytes);
    HeapBuffer scratch(dev->heap, scratchBytes);
    if (!work.get() || !scratch.get()) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return IMG_CODER_GAVE_UP;
    }
    auto load = [&](uint32_t r, BYTE* to) {
        const BYTE* row = source + static_cast<size_t>(r) * stride;
        const size_t n = static_cast<size_t>(width) * bytesPerPixel;
        std::memcpy(to, row, n);
        // An odd row is filled up to whole 2-pixel blocks by repeating its last pixel, taken from
        // inside the row, so no source byte beyond width is read.
        if (padded)
            std::memcpy(to + n, row + n - bytesPerPixel, bytesPerPixel);
    };
    output[0] = method;
    uint64_t total = 1;
    for (uint32_t r = 0; r < rows; r += 2) {
        const bool pair = r + 1 < rows;
        // The last row of an odd image has no partner. Clearing the buffer keeps the previous
        // pair's lower row from standing behind it.
        if (!pair)
            std::memset(work.get(), 0, 2 * rowBytes);
        load(r, work.get());
        if (pair)
            load(r + 1, work.get() + rowBytes);
        const int64_t n = code(pair, work.get(), static_cast<WORD>(rowBytes), scratch.get(),
                               static_cast<BYTE>(padded), static_cast<WORD>(pixels));
        // The sign is tested first because n is converted to unsigned in the later comparisons.
        // One failed unit gives up the whole image, so output then holds only a part to be thrown
        // away. The INT32_MAX test keeps the returned length positive.
        if (n < 0 || static_cast<uint64_t>(n) > scratchBytes || total + n > room ||
            total + n > INT32_MAX)
            return IMG_CODER_GAVE_UP;
        std::memcpy(output + total, scratch.get(), static_cast<size_t>(n));
        total += static_cast<uint64_t>(n);
    }
    return static_cast<int32_t>(total);
}

}  // namespace

int32_t compress_mwacs(DRIVERCTX*, DEVSTATE* dev, const BYTE* source, BYTE* output, uint32_t width,
                       uint32_t stride, uint32_t rows) {
    if (!dev || !source || !output)
        return IMG_CODER_GAVE_UP;
    GrayPair pairCoder, lineCoder;
    switch (dev->codec_method) {
        case 11:
            pairCoder = mwacs11_code_line_pair, lineCoder = mwacs11_code_line;
            break;
        case 12:
            pairCoder = mwacs12_code_line_pair, lineCoder = mwacs12_code_line;
            break;
        case 13:
            pairCoder = mwacs13_code_line_pair, lineCoder = mwacs13_code_line;
            break;
        default:
            return IMG_CODER_GAVE_UP;
    }
    return blockCode(dev, source, output, width, 1, stride, rows, dev->codec_method,
                     [&](bool pair, const BYTE* in, WORD rowBytes, BYTE* out, BYTE padded,
                         WORD pixels) -> int64_t {
                         return (pair ? pairCoder : lineCoder)(in, rowBytes, out, padded, pixels);
                     });
}

int32_t compress_cwacs(DRIVERCTX*, DEVSTATE* dev, const BYTE* source, BYTE* output,
                       uint32_t rowBytes, uint32_t stride, uint32_t rows) {
    if (!dev || !source || !output || rowBytes % 3)
        return IMG_CODER_GAVE_UP;
    ColourPair pairCoder, lineCoder;
    switch (dev->codec_method) {
        case 1:
            pairCoder = cwacs1_code_line_pair, lineCoder = cwacs1_code_line;
            break;
        case 2:
            pairCoder = cwacs2_code_line_pair, lineCoder = cwacs2_code_line;
            break;
        case 3:
            pairCoder = cwacs3_code_line_pair, lineCoder = cwacs3_code_line;
            break;
        case 4:
            pairCoder = cwacs4_code_line_pair, lineCoder = cwacs4_code_line;
            break;
        default:
            return IMG_CODER_GAVE_UP;
    }
    return blockCode(
        dev, source, output, rowBytes / 3, 3, stride, rows, dev->codec_method,
        [&](bool pair, const BYTE* in, WORD bytes, BYTE* out, BYTE padded, WORD pixels) -> int64_t {
            const WORD n = (pair ? pairCoder : lineCoder)(in, bytes, out, padded, pixels);
            // The colour coders report failure as 0, which blockCode would take for an empty unit
            // and skip, losing two rows. It is turned into a negative value here.
            return n == 0 ? -1 : n;
        });
}

// ---- raw data ----

int write_byte2bit(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* source, uint32_t bitsPerRow,
                   uint32_t rows, uint32_t workRowBytes, uint32_t stride) {
    if (!ctx || !dev || !source || workRowBytes < (bitsPerRow + 7ull) / 8) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // HeapBuffer gives null for a size of 0, so without the minimum of 1 a zero-width image would
    // be reported as a lack of memory.
    HeapBuffer work(dev->heap, std::max<uint32_t>(workRowBytes, 1));
    if (!work.get()) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    uint32_t pending = 0;  // the bits not yet written, in the low pendingBits bits
    int pendingBits = 0;
    const uint32_t whole = bitsPerRow / 8, tail = bitsPerRow % 8;
    for (uint32_t r = 0; r < rows; ++r) {
        const BYTE* row = source + static_cast<size_t>(r) * stride;
        BYTE* out = work.get();
        size_t n = 0;
        auto feed = [&](uint32_t value, int bits) {
            // Fewer than 8 bits are pending between calls, and a call adds at most 8, so one call
            // completes at most one byte. A row thus yields at most (bitsPerRow + 7) / 8 bytes,
            // the smallest workRowBytes accepted above.
            pending = pending << bits | value;
            pendingBits += bits;
            if (pendingBits >= 8) {
                pendingBits -= 8;
                out[n++] = static_cast<BYTE>(pending >> pendingBits);
                pending &= (1u << pendingBits) - 1;
            }
        };
        for (uint32_t i = 0; i < whole; ++i)
            feed(row[i], 8);
        // Only the top tail bits of the last byte belong to the image; the row padding below them
        // is dropped, and the next row's first bits follow directly.
        if (tail)
            feed(static_cast<uint32_t>(row[whole] >> (8 - tail)), static_cast<int>(tail));
        // pending outlives the row, so a narrow row may complete no byte and pass n = 0 here.
        if (!dorwcwrite(ctx, out, n)) {
            POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
            return 0;
        }
    }
    // Three rows of 10 bits write one byte each and leave 6 bits, which are moved to the top of a
    // fourth byte. Rows padded to whole bytes would have taken six.
    if (pendingBits) {
        const BYTE last = static_cast<BYTE>(pending << (8 - pendingBits));
        if (!dorwcwrite(ctx, &last, 1)) {
            POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
            return 0;
        }
    }
    return 1;
}

int write_byte_each(DRIVERCTX* ctx, const BYTE* source, uint32_t bytesPerRow, uint32_t rows,
                    uint32_t stride) {
    if (!ctx || !source) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    for (uint32_t r = 0; r < rows; ++r) {
        // Rows go out one at a time because the bytes between bytesPerRow and stride must not be
        // sent. After a failure the earlier rows have already been handed over, so a caller cannot
        // simply start the image again.
        if (!dorwcwrite(ctx, source + static_cast<size_t>(r) * stride, bytesPerRow)) {
            POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
            return 0;
        }
    }
    return 1;
}
