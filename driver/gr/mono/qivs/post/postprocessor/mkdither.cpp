/*
 * Loads dither tables from a file and expands each threshold matrix into 256 one-bit patterns, one
 * per gray level. init_dither tries the first layout, whose open step collects a directory of
 * table offsets that the read step then follows. Only when the header is not of that layout does
 * it reopen the path and parse the second, big-endian layout. Both routes go through the same
 * bounded reader and pattern builder, and leave the tables and their count in the DEVSTATE.
 * Everything is allocated from the heap of that DEVSTATE and stays there until end_dither frees
 * it.
 */
#include "driver/gr/mono/qivs/post/postprocessor/mkdither.h"

#include <cstring>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

// Byte sizes of the fixed records, with suffix A for the first layout and B for the second.
// kHeaderA is also the value that the header must hold at byte 4 for a file to count as first
// layout.
constexpr DWORD kHeaderA = 168;
constexpr DWORD kTableHeaderA = 180;
constexpr DWORD kThresholdHeadA = 12;
constexpr DWORD kParamHeadA = 8;
constexpr DWORD kHeaderB = 132;
constexpr DWORD kTableHeaderB = 84;
constexpr DWORD kBlockHeadB = 8;

// Blocks come zeroed, and the cleanup code depends on it: pointers not yet filled in read as null
// and are skipped when freed. A request for 0 bytes becomes 1, so a null result means failure and
// not an empty table or directory.
void* heapAlloc(DEVSTATE* dev, size_t bytes) {
    return HeapAlloc(dev->heap, HEAP_ZERO_MEMORY, bytes ? bytes : 1);
}

void heapFree(DEVSTATE* dev, void* p) {
    if (p)
        HeapFree(dev->heap, 0, p);
}

uint32_t read32(const BYTE* p, bool bigEndian) {
    return bigEndian
               ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
               : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

uint16_t read16(const BYTE* p, bool bigEndian) {
    return bigEndian ? static_cast<uint16_t>((p[0] << 8) | p[1])
                     : static_cast<uint16_t>((p[1] << 8) | p[0]);
}

// The file, its size, and reads that deliver exactly what they ask for.
class DitherReader {
  public:
    explicit DitherReader(HANDLE h) : handle_(h) {
        // If the size cannot be had it counts as 0, so within then refuses any block that is not
        // empty. The reader neither moves the file position here nor closes the handle, which
        // stays with the caller.
        LARGE_INTEGER size = {};
        size_ = GetFileSizeEx(h, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
    }
    uint64_t size() const { return size_; }
    // True when count bytes at offset lie within the file.
    bool within(uint64_t offset, uint64_t count) const {
        // Compares by subtraction because offset + count could wrap around. In a file of 100
        // bytes, offset 90 with count 10 passes (10 <= 10) and count 11 does not.
        return offset <= size_ && count <= size_ - offset;
    }
    bool seek(uint64_t offset) {
        // Without a high part, SetFilePointer takes the distance as a signed 32-bit number, so a
        // larger offset would turn negative. The limit also keeps the failure value 0xFFFFFFFF
        // from ever equalling offset.
        if (offset > 0x7FFFFFFFu)
            return false;
        return SetFilePointer(handle_, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == offset;
    }
    bool read(void* out, DWORD count) {
        DWORD got = 0;
        // ReadFile also succeeds at the end of the file with fewer bytes, so the count has to be
        // compared as well.
        return ReadFile(handle_, out, count, &got, nullptr) && got == count;
    }
    bool readAt(uint64_t offset, void* out, DWORD count) {
        return within(offset, count) && seek(offset) && read(out, count);
    }

  private:
    HANDLE handle_;
    uint64_t size_ = 0;
};

HANDLE openForReading(const char* path) {
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Sets the bit of pixel (r, k) in the patterns of the levels above its threshold h; a threshold
// of 255 sets it in every level.
DWORD buildPatterns(DEVSTATE* dev, DITHERTABLE& table, const BYTE* thresholds) {
    const size_t levelBytes = static_cast<size_t>(table.row_bytes) * table.height;
    // The patterns lie one after another by level, levelBytes each, which is the order
    // DITH_LevelPattern indexes.
    table.patterns = static_cast<uint8_t*>(heapAlloc(dev, 256 * levelBytes));
    if (!table.patterns)
        return DITH_ERR_MEMORY;
    for (uint32_t r = 0; r < table.height; ++r) {
        for (uint32_t k = 0; k < table.width; ++k) {
            // First level that gets the bit. Threshold 99 gives 100, so levels 100 to 255 have the
            // pixel set; threshold 255 wraps to 0.
            const unsigned t = (thresholds[r * table.width + k] + 1u) % 256u;
            const size_t at = r * static_cast<size_t>(table.row_bytes) + k / 8;
            // The leftmost pixel is the highest bit: k = 9 lands in byte 1 of the row with mask
            // 0x40.
            const uint8_t bit = static_cast<uint8_t>(0x80u >> (k % 8));
            for (unsigned level = t; level < 256; ++level)
                table.patterns[level * levelBytes + at] |= bit;
        }
    }
    return 0;
}

// count must take in a table whose reading failed halfway, since it may already own one of its
// blocks. The members it never reached are null from the zeroed allocation.
void freeTables(DEVSTATE* dev, DITHERTABLE* tables, int32_t count) {
    if (!tables)
        return;
    for (int32_t i = 0; i < count; ++i) {
        heapFree(dev, tables[i].params);
        heapFree(dev, tables[i].patterns);
    }
    heapFree(dev, tables);
}

// Reads count bytes at offset into a new block of the heap.
DWORD readBlock(DEVSTATE* dev, DitherReader& in, uint64_t offset, DWORD count, BYTE** out) {
    *out = nullptr;
    // Checked before allocating, so that a damaged size field fails here and does not request a
    // huge block.
    if (!in.within(offset, count))
        return DITH_ERR_READ;
    BYTE* block = static_cast<BYTE*>(heapAlloc(dev, count));
    if (!block)
        return DITH_ERR_MEMORY;
    if (!in.seek(offset)) {
        heapFree(dev, block);
        return DITH_ERR_SEEK;
    }
    if (!in.read(block, count)) {
        heapFree(dev, block);
        return DITH_ERR_READ;
    }
    *out = block;
    return 0;
}

}  // namespace

struct DITHFILE {
    HANDLE handle;
    bool big_endian;
    uint32_t table_count;
    uint32_t* directory;
};

namespace {

// The threshold block of a first-layout table: its 12-byte head, then one byte per pixel.
DWORD readThresholdsA(DEVSTATE* dev, DitherReader& in, bool big, uint32_t offset, uint32_t size,
                      DITHERTABLE& table) {
    BYTE head[kThresholdHeadA];
    if (!in.seek(offset))
        return DITH_ERR_SEEK;
    // The test of size against the head must come before the subtraction below, which would
    // otherwise wrap to a huge count.
    if (size < kThresholdHeadA || !in.within(offset, size) || !in.read(head, sizeof head))
        return DITH_ERR_READ;
    table.width = read16(head + 8, big);
    table.height = read16(head + 10, big);
    // Rounds up to whole bytes, so a width of 10 takes 2 bytes per row. The thresholds themselves
    // are not padded: row r starts at r * width.
    table.row_bytes = static_cast<uint16_t>((table.width + 7u) / 8u);
    const DWORD count = size - kThresholdHeadA;
    // The product cannot overflow, as 65535 * 65535 still fits 32 bits. A 10 by 4 matrix needs 40
    // bytes, hence a block size of at least 52; surplus bytes are read but not used.
    if (count < static_cast<DWORD>(table.width) * table.height)
        return DITH_ERR_READ;  // the matrix is not all there
    BYTE* thresholds = nullptr;
    DWORD code = readBlock(dev, in, uint64_t(offset) + kThresholdHeadA, count, &thresholds);
    if (code == 0)
        code = buildPatterns(dev, table, thresholds);
    heapFree(dev, thresholds);
    return code;
}

DWORD readParamsA(DEVSTATE* dev, DitherReader& in, uint32_t offset, uint32_t size,
                  DITHERTABLE& table) {
    BYTE head[kParamHeadA];
    if (!in.seek(offset))
        return DITH_ERR_SEEK;
    if (size < kParamHeadA || !in.within(offset, size) || !in.read(head, sizeof head))
        return DITH_ERR_READ;
    // The size kept in the table excludes the 8-byte head, and the bytes behind it are stored
    // undecoded, in the byte order of the file.
    table.params_size = size - kParamHeadA;
    return readBlock(dev, in, uint64_t(offset) + kParamHeadA, table.params_size, &table.params);
}

DWORD readTableA(DEVSTATE* dev, DitherReader& in, bool big, uint32_t offset, DITHERTABLE& table) {
    BYTE head[kTableHeaderA];
    if (!in.seek(offset))
        return DITH_ERR_SEEK;
    if (!in.read(head, sizeof head))
        return DITH_ERR_READ;
    table.selector1 = read16(head + 24, big);
    table.selector2 = read16(head + 26, big);
    table.kind = head[28];
    table.extra[0] = head[29];
    table.dither_type = head[30];
    table.extra[1] = head[31];
    table.extra[2] = head[32];
    const uint32_t thresholdOffset = read32(head + 44, big), thresholdSize = read32(head + 48, big);
    const uint32_t paramOffset = read32(head + 52, big), paramSize = read32(head + 56, big);
    // A zero offset or size means that the table has no such block; its pointer then stays null
    // and this is no error.
    if (thresholdOffset != 0 && thresholdSize != 0) {
        // On failure, here or in the parameters below, blocks already attached to the table are
        // left for the caller to free.
        if (DWORD code = readThresholdsA(dev, in, big, thresholdOffset, thresholdSize, table))
            return code;
    }
    if (paramOffset != 0 && paramSize != 0)
        return readParamsA(dev, in, paramOffset, paramSize, table);
    return 0;
}

// A block of the second layout at offset: its 8-byte head (size S with the head), then S - 8
// bytes; answers the head and the bytes.
bool readBlockB(DEVSTATE* dev, DitherReader& in, uint64_t offset, BYTE (&head)[kBlockHeadB],
                BYTE** data, DWORD* size) {
    *data = nullptr;
    if (!in.readAt(offset, head, sizeof head))
        return false;
    // The size counts its own head: a total of 72 leaves 64 bytes, enough for an 8 by 8 matrix. A
    // total below 8 would wrap in the subtraction and is refused.
    const uint32_t total = read32(head, true);
    if (total < kBlockHeadB)
        return false;
    *size = total - kBlockHeadB;
    return readBlock(dev, in, offset + kBlockHeadB, *size, data) == 0;
}

bool readTableB(DEVSTATE* dev, DitherReader& in, uint32_t at, DITHERTABLE& table) {
    BYTE head[kTableHeaderB];
    if (!in.readAt(at, head, sizeof head))
        return false;
    table.selector1 = read16(head + 46, true);
    table.selector2 = read16(head + 48, true);
    table.dither_type = read16(head + 50, true);
    table.kind = head[52];
    BYTE blockHead[kBlockHeadB];
    // Block offsets in this layout count from the start of the table, whereas those of the first
    // layout count from the start of the file. The sum is made in 64 bits so that it cannot wrap.
    if (!readBlockB(dev, in, uint64_t(at) + read32(head + 56, true), blockHead, &table.params,
                    &table.params_size))
        return false;
    BYTE* thresholds = nullptr;
    DWORD count = 0;
    if (!readBlockB(dev, in, uint64_t(at) + read32(head + 64, true), blockHead, &thresholds,
                    &count))
        return false;
    // The matrix size sits in the head of the threshold block, so these lines must follow the
    // second readBlockB, which overwrites the head of the parameter block. One byte each limits
    // both to 255.
    table.width = blockHead[6];
    table.height = blockHead[7];
    table.row_bytes = static_cast<uint16_t>(table.width / 8u);
    // Pattern rows hold width / 8 bytes: a width that is no multiple of 8 would not fit them.
    bool ok = table.width % 8 == 0 && count >= DWORD(table.width) * table.height &&
              buildPatterns(dev, table, thresholds) == 0;
    heapFree(dev, thresholds);
    return ok;
}

}  // namespace

int DITH_ReadGmTables(DRIVERCTX*, DEVSTATE* dev, HANDLE file, int32_t count, DWORD listOffset) {
    if (count <= 0) {
        dev->dither_tables = nullptr;
        dev->dither_count = 0;
        return 0;
    }
    DitherReader in(file);
    // The upper limit keeps the count within the 16-bit dither_count.
    if (!in.within(listOffset, uint64_t(count) * 4) || count > 0x7FFF)
        return -1;
    auto* tables = static_cast<DITHERTABLE*>(heapAlloc(dev, sizeof(DITHERTABLE) * count));
    if (!tables)
        return -1;
    for (int32_t i = 0; i < count; ++i) {
        BYTE offset[4];
        if (!in.readAt(uint64_t(listOffset) + 4u * i, offset, 4) ||
            !readTableB(dev, in, read32(offset, true), tables[i])) {
            // i + 1 includes the table that just failed, which may already hold its parameter
            // block.
            freeTables(dev, tables, i + 1);
            dev->dither_tables = nullptr;
            dev->dither_count = -1;
            return -1;
        }
    }
    dev->dither_tables = tables;
    dev->dither_count = static_cast<int16_t>(count);
    return 0;
}

DWORD DITH_OpenImaqualFile(DRIVERCTX* ctx, DEVSTATE* dev, DITHFILE** file, const char* path) {
    *file = nullptr;
    auto* f = static_cast<DITHFILE*>(heapAlloc(dev, sizeof(DITHFILE)));
    if (!f)
        return DITH_ERR_MEMORY;
    f->handle = openForReading(path);
    if (f->handle == INVALID_HANDLE_VALUE) {
        heapFree(dev, f);
        return DITH_ERR_OPEN;
    }
    DitherReader in(f->handle);
    BYTE header[kHeaderA];
    DWORD code = 0;
    if (!in.read(header, sizeof header)) {
        code = DITH_ERR_READ;
    } else {
        // The byte order must be known before any other field is decoded, including the layout
        // check below.
        f->big_endian = header[8] == 1;
        f->table_count = read32(header + 128, f->big_endian);
        const uint32_t directory = read32(header + 140, f->big_endian);
        if (read32(header + 4, f->big_endian) != kHeaderA) {
            code = DITH_ERR_NOT_LAYOUT_A;
        } else if (!in.within(directory, uint64_t(f->table_count) * 4) || f->table_count > 0x7FFF) {
            code = DITH_ERR_READ;  // a directory that is not in the file
        } else if (!(f->directory = static_cast<uint32_t*>(
                         heapAlloc(dev, sizeof(uint32_t) * f->table_count)))) {
            code = DITH_ERR_MEMORY;
        } else if (!in.seek(directory)) {
            code = DITH_ERR_SEEK;
        } else {
            // With at most 0x7FFF tables this is 131068 bytes at most, so the cast to DWORD loses
            // nothing. An empty directory skips the read.
            std::vector<BYTE> raw(4 * size_t(f->table_count));
            if (!raw.empty() && !in.read(raw.data(), static_cast<DWORD>(raw.size())))
                code = DITH_ERR_READ;
            for (uint32_t i = 0; code == 0 && i < f->table_count; ++i)
                f->directory[i] = read32(raw.data() + 4 * i, f->big_endian);
        }
    }
    *file = f;
    // Closing also frees the directory and sets *file to null, so the caller holds an open file
    // only when the result is 0.
    if (code != 0)
        DITH_CloseImaqualFile(ctx, dev, file);
    return code;
}

DWORD DITH_ReadImaqualFile(DRIVERCTX*, DEVSTATE* dev, DITHFILE* file, DITHERTABLE** tables,
                           int16_t* count) {
    // The result is handed over only after every table has been read; on failure *tables and
    // *count keep their old values.
    auto* read = static_cast<DITHERTABLE*>(
        heapAlloc(dev, sizeof(DITHERTABLE) * (file->table_count ? file->table_count : 1)));
    if (!read)
        return DITH_ERR_MEMORY;
    DitherReader in(file->handle);
    for (uint32_t i = 0; i < file->table_count; ++i) {
        if (DWORD code = readTableA(dev, in, file->big_endian, file->directory[i], read[i])) {
            freeTables(dev, read, static_cast<int32_t>(i + 1));
            return code;
        }
    }
    *tables = read;
    *count = static_cast<int16_t>(file->table_count & 0xFFFF);
    return 0;
}

void DITH_CloseImaqualFile(DRIVERCTX*, DEVSTATE* dev, DITHFILE** file) {
    if (!file || !*file)
        return;
    if ((*file)->handle != INVALID_HANDLE_VALUE)
        CloseHandle((*file)->handle);
    heapFree(dev, (*file)->directory);
    heapFree(dev, *file);
    *file = nullptr;
}

DWORD DITH_ReadGmFile(DRIVERCTX* ctx, DEVSTATE* dev, const char* path) {
    HANDLE h = openForReading(path);
    bool ok = h != INVALID_HANDLE_VALUE;
    if (ok) {
        DitherReader in(h);
        BYTE header[kHeaderB];
        ok = in.read(header, sizeof header) &&
             DITH_ReadGmTables(ctx, dev, h, static_cast<int32_t>(read32(header + 100, true)),
                               read32(header + 120, true)) == 0;
        // The tables are copies on the heap, so the handle is no longer needed whether or not
        // reading succeeded.
        CloseHandle(h);
    }
    if (ok)
        return 0;
    POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
    dev->dither_count = -1;
    return DITH_ERR_READ;
}

int init_dither(DRIVERCTX* ctx, DEVSTATE* dev, const char* path) {
    if (!path || !*path)
        return 0;
    DITHFILE* file = nullptr;
    DWORD code = DITH_OpenImaqualFile(ctx, dev, &file, path);
    // Only this code leads to the second layout; any other failure is final. The first open has
    // closed its handle by now, and DITH_ReadGmFile opens the path anew.
    if (code == DITH_ERR_NOT_LAYOUT_A) {
        code = DITH_ReadGmFile(ctx, dev, path);
        if (code == 0)
            return 1;
    } else if (code == 0) {
        code = DITH_ReadImaqualFile(ctx, dev, file, &dev->dither_tables, &dev->dither_count);
        if (code == 0) {
            DITH_CloseImaqualFile(ctx, dev, &file);
            return 1;
        }
    }
    POSTLOG_ERRORCODE(code);
    // Needed when the tables failed to read after a successful open; in the other cases file is
    // already null and the call does nothing.
    DITH_CloseImaqualFile(ctx, dev, &file);
    dev->dither_tables = nullptr;
    dev->dither_count = -1;
    return -1;
}

void end_dither(DEVSTATE* dev) {
    // After a failed load the tables are null, so the count of -1 never reaches freeTables. A
    // second call returns here too.
    if (!dev || !dev->dither_tables)
        return;
    freeTables(dev, dev->dither_tables, dev->dither_count);
    dev->dither_tables = nullptr;
    dev->dither_count = 0;
    dev->dither_index = -1;
}
