// The record handlers of images and brushes: StretchBlt records (plain, or with rows coded as
// changes to the row above) and DefineBrush patterns, turned with the page.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_idl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_idl_read.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/img_output.h"
#include "driver/gr/mono/qivs/post/postprocessor/imgrotate.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"

namespace {

using idl_reader::fail;
using idl_reader::inputsGiven;
using idl_reader::readRest;

// Both head sizes count byte 0, which the handlers fill in themselves, so one byte less is read
// from the input. Field offsets in the functions below count from that byte too.
constexpr size_t kBltHead = 56;
constexpr size_t kBrushHead = 6;
// kCompressed and kRotated are bits of byte 1 of an image record. kToneTable is a bit of byte 3,
// while kGrayPalette, which has the same value, belongs to the format in byte 2; the two must not
// be mixed up.
constexpr BYTE kCompressed = 0x01;
constexpr BYTE kRotated = 0x04;
constexpr BYTE kToneTable = 0x10;
constexpr size_t kToneTableBytes = 256;
constexpr BYTE kGrayPalette = 0x10;
constexpr BYTE kNoPalette = 0x20;
// The brush flags also sit in byte 1, but of a brush record, so 0x01 means 24-bit pixels there and
// coded rows in an image.
constexpr BYTE kBrush24 = 0x01;
constexpr BYTE kBrushPatterned = 0x80;

// Pixel rows sized from an image's head come from the job heap, which answers a size it cannot
// give with null rather than with the end of the process.
class HeapBytes {
  public:
    explicit HeapBytes(HANDLE heap) : heap_(heap) {}
    ~HeapBytes() {
        if (bytes_)
            HeapFree(heap_, 0, bytes_);
    }
    // The block is freed in the destructor, so a copy would free it a second time.
    HeapBytes(const HeapBytes&) = delete;
    HeapBytes& operator=(const HeapBytes&) = delete;

    // Gives zeroed memory, or false when the heap has none. Call it once per object, since a
    // second call would overwrite the pointer to the first block without freeing it.
    bool allocate(uint64_t size) {
        // Sizes are computed in 64 bits. Where SIZE_T is narrower, the cast below would cut the
        // size and yield a block too small for its rows.
        if (size > SIZE_MAX)
            return false;
        // An empty request still asks for one byte, so null stands for failure alone; size() keeps
        // reporting the 0 that was asked for.
        bytes_ = static_cast<BYTE*>(HeapAlloc(heap_, HEAP_ZERO_MEMORY, SIZE_T(size ? size : 1)));
        size_ = size;
        return bytes_ != nullptr;
    }
    BYTE* data() const { return bytes_; }
    uint64_t size() const { return size_; }

  private:
    HANDLE heap_;
    BYTE* bytes_ = nullptr;
    uint64_t size_ = 0;
};

// memcpy of what may be an empty vector's bytes.
void copyBytes(BYTE* to, const BYTE* from, size_t n) {
    // data() of an empty vector may be null, and memcpy does not allow a null pointer even for 0
    // bytes.
    if (n != 0)
        std::memcpy(to, from, n);
}

// Moves the input past n bytes by reading them into a scratch buffer in pieces of up to 256: 600
// bytes go as 256, 256 and 88.
bool skipRest(DRIVERCTX* ctx, uint64_t n) {
    BYTE scratch[256];
    while (n > 0) {
        const size_t step = n < sizeof scratch ? size_t(n) : sizeof scratch;
        if (!readRest(ctx, scratch, step))
            return false;
        n -= step;
    }
    return true;
}

void logError(const char* message, const char* function, int line) {
    if (POSTLOG_IsOn(POSTLOG_FLAG_ERROR))
        POSTLOG_Write(message, function, __FILE__, line);
}

// The low four bits of the format byte choose the depth; the high bits describe the palette. The
// callers treat a result of 0 as a depth without pixels.
uint32_t bitsPerPixel(BYTE format) {
    return IMG_BitsOfDepth(format & 0x0F);
}

// Rounds a row up to whole 32-bit units: 10 pixels of 1 bit take 4 bytes, and 3 pixels of 24 bits
// are 72 bits and take 12. The 64-bit width keeps the product from wrapping for a width of up to
// 32 bits.
uint64_t rowBytes(uint64_t width, uint32_t bits) {
    return (width * bits + 31) / 32 * 4;
}

// A palette has one entry for each pixel value, of one byte when gray and three otherwise: at 4
// bits that makes 16 or 48 bytes. 24-bit pixels hold their colour themselves and have none.
uint64_t paletteBytes(BYTE format) {
    const uint32_t bits = bitsPerPixel(format);
    if ((format & kNoPalette) || bits == 0 || bits == 24)
        return 0;
    const uint64_t entries = uint64_t(1) << bits;
    return (format & kGrayPalette) ? entries : entries * 3;
}

// ---- the image colour test ----

bool imageIsColor(const BYTE* object) {
    const BYTE format = object[2];
    if (bitsPerPixel(format) == 24)
        return true;
    if (format & (kGrayPalette | kNoPalette))
        return false;
    if ((format & 0x0F) > 2)
        return false;
    const BYTE* entry = object + kBltHead;
    // An entry is gray when its three bytes are equal, so the order of the components does not
    // matter.
    for (uint64_t n = paletteBytes(format) / 3; n > 0; --n, entry += 3)
        if (entry[0] != entry[1] || entry[1] != entry[2])
            return true;
    return false;
}

void imageColorTest(DEVSTATE* dev, const BYTE* object) {
    // The cheap flags come first, so the palette is not walked once the page is known to be
    // colour. The result is only ever set here, not cleared, so a later gray image leaves it
    // standing.
    if (dev->check_page_mono && !dev->skip_color_check && !dev->page_is_color &&
        imageIsColor(object))
        dev->page_is_color = 1;
}

// ---- compressed rows ----

// Reads one extensible count: each extension byte adds to it, one other than 255 ends it.
bool extend(const BYTE*& p, const BYTE* end, uint64_t* value) {
    for (;;) {
        if (p == end)
            return false;
        const BYTE b = *p++;
        *value += b;
        if (b != 255)
            return true;
    }
}

// Decodes one row's commands over the row (which holds the row above).
bool decodeRow(const BYTE* code, size_t length, BYTE* row, uint64_t rowLength) {
    const BYTE* p = code;
    const BYTE* end = code + length;
    uint64_t at = 0;
    while (p < end) {
        const BYTE c = *p++;
        // The top bit picks the form. 0xA3 is a run that skips 1 byte and fills 3 + 2 = 5 with the
        // byte after it; 0x0A skips 1 byte and copies 2 + 1 = 3 literal bytes.
        const bool run = (c & 0x80) != 0;
        uint64_t skip = run ? (c >> 5) & 0x03 : (c >> 3) & 0x0F;
        uint64_t count = run ? c & 0x1F : c & 0x07;
        // The skip's extension bytes come before the count's, so these two tests cannot change
        // places.
        if (skip == (run ? 3u : 15u) && !extend(p, end, &skip))
            return false;
        if (count == (run ? 31u : 7u) && !extend(p, end, &count))
            return false;
        // The bias is added after the extension, because the full-field test above compares the
        // raw field. A run is thus at least 2 bytes long and a literal at least 1.
        count += run ? 2 : 1;
        at += skip;
        // The first test guarantees that the subtraction in the second cannot wrap below 0.
        if (at > rowLength || count > rowLength - at)
            return false;
        if (run) {
            if (p == end)
                return false;
            std::memset(row + at, *p++, size_t(count));
        } else {
            if (count > uint64_t(end - p))
                return false;
            std::memcpy(row + at, p, size_t(count));
            p += count;
        }
        at += count;
    }
    return true;
}

// The data is a sequence of rows, each a 4-byte code length and that many bytes of code. Rows are
// decoded top down, as each starts from a copy of the finished one before it. Bytes left after the
// last row are ignored.
bool decodeRows(const BYTE* data, size_t length, BYTE* rows, uint64_t count, uint64_t rowLength) {
    // Without rows the buffer may have no room for even one, and the memset below would write past
    // it.
    if (count == 0)
        return false;
    size_t at = 0;
    // The first row has no row above and is decoded over zeros.
    std::memset(rows, 0, size_t(rowLength));
    for (uint64_t r = 0; r < count; ++r) {
        BYTE* row = rows + r * rowLength;
        if (r > 0)
            std::memcpy(row, row - rowLength, size_t(rowLength));
        // at never passes length, since each step forward is checked first, so length - at cannot
        // wrap.
        if (length - at < 4)
            return false;
        const uint32_t codeLength = u32At(data + at);
        at += 4;
        if (codeLength > length - at || !decodeRow(data + at, codeLength, row, rowLength))
            return false;
        at += codeLength;
    }
    return true;
}

// ---- image layout ----

struct ImageLayout {
    // Bits a pixel; with 0 the row length is 0 too and the image has no pixel bytes.
    uint32_t bits;
    uint64_t palette;
    uint64_t rowLength;
    uint64_t rows;
    // 0 or 256 bytes.
    uint64_t tone;
    uint64_t pixels() const { return rowLength * rows; }
    uint64_t objectLength() const { return kBltHead + palette + pixels() + tone; }
};

// Fills the layout from the head: format in byte 2, tone flag in byte 3, width at 32 and height at
// 36. False when the rows would not fit in 32 bits. The two factors are tested before their
// product, which then cannot overflow 64 bits.
bool layoutOf(const BYTE* head, ImageLayout* layout) {
    layout->bits = bitsPerPixel(head[2]);
    layout->palette = paletteBytes(head[2]);
    layout->rowLength = layout->bits ? rowBytes(u32At(head + 32), layout->bits) : 0;
    layout->rows = u32At(head + 36);
    layout->tone = (head[3] & kToneTable) ? kToneTableBytes : 0;
    // Sizes beyond 32 bits cannot describe a record of the stream.
    return layout->rowLength <= UINT32_MAX && layout->rows <= UINT32_MAX &&
           layout->pixels() <= UINT32_MAX;
}

// ---- rotation ----

bool canTurn(uint32_t bits, int32_t degrees) {
    return (bits == 1 || bits == 4 || bits == 8 || bits == 24) &&
           (degrees == 90 || degrees == 180 || degrees == 270);
}

// The rows of the turns of 4, 8 and 24 bits a pixel: padded to 4 bytes.
DWORD paddedRow(uint32_t bits, DWORD width) {
    return DWORD((uint64_t(width) * bits + 31) / 32 * 4);
}

void turnPadded(uint32_t bits, int32_t degrees, const BYTE* src, BYTE* dst, DWORD w, DWORD h) {
    using Turn = void (*)(BYTE*, const BYTE*, DWORD, DWORD);
    static const Turn turns[3][3] = {
        {rotateImage90BPP4, rotateImage180BPP4, rotateImage270BPP4},
        {rotateImage90BPP8, rotateImage180BPP8, rotateImage270BPP8},
        {rotateImage90BPP24, rotateImage180BPP24, rotateImage270BPP24},
    };
    const int row = bits == 4 ? 0 : bits == 8 ? 1 : 2;
    // 90, 180 and 270 degrees become columns 0, 1 and 2.
    turns[row][degrees / 90 - 1](dst, src, w, h);
}

// Turns w x h pixels of the given rows into the turned image's rows. The turns of whole-byte
// pixels take rows padded to 4 bytes: other rows (a brush's) go through padded copies.
void turnPixels(uint32_t bits, int32_t degrees, const BYTE* src, DWORD srcRow, BYTE* dst,
                DWORD dstRow, DWORD w, DWORD h) {
    // The 1-bit turns take both row lengths as arguments, so they work on rows of any padding
    // without copies.
    if (bits == 1) {
        if (degrees == 90)
            rotateImage90BPP1(src, srcRow, dst, dstRow, w, h);
        else if (degrees == 180)
            rotateImage180BPP1(src, srcRow, dst, dstRow, w, h);
        else
            rotateImage270BPP1(src, srcRow, dst, dstRow, w, h);
        return;
    }
    const DWORD turnedWidth = degrees == 180 ? w : h;
    const DWORD turnedHeight = degrees == 180 ? h : w;
    // The padding depends on the width after the turn, so a quarter turn uses the source height
    // for the output rows.
    const DWORD inRow = paddedRow(bits, w), outRow = paddedRow(bits, turnedWidth);
    // A 24-bit brush of side 8 has rows of 24 bytes, already a multiple of 4, and is turned
    // directly. At side 5 its rows are 15 bytes where the turn expects 16, so it takes the copies
    // below.
    if (srcRow == inRow && dstRow == outRow) {
        turnPadded(bits, degrees, src, dst, w, h);
        return;
    }
    std::vector<BYTE> in(size_t(inRow) * h), out(size_t(outRow) * turnedHeight);
    // Only the bytes that hold pixels are copied, because a source row may end there: 5 pixels of
    // 4 bits are 20 bits, or 3 bytes.
    const DWORD used = DWORD((uint64_t(w) * bits + 7) / 8);
    for (DWORD y = 0; y < h; ++y)
        std::memcpy(in.data() + size_t(y) * inRow, src + size_t(y) * srcRow, used);
    turnPadded(bits, degrees, in.data(), out.data(), w, h);
    const DWORD turnedUsed = DWORD((uint64_t(turnedWidth) * bits + 7) / 8);
    for (DWORD y = 0; y < turnedHeight; ++y)
        std::memcpy(dst + size_t(y) * dstRow, out.data() + size_t(y) * outRow,
                    std::min(turnedUsed, dstRow));
}

void rotateRectAt(int32_t degrees, const DEVSTATE* dev, BYTE* at) {
    int32_t rect[4];
    // The four values are copied out and back, so the record's bytes are not accessed through an
    // int32_t pointer.
    std::memcpy(rect, at, sizeof rect);
    idl_rotate_rect(degrees, dev->src_width, dev->src_height, rect);
    std::memcpy(at, rect, sizeof rect);
}

// The image's geometry turned with the page; the rows are turned by the caller.
void turnGeometry(int32_t degrees, const DEVSTATE* dev, BYTE* object) {
    rotateRectAt(degrees, dev, object + 8);
    // The destination is stored as a position and an extent, but the turn takes edges. The far
    // edges are summed in 64 bits, since position plus extent can exceed 32, and then brought back
    // by idl_wrap.
    int32_t dest[4] = {i32At(object + 40), i32At(object + 44),
                       idl_wrap(int64_t(i32At(object + 40)) + i32At(object + 48)),
                       idl_wrap(int64_t(i32At(object + 44)) + i32At(object + 52))};
    idl_rotate_rect(degrees, dev->src_width, dev->src_height, dest);
    // Just the position is taken from the turned rectangle. The extents keep their stored values
    // and trade places below for a quarter turn; for 180 degrees they stay as they are.
    putI32(object + 40, dest[0]);
    putI32(object + 44, dest[1]);
    if (degrees == 90 || degrees == 270) {
        // Width and height of the pixel data trade places, which matches the rows turnPixels has
        // written.
        const uint32_t width = u32At(object + 32);
        putU32(object + 32, u32At(object + 36));
        putU32(object + 36, width);
        const int32_t w = i32At(object + 48);
        putI32(object + 48, i32At(object + 52));
        putI32(object + 52, w);
        object[1] |= kRotated;
    }
}

void logRead(const char* what, const char* handler, int line) {
    char message[96];
    std::snprintf(message, sizeof message, "Error : ZOZEzo.dll : can't read IDL(StretchBlt/%s)",
                  what);
    logError(message, handler, line);
}

// The rows of a coded image, decoded, and its tone table; false when the code does not fit
// the record or does not decode.
bool readCodedRows(DRIVERCTX* ctx, const ImageLayout& layout, uint64_t left, HeapBytes* pixels,
                   uint64_t* consumed, const char* handler) {
    BYTE sizeBytes[4];
    // left is what the record still holds behind the palette. Testing it against 4 first keeps
    // left - 4 below from wrapping.
    if (left < 4 || !readRest(ctx, sizeBytes, 4)) {
        logRead("CompDataSize", handler, __LINE__);
        return false;
    }
    const uint64_t codeLength = u32At(sizeBytes);
    // The code is stored padded to a multiple of 4: 5 bytes of code take 8 in the record. The
    // padding is read and counted, but decoding gets the true length.
    const uint64_t padded = (codeLength + 3) & ~uint64_t(3);
    if (padded + layout.tone > left - 4) {
        logRead("CompData", handler, __LINE__);
        return false;
    }
    std::vector<BYTE> code(static_cast<size_t>(padded));
    // One block holds the decoded rows with the tone table right behind them, the same arrangement
    // as for plain images, so readImage can finish both alike.
    if (!pixels->allocate(layout.pixels() + layout.tone)) {
        logError("Error : ZOZEzo.dll : can't get memory(StretchBlt/)", handler, __LINE__);
        return false;
    }
    if (!readRest(ctx, code.data(), code.size()) ||
        !decodeRows(code.data(), size_t(codeLength), pixels->data(), layout.rows,
                    layout.rowLength)) {
        logRead("CompData", handler, __LINE__);
        return false;
    }
    // The tone table follows the padded code in the record, so it is read after the code. With a
    // tone length of 0 this reads nothing and succeeds.
    if (!readRest(ctx, pixels->data() + layout.pixels(), size_t(layout.tone))) {
        logRead("AccentPhoto,", handler, __LINE__);
        return false;
    }
    *consumed = 4 + padded + layout.tone;
    return true;
}

// ---- reading ----

// A plain image on an unturned page is its record as it stands: a record assembled across
// writes becomes the object where it lies, another is read straight into its object.
int readPlainImage(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* head, uint64_t length,
                   const char* handler) {
    // kBltHead tells how much of the record has been read already. When no object comes back, the
    // record is copied into a new one.
    BYTE* object = _sdl_take_spill(ctx, length, kBltHead);
    if (!object) {
        object = _sdl_alloc(ctx, size_t(length));
        if (!object)
            return fail(handler, __LINE__, POSTLOG_NULL_EXCEPTION);
        // The head has already been consumed from the input, so it is copied in from the caller
        // and reading goes on behind it.
        std::memcpy(object, head, kBltHead);
        if (!readRest(ctx, object + kBltHead, size_t(length - kBltHead))) {
            logRead("", handler, __LINE__);
            return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
        }
    }
    // The test needs the palette in place, so it follows the read.
    imageColorTest(dev, object);
    return 1;
}

// Reads and checks the head, then takes one of two ways. A plain image on an unturned page goes to
// readPlainImage; the others have palette and pixels read into separate memory, from which a new
// uncompressed object is built, turned if needed. Answers 1, or the -1 of fail.
int readImage(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev, const char* handler) {
    // Reading starts at byte 1, so the record's first byte is supplied here for the object to be
    // complete.
    BYTE head[kBltHead] = {0x20};
    if (!readRest(ctx, head + 1, kBltHead - 1)) {
        logRead("", handler, __LINE__);
        return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
    }
    const uint64_t length = u32At(head + 4);
    const bool compressed = (head[1] & kCompressed) != 0;
    const int32_t degrees = dispatch->rotation;
    ImageLayout layout{};
    // The length must cover the head before it is used in subtractions. An unturned page accepts
    // depths that canTurn refuses, as no turn is needed.
    if (length < kBltHead || !layoutOf(head, &layout) ||
        (degrees != 0 && !canTurn(layout.bits, degrees)))
        return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
    // The data the image describes must lie inside its record.
    const uint64_t described = compressed ? kBltHead + layout.palette : layout.objectLength();
    // For a coded image only head and palette can be checked here, since the size of its code is
    // not known yet; readCodedRows checks that against what is left.
    if (described > length) {
        logRead(compressed ? "Index" : "", handler, __LINE__);
        return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
    }
    if (!compressed && degrees == 0)
        return readPlainImage(ctx, dev, head, length, handler);

    std::vector<BYTE> palette(size_t(layout.palette));
    if (!readRest(ctx, palette.data(), palette.size())) {
        logRead("Index", handler, __LINE__);
        return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
    }
    uint64_t consumed = kBltHead + layout.palette;
    HeapBytes pixels(ctx->heap);
    if (compressed) {
        uint64_t coded = 0;
        if (!readCodedRows(ctx, layout, length - consumed, &pixels, &coded, handler))
            return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
        consumed += coded;
    } else {
        if (!pixels.allocate(layout.pixels() + layout.tone))
            return fail(handler, __LINE__, POSTLOG_NULL_EXCEPTION);
        if (!readRest(ctx, pixels.data(), size_t(pixels.size()))) {
            logRead("", handler, __LINE__);
            return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
        }
        consumed += pixels.size();
    }
    // Whatever the record holds beyond its data is passed over.
    if (!skipRest(ctx, length - consumed))
        return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);

    const bool quarter = degrees == 90 || degrees == 270;
    ImageLayout turned = layout;
    // A quarter turn makes the old height the new width, so the row length is worked out anew and
    // the size can change. A 1-bit image of 32 by 1 pixels has one row of 4 bytes; turned, it has
    // 32 rows of 4, or 128.
    if (quarter) {
        turned.rowLength = rowBytes(layout.rows, layout.bits);
        turned.rows = u32At(head + 32);
    }
    // A rebuilt size is rounded up to 4. A coded 1-bit image of 10 by 3 pixels with a colour
    // palette gives 56 + 6 + 12 = 74, so 76. A plain image turned by 180 degrees keeps its layout
    // and its length.
    const uint64_t objectLength =
        compressed || quarter ? (turned.objectLength() + 3) & ~uint64_t(3) : length;
    // The length goes into a 32-bit field of the head, and a turn can make the object larger than
    // its record.
    if (objectLength > UINT32_MAX)
        return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
    BYTE* object = _sdl_alloc(ctx, size_t(objectLength));
    if (!object) {
        if (degrees != 0)
            logError("Error : ZOZEzo.dll : can't get memory(StretchBlt/)", handler, __LINE__);
        return fail(handler, __LINE__, POSTLOG_NULL_EXCEPTION);
    }
    std::memcpy(object, head, kBltHead);
    // The copied head still describes the record as it was read, so the new length is stored and
    // the compressed flag cleared: the rows are plain from here on.
    putU32(object + 4, uint32_t(objectLength));
    object[1] &= static_cast<BYTE>(~kCompressed);
    copyBytes(object + kBltHead, palette.data(), palette.size());
    BYTE* rows = object + kBltHead + layout.palette;
    if (degrees != 0) {
        // The sizes come from head, which stays unturned, while turnGeometry changes the copy in
        // the object.
        turnPixels(layout.bits, degrees, pixels.data(), DWORD(layout.rowLength), rows,
                   DWORD(turned.rowLength), u32At(head + 32), u32At(head + 36));
        turnGeometry(degrees, dev, object);
    } else {
        copyBytes(rows, pixels.data(), size_t(layout.pixels()));
    }
    // The tone table is not turned. It moves from behind the source rows to behind the turned
    // rows, whose total size may differ.
    copyBytes(rows + turned.pixels(), pixels.data() + layout.pixels(), size_t(layout.tone));
    imageColorTest(dev, object);
    return 1;
}

// Bytes of a brush pattern and its rows. A 1-bit row of a side that is not a multiple of 8 ends
// in a partly used byte, as the brush cache reads it.
bool patternSize(const BYTE* head, uint64_t* bytes, DWORD* row) {
    const uint64_t size = head[2];
    *row = (head[1] & kBrush24) ? DWORD(size * 3) : DWORD((size + 7) / 8);
    *bytes = uint64_t(*row) * size;
    return *bytes <= uint64_t(head[4] | head[5] << 8);
}

// Turns the pattern within its object. The source is copied first, because the turn writes over
// the bytes it would still have to read. The pattern is square, so its size and row length hold
// for each angle.
void turnPattern(int32_t degrees, BYTE* object, uint64_t bytes, DWORD row) {
    const DWORD size = object[2];
    std::vector<BYTE> source(object + kBrushHead, object + kBrushHead + bytes);
    const uint32_t bits = (object[1] & kBrush24) ? 24 : 1;
    turnPixels(bits, degrees, source.data(), row, object + kBrushHead, row, size, size);
}

}  // namespace

int idlStretchBlt(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev) {
    if (!dispatch || !ctx || !dev)
        return fail(__func__, __LINE__, POSTLOG_NULL_EXCEPTION);
    // Faults of a turned page are logged under a handler name of their own, though the same code
    // runs.
    return readImage(dispatch, ctx, dev, dispatch->rotation ? "rotIdlStretchBlt" : __func__);
}

int idlDefineBrush(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev) {
    if (!dispatch || !ctx || !dev)
        return fail(__func__, __LINE__, POSTLOG_NULL_EXCEPTION);
    BYTE head[kBrushHead] = {0x40};
    if (!readRest(ctx, head + 1, kBrushHead - 1))
        return fail(__func__, __LINE__, POSTLOG_TRUE_EXCEPTION);
    // This length does not count the two bytes that follow the data; the object is sized for head,
    // data and those two: 6 + n + 2.
    const size_t dataLength = size_t(head[4] | head[5] << 8);
    uint64_t bytes = 0;
    DWORD row = 0;
    const bool patterned = (head[1] & kBrushPatterned) != 0;
    // A pattern larger than its record's data would be read past the record.
    if (patterned && !patternSize(head, &bytes, &row))
        return fail(__func__, __LINE__, POSTLOG_TRUE_EXCEPTION);
    BYTE* object = _sdl_alloc(ctx, dataLength + 8);
    if (!object)
        return fail(__func__, __LINE__, POSTLOG_NULL_EXCEPTION);
    std::memcpy(object, head, kBrushHead);
    if (!readRest(ctx, object + kBrushHead, dataLength + 2))
        return fail(__func__, __LINE__, POSTLOG_TRUE_EXCEPTION);
    const int32_t degrees = dispatch->rotation;
    // An angle that is not a quarter step is logged and the brush kept unturned, whereas readImage
    // fails the record in that case.
    if (degrees == 90 || degrees == 180 || degrees == 270) {
        if (patterned && bytes > 0)
            turnPattern(degrees, object, bytes, row);
    } else if (degrees != 0) {
        logError("Invalid direction in idlDefineBrush.", __func__, __LINE__);
    }
    // Set last, so a record that fails leaves the previous brush in use. The device state refers
    // to the object itself, which must therefore outlive this call.
    dev->idl_brush = object;
    return 1;
}
