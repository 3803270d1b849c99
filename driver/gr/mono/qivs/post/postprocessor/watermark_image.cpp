// The image watermark: a BMP file read once per job and rotation into a StretchBlt record kept
// in the device state, copied into every page at its position or tiled over it; and the
// colour check of page start. The file is outside input: every size, palette, offset and run
// is checked against the bytes the file holds before it is used.
#include <algorithm>
#include <cstring>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/imgrotate.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"
#include "driver/gr/mono/qivs/post/postprocessor/watermark.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

// The verdict of an image that could not be checked: counted as colour.
constexpr int16_t kUnchecked = -1;
constexpr size_t kHeadersSize = 54;
// Larger files are not read, and an image whose buffers would take more in all is refused.
constexpr uint64_t kMaxBytes = 256ull << 20;

// Reads the whole file; false when it cannot be opened or read, or is too large.
bool readFile(const char (&field)[WMK_PATH_BYTES], std::vector<BYTE>* out) {
    char path[WMK_PATH_BYTES];
    std::memcpy(path, field, sizeof path);
    path[sizeof path - 1] = '\0';
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 &&
              static_cast<uint64_t>(size.QuadPart) <= kMaxBytes;
    if (ok) {
        out->resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        ok = out->empty() ||
             (ReadFile(file, out->data(), static_cast<DWORD>(out->size()), &read, nullptr) &&
              read == out->size());
    }
    CloseHandle(file);
    return ok;
}

void parseHeaders(const BYTE* b, WMKIMAGECACHE* cache) {
    cache->file.type = u16At(b);
    cache->file.size = u32At(b + 2);
    cache->file.reserved1 = u16At(b + 6);
    cache->file.reserved2 = u16At(b + 8);
    cache->file.offset = u32At(b + 10);
    BITMAPINFOHEADER& i = cache->info;
    i.biSize = u32At(b + 14);
    i.biWidth = i32At(b + 18);
    i.biHeight = i32At(b + 22);
    i.biPlanes = u16At(b + 26);
    i.biBitCount = u16At(b + 28);
    i.biCompression = u32At(b + 30);
    i.biSizeImage = u32At(b + 34);
    i.biXPelsPerMeter = i32At(b + 38);
    i.biYPelsPerMeter = i32At(b + 42);
    i.biClrUsed = u32At(b + 46);
    i.biClrImportant = u32At(b + 50);
}

// A BMP as the loaders prepare it: the palette as 3-byte entries, then the rows top-down.
struct BmpImage {
    DWORD width = 0, height = 0;
    WORD bits = 0;
    DWORD entries = 0;  // palette entries: 2, 16, 256, or 0 for 24 bits
    uint64_t rowBytes = 0;
    std::vector<BYTE> palette;  // 3 bytes an entry
    std::vector<BYTE> rows;     // top-down
};

uint64_t strideOf(DWORD width, WORD bits) {
    return 4 * ((uint64_t(width) * bits + 31) / 32);
}

// What an image may take: at most as many pixels as its page has dots (0: no page to bound it),
// and one budget of bytes for all the buffers it needs at once.
struct ImageLimits {
    uint64_t pageDots = 0;
    WORD rotation = 0;
    bool recorded = false;  // built into a record, copied into the page and kept for the job
};

// The file, the rows and, for a record, the turned rows, the record built, its copy in the page
// and the job's cached copy.
uint64_t footprint(uint64_t fileBytes, const BmpImage& img, const ImageLimits& limits) {
    const uint64_t rows = img.rowBytes * img.height;
    uint64_t total = fileBytes + rows;
    if (limits.recorded) {
        const bool across = limits.rotation == 90 || limits.rotation == 270;
        const uint64_t turned = across ? strideOf(img.height, img.bits) * img.width : rows;
        const uint64_t record = WMK_STRETCHBLT_HEAD + 4 * uint64_t(img.entries) + turned + 3;
        total += (limits.rotation != 0 ? turned : 0) + 3 * record;
    }
    return total;
}

bool withinLimits(uint64_t fileBytes, const BmpImage& img, const ImageLimits& limits) {
    if (limits.pageDots != 0 && uint64_t(img.width) * img.height > limits.pageDots)
        return false;
    return footprint(fileBytes, img, limits) <= kMaxBytes;
}

// Expands RLE8 (nibbles 0) or RLE4 (nibbles 1) runs into bottom-up rows; the runs may end early
// or run past the image, and write nothing outside it.
bool decodeRle(const BYTE* in, size_t size, bool nibbles, BmpImage* img) {
    DWORD x = 0, y = 0;
    auto put = [&](BYTE value) {
        if (x < img->width && y < img->height) {
            BYTE* row = img->rows.data() + y * img->rowBytes;
            if (nibbles)
                row[x / 2] |= (x % 2 == 0) ? BYTE(value << 4) : BYTE(value & 0x0F);
            else
                row[x] = value;
        }
        ++x;
    };
    size_t i = 0;
    while (i + 1 < size && y < img->height) {
        const BYTE count = in[i], value = in[i + 1];
        i += 2;
        if (count != 0) {
            for (BYTE k = 0; k < count; ++k)
                put(nibbles ? (k % 2 == 0 ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta
            if (i + 1 >= size)
                return false;
            x += in[i];
            y += in[i + 1];
            i += 2;
        } else {  // absolute run, padded to an even byte count
            const size_t bytes = nibbles ? (value + 1) / 2 : value;
            if (size - i < bytes)
                return false;
            for (BYTE k = 0; k < value; ++k)
                put(nibbles ? (k % 2 == 0 ? in[i + k / 2] >> 4 : in[i + k / 2] & 0x0F) : in[i + k]);
            i += bytes + (bytes % 2);
        }
    }
    return true;
}

void flipRows(BmpImage* img) {
    std::vector<BYTE> tmp(img->rowBytes);
    for (DWORD top = 0, bottom = img->height - 1; top < bottom; ++top, --bottom) {
        BYTE* a = img->rows.data() + top * img->rowBytes;
        BYTE* b = img->rows.data() + bottom * img->rowBytes;
        std::memcpy(tmp.data(), a, img->rowBytes);
        std::memcpy(a, b, img->rowBytes);
        std::memcpy(b, tmp.data(), img->rowBytes);
    }
}

// Why a BMP is not drawn.
enum class BmpResult { Ok, Unsupported, Bad };

// A file's bytes, read once and not copied.
struct FileBytes {
    const BYTE* bytes;
    size_t length;
    const BYTE* data() const { return bytes; }
    size_t size() const { return length; }
};

// The image of a BMP file, checked against the file's bytes.
BmpResult decodeBmp(FileBytes file, WMKIMAGECACHE* cache, BmpImage* img,
                    const ImageLimits& limits) {
    if (file.size() < kHeadersSize)
        return BmpResult::Bad;
    parseHeaders(file.data(), cache);
    const BITMAPINFOHEADER& info = cache->info;
    const WORD bits = info.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return BmpResult::Unsupported;
    const int64_t h = info.biHeight;
    if (info.biWidth <= 0 || h == 0 || h == INT32_MIN)
        return BmpResult::Bad;
    img->width = static_cast<DWORD>(info.biWidth);
    img->height = static_cast<DWORD>(h < 0 ? -h : h);
    img->bits = bits;
    img->rowBytes = strideOf(img->width, bits);
    img->entries = bits == 24 ? 0 : 1u << bits;
    if (!withinLimits(file.size(), *img, limits))
        return BmpResult::Bad;
    const DWORD c = info.biCompression;
    const bool rle = (bits == 8 && c == 1) || (bits == 4 && c == 2);
    if (c != 0 && !rle)
        return BmpResult::Bad;
    // Entries the file holds: those before the pixels, at most the colours it says it uses;
    // the others stay black.
    size_t stored = img->entries;
    if (stored && cache->file.offset >= kHeadersSize)
        stored = std::min<size_t>(stored, (cache->file.offset - kHeadersSize) / 4);
    if (stored && info.biClrUsed != 0)
        stored = std::min<size_t>(stored, info.biClrUsed);
    if (file.size() - kHeadersSize < 4 * stored)
        return BmpResult::Bad;
    img->palette.assign(3 * size_t(img->entries), 0);
    for (size_t e = 0; e < stored; ++e)
        std::memcpy(img->palette.data() + 3 * e, file.data() + kHeadersSize + 4 * e, 3);
    // 24-bit rows follow the headers; the others start at the pixel offset.
    const size_t from = bits == 24 ? kHeadersSize : cache->file.offset;
    if (from > file.size())
        return BmpResult::Bad;
    const size_t available = file.size() - from;
    img->rows.assign(static_cast<size_t>(img->rowBytes * img->height), 0);
    if (rle) {
        if (h < 0 || !decodeRle(file.data() + from, available, bits == 4, img))
            return BmpResult::Bad;
    } else {
        if (available < img->rows.size())
            return BmpResult::Bad;
        std::memcpy(img->rows.data(), file.data() + from, img->rows.size());
    }
    if (h > 0)
        flipRows(img);
    return BmpResult::Ok;
}

// The image turned for a page rotation of 90, 180 or 270: 90 and 270 exchange width and height.
BmpImage turned(const BmpImage& src, WORD rotation) {
    BmpImage out;
    out.bits = src.bits;
    out.entries = src.entries;
    out.palette = src.palette;
    const bool across = rotation != 180;
    out.width = across ? src.height : src.width;
    out.height = across ? src.width : src.height;
    out.rowBytes = strideOf(out.width, src.bits);
    out.rows.assign(static_cast<size_t>(out.rowBytes * out.height), 0);
    BYTE* d = out.rows.data();
    const BYTE* s = src.rows.data();
    const DWORD w = src.width, h = src.height;
    switch (src.bits) {
        case 1:
            if (rotation == 90)
                rotateImage90BPP1(s, DWORD(src.rowBytes), d, DWORD(out.rowBytes), w, h);
            else if (rotation == 180)
                rotateImage180BPP1(s, DWORD(src.rowBytes), d, DWORD(out.rowBytes), w, h);
            else
                rotateImage270BPP1(s, DWORD(src.rowBytes), d, DWORD(out.rowBytes), w, h);
            break;
        case 4:
            (rotation == 90    ? rotateImage90BPP4
             : rotation == 180 ? rotateImage180BPP4
                               : rotateImage270BPP4)(d, s, w, h);
            break;
        case 8:
            (rotation == 90    ? rotateImage90BPP8
             : rotation == 180 ? rotateImage180BPP8
                               : rotateImage270BPP8)(d, s, w, h);
            break;
        default:
            (rotation == 90    ? rotateImage90BPP24
             : rotation == 180 ? rotateImage180BPP24
                               : rotateImage270BPP24)(d, s, w, h);
            break;
    }
    return out;
}

BYTE formatOf(WORD bits) {
    return bits == 1 ? 0 : bits == 4 ? 1 : bits == 8 ? 2 : 36;
}

// The StretchBlt record of a prepared image (position and destination size set later): the
// palette of 3-byte entries, the rows, and for indexed images the palette's remaining quarter
// of zero bytes.
std::vector<BYTE> buildRecord(const BmpImage& img, WORD rotation) {
    const bool turns = rotation == 90 || rotation == 180 || rotation == 270;
    BmpImage turnedImage;
    if (turns)
        turnedImage = turned(img, rotation);
    const BmpImage& t = turns ? turnedImage : img;
    const size_t paletteBytes = 4 * size_t(t.entries);
    size_t length = WMK_STRETCHBLT_HEAD + (t.entries ? paletteBytes : 0) + t.rows.size();
    if (t.bits == 1 && rotation != 0)
        length = (length + 3) & ~size_t(3);
    std::vector<BYTE> r(length, 0);
    r[0] = 0x20;
    r[2] = formatOf(t.bits);
    putU32(r.data() + 4, static_cast<uint32_t>(length));
    putU32(r.data() + 32, t.width);
    putU32(r.data() + 36, t.height);
    if (!t.palette.empty())
        std::memcpy(r.data() + WMK_STRETCHBLT_HEAD, t.palette.data(), t.palette.size());
    if (!t.rows.empty())
        std::memcpy(r.data() + WMK_STRETCHBLT_HEAD + t.palette.size(), t.rows.data(),
                    t.rows.size());
    return r;
}

// T(w x r x s) in single precision: r = resolution / 100, s = WMKIMAGESIZE / 100.
int32_t scaled(DWORD pixels, int32_t resolution, LONG size) {
    const float r = resolution / 100.0f, s = size / 100.0f;
    return static_cast<int32_t>(pixels * r * s);
}

int32_t imageMargin(const DRIVERCTX* ctx, const WMKWORK* work) {
    const bool nupOff =
        !ctx->job || !ctx->job->settings || ctx->job->settings->NUPPARAM.NUP == QIJL_OFF;
    return work->no_offset == 0 && nupOff ? 50 : 100;
}

// The destination size in document orientation of a record built for the rotation.
void documentSize(const BYTE* r, WORD rotation, int32_t* w, int32_t* h) {
    const bool across = rotation == 90 || rotation == 270;
    *w = i32At(r + (across ? 52 : 48));
    *h = i32At(r + (across ? 48 : 52));
}

void setDestinationSize(BYTE* r, const BmpImage* img, const WMKINFO* wmk, const WMKWORK* work,
                        const WMKIMAGECACHE* cache) {
    const DWORD w = img ? img->width : static_cast<DWORD>(cache->info.biWidth);
    const int64_t hh = img ? img->height : cache->info.biHeight;
    const DWORD h = static_cast<DWORD>(hh < 0 ? -hh : hh);
    const int32_t dw = scaled(w, work->resolution, wmk->WMKIMAGESIZE);
    const int32_t dh = scaled(h, work->resolution, wmk->WMKIMAGESIZE);
    const bool across = work->rotation == 90 || work->rotation == 270;
    putI32(r + 48, across ? dh : dw);
    putI32(r + 52, across ? dw : dh);
}

// Places the record's document box (x, y)-(x + w', y + h') on the device.
void placeAt(BYTE* r, const WMKWORK* work, int32_t x, int32_t y) {
    int32_t w = 0, h = 0;
    documentSize(r, work->rotation, &w, &h);
    int32_t box[4] = {x, y, x + w, y + h};
    QWMK_RotateBox(box, work->document_width, work->document_height, work->rotation);
    for (int i = 0; i < 4; ++i)
        putI32(r + 8 + 4 * i, box[i]);
    putI32(r + 40, box[0]);
    putI32(r + 44, box[1]);
}

}  // namespace

int QWMK_ImagePosition(BYTE position, BYTE* r, const WMKWORK* work, int32_t d, LONG shiftX,
                       LONG shiftY) {
    const int32_t PW = work->document_width, PH = work->document_height;
    int32_t w = 0, h = 0;
    documentSize(r, work->rotation, &w, &h);
    int32_t x = 0, y = 0;
    switch (position) {
        case WMKPOSITION_CENTER:
            x = PW / 2 - w / 2, y = PH / 2 - h / 2;
            break;
        case WMKPOSITION_LEFTTOP:
        case WMKPOSITION_TILE:
            x = d, y = d;
            break;
        case WMKPOSITION_CENTERTOP:
            x = PW / 2 - w / 2, y = d;
            break;
        case WMKPOSITION_RIGHTTOP:
            x = PW - w - d, y = d;
            break;
        case WMKPOSITION_LEFTBOTTOM:
            x = d, y = PH - h - d;
            break;
        case WMKPOSITION_CENTERBOTTOM:
            x = PW / 2 - w / 2, y = PH - h - d;
            break;
        case WMKPOSITION_RIGHTBOTTOM:
            x = PW - w - d, y = PH - h - d;
            break;
        default: {
            // No place: an empty box at the origin.
            const int32_t zero[4] = {0, 0, 0, 0};
            for (int i = 0; i < 4; ++i)
                putI32(r + 8 + 4 * i, zero[i]);
            putI32(r + 40, 0);
            putI32(r + 44, 0);
            return 1;
        }
    }
    placeAt(r, work, x + shiftX, y + shiftY);
    return 1;
}

int QWMK_AddImageTile(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record, size_t size,
                      const WMKWORK* work, int32_t x, int32_t y) {
    BYTE* r = QWMK_AllocRecord(ctx, dev, size);
    if (!r)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    std::memcpy(r, record, size);
    placeAt(r, work, x, y);
    return 1;
}

namespace {

// Tiles without gaps after the first copy at the margin.
int addTiles(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record, size_t size, const WMKWORK* work,
             int32_t d) {
    int32_t w = 0, h = 0;
    documentSize(record, work->rotation, &w, &h);
    if (w <= 0 || h <= 0)
        return 1;
    for (int32_t y = d; y < work->document_height; y += h) {
        for (int32_t x = y == d ? d + w : d; x < work->document_width; x += w) {
            if (!QWMK_AddImageTile(ctx, dev, record, size, work, x, y))
                return 0;
        }
    }
    return 1;
}

// SetRop, clip, the record (cached or new) at its place, and the tiles.
int addImage(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* wmk, const WMKWORK* work,
             WMKIMAGECACHE* cache, const BmpImage* img) {
    if (!QWMK_AddSetRop(ctx, dev, wmk->WMKALG == WMKALG_TRANSPARENT ? WMK_ROP_AND : WMK_ROP_COPY) ||
        !QWMK_AddClipRect(ctx, dev, work->device_width, work->device_height))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    if (!img && !cache->record)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    std::vector<BYTE> built;
    if (img)
        built = buildRecord(*img, work->rotation);
    const size_t size = img ? built.size() : cache->record_size;
    BYTE* r = QWMK_AllocRecord(ctx, dev, size);
    if (!r)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    std::memcpy(r, img ? built.data() : cache->record, size);
    setDestinationSize(r, img, wmk, work, cache);
    const int32_t d = imageMargin(ctx, work);
    QWMK_ImagePosition(wmk->WMKPOSITION, r, work, d, wmk->WMKSHIFTX, wmk->WMKSHIFTY);
    if (!img)
        setDestinationSize(cache->record, nullptr, wmk, work, cache);
    if (wmk->WMKPOSITION == WMKPOSITION_TILE && !addTiles(ctx, dev, r, size, work, d))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    if (img) {
        if (cache->record)
            HeapFree(dev->heap, 0, cache->record);
        cache->record = static_cast<BYTE*>(HeapAlloc(dev->heap, 0, size));
        if (!cache->record)
            return cache->record_size = 0, POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
        std::memcpy(cache->record, r, size);
        cache->record_size = static_cast<DWORD>(size);
    }
    return 1;
}

}  // namespace

int QWMK_AddImage(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* wmk, const WMKWORK* work,
                  WMKIMAGECACHE* cache, const void* image) {
    return addImage(ctx, dev, wmk, work, cache, static_cast<const BmpImage*>(image));
}

int QWMK_AddImageRotated(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* wmk, const WMKWORK* work,
                         WMKIMAGECACHE* cache, const void* image) {
    return addImage(ctx, dev, wmk, work, cache, static_cast<const BmpImage*>(image));
}

int QWMK_AddImageWaterMark(DRIVERCTX* ctx, DEVSTATE* dev, WMKINFO* wmk, DRIVERCTX*, WMKWORK* work) {
    if (!ctx || !dev || !wmk || !work)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    WMKIMAGECACHE* cache = work->image_cache ? work->image_cache : &dev->wmk_image;
    if (strncmp(cache->path, wmk->WMKIMAGE, sizeof cache->path) != 0)
        cache->loaded = 0;
    if (work->rotation != cache->rotation) {
        cache->loaded = 0;
        if (cache->record)
            HeapFree(dev->heap, 0, cache->record);
        cache->record = nullptr;
        cache->record_size = 0;
    }
    auto add = work->rotation == 0 ? QWMK_AddImage : QWMK_AddImageRotated;
    if (cache->loaded) {
        const WORD bits = cache->info.biBitCount;
        if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
            return 1;
        return add(ctx, dev, wmk, work, cache, nullptr);
    }
    std::vector<BYTE> file;
    if (!readFile(wmk->WMKIMAGE, &file))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    BmpImage img;
    ImageLimits limits;
    limits.pageDots = work->device_width > 0 && work->device_height > 0
                          ? uint64_t(work->device_width) * uint64_t(work->device_height)
                          : 0;
    limits.rotation = work->rotation;
    limits.recorded = true;
    const BmpResult decoded = decodeBmp({file.data(), file.size()}, cache, &img, limits);
    if (decoded == BmpResult::Unsupported)
        return 1;  // another depth draws nothing
    if (decoded == BmpResult::Bad)
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    if (!add(ctx, dev, wmk, work, cache, &img))
        return 0;
    std::memcpy(cache->path, wmk->WMKIMAGE, sizeof cache->path);
    cache->path[sizeof cache->path - 1] = '\0';
    cache->rotation = work->rotation;
    cache->loaded = 1;
    return 1;
}

namespace {

bool usedEntriesGray(const BmpImage& img) {
    std::vector<bool> used(img.entries, false);
    for (DWORD y = 0; y < img.height; ++y) {
        const BYTE* row = img.rows.data() + y * img.rowBytes;
        for (DWORD x = 0; x < img.width; ++x)
            used[img.bits == 8 ? row[x] : (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F)] =
                true;
    }
    for (DWORD e = 0; e < img.entries; ++e) {
        const BYTE* p = img.palette.data() + 3 * e;
        if (used[e] && !(p[0] == p[1] && p[1] == p[2]))
            return false;
    }
    return true;
}

bool pixelsGray(const BmpImage& img) {
    for (DWORD y = 0; y < img.height; ++y) {
        const BYTE* p = img.rows.data() + y * img.rowBytes;
        for (DWORD x = 0; x < img.width; ++x, p += 3)
            if (!(p[0] == p[1] && p[1] == p[2]))
                return false;
    }
    return true;
}

void logError(const char* message) {
    if (POSTLOG_IsOn(POSTLOG_FLAG_ERROR))
        POSTLOG_Write(message, "chk_bmpcolor", __FILE__, __LINE__);
}

}  // namespace

int chk_bmpcolor(DRIVERCTX*, const BYTE* data, size_t size) {
    if (size < kHeadersSize)
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), -1;
    const WORD bits = u16At(data + 28);
    if (bits == 1)
        return 0;
    if (bits == 16 || bits == 32) {
        logError("chk_bmpcolor(): not supported bitmap format");
        return 0;
    }
    if (bits != 4 && bits != 8 && bits != 24) {
        logError("chk_bmpcolor(): not supported bitmap format.");
        return 0;
    }
    WMKIMAGECACHE scratch = {};
    BmpImage img;
    if (decodeBmp({data, size}, &scratch, &img, ImageLimits{}) != BmpResult::Ok) {
        logError(bits == 24 ? "chk_bmpcolor(): bmp read error."
                            : "chk_bmpcolor(): bmp format error.");
        return -1;
    }
    const bool gray = bits == 24 ? pixelsGray(img) : usedEntriesGray(img);
    return gray ? 0 : 1;
}

DWORD QWMK_CheckWaterMarkColor(DRIVERCTX* ctx, const WMKINFO* watermark) {
    if (!watermark)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), static_cast<DWORD>(kUnchecked);
    if (watermark->WMKKIND != WMKKIND_IMAGE) {
        const bool gray = watermark->WMKFONTCOLORRED == watermark->WMKFONTCOLORGREEN &&
                          watermark->WMKFONTCOLORGREEN == watermark->WMKFONTCOLORBLUE;
        return gray ? 0 : 1;
    }
    if (!ctx || !ctx->dev)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), static_cast<DWORD>(kUnchecked);
    WMKIMAGECACHE& cache = ctx->dev->wmk_image;
    if (strncmp(cache.path, watermark->WMKIMAGE, sizeof cache.path) == 0)
        return static_cast<DWORD>(static_cast<int32_t>(cache.color));
    cache.color = kUnchecked;
    std::vector<BYTE> file;
    if (watermark->WMKIMAGESIZE != 0 && readFile(watermark->WMKIMAGE, &file))
        cache.color = static_cast<int16_t>(chk_bmpcolor(ctx, file.data(), file.size()));
    std::memcpy(cache.path, watermark->WMKIMAGE, sizeof cache.path);
    cache.path[sizeof cache.path - 1] = '\0';
    // The cached record was built for the previous path: the next page reads the new file.
    cache.loaded = 0;
    return static_cast<DWORD>(static_cast<int32_t>(cache.color));
}
