#include "common/foundation/CompressedBlock.h"

#include "common/foundation/KeptAnswers.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

namespace {

// Deflate cannot compress by more than about 1032:1; a length beyond that for the bytes
// present cannot come from a real stream.
constexpr unsigned long long kMaxDeflateRatio = 1032;

DWORD readLength(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
           (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}

// The last few inflations, each by the exact block it was made of. Every data layer of a job
// unpacks the same DEVMODE streams again and again, and every capability database object the
// same cached model; zlib's set-up alone costs more than a small stream. Very large data is not
// kept: each would hold its memory for the life of the module.
constexpr size_t kMaxKeptBytes = 4 * 1024 * 1024;

KeptAnswers<std::vector<BYTE>, std::vector<BYTE>>& keptInflations() {
    static KeptAnswers<std::vector<BYTE>, std::vector<BYTE>> inflations;
    return inflations;
}

// One deflate state kept for the module and reset for each block: setting one up for every
// block, as compress() does, allocates and clears some 270 KB each time, which cost more than
// deflating a DEVMODE stream and faulted fresh pages in. A reset state deflates exactly as a new
// one (zlib documents deflateReset as deflateEnd followed by deflateInit). A thread that finds
// it busy deflates with a state of its own.
class KeptDeflater {
  public:
    ~KeptDeflater() {
        if (ready_)
            deflateEnd(&stream_);
    }

    // compress() at the default level into dest, which holds *destSize bytes.
    int compress(Bytef* dest, uLongf* destSize, const Bytef* source, uLong sourceSize) {
        std::unique_lock<std::mutex> guard(lock_, std::try_to_lock);
        if (!guard.owns_lock() || sourceSize > UINT_MAX || *destSize > UINT_MAX)
            return ::compress(dest, destSize, source, sourceSize);
        if (!prepare())
            return Z_MEM_ERROR;
        stream_.next_in = const_cast<Bytef*>(source);
        stream_.avail_in = static_cast<uInt>(sourceSize);
        stream_.next_out = dest;
        stream_.avail_out = static_cast<uInt>(*destSize);
        const int rc = deflate(&stream_, Z_FINISH);
        *destSize = stream_.total_out;
        if (rc == Z_STREAM_END)
            return Z_OK;
        return rc == Z_OK ? Z_BUF_ERROR : rc;
    }

  private:
    bool prepare() {
        if (ready_ && deflateReset(&stream_) == Z_OK)
            return true;
        if (ready_)
            deflateEnd(&stream_);
        std::memset(&stream_, 0, sizeof stream_);
        ready_ = deflateInit(&stream_, Z_DEFAULT_COMPRESSION) == Z_OK;
        return ready_;
    }

    std::mutex lock_;
    z_stream stream_;
    bool ready_ = false;
};

KeptDeflater& keptDeflater() {
    static KeptDeflater deflater;
    return deflater;
}

bool deflateInto(const void* data, DWORD size, std::vector<BYTE>* out) {
    uLong capacity = size + (size >> 12) + (size >> 14) + 11;
    // zlib's own bound is a little larger for some sizes; never give it less room.
    capacity = std::max<uLong>(capacity, compressBound(size));
    out->resize(4 + static_cast<size_t>(capacity));
    (*out)[0] = static_cast<BYTE>(size & 0xFF);
    (*out)[1] = static_cast<BYTE>((size >> 8) & 0xFF);
    (*out)[2] = static_cast<BYTE>((size >> 16) & 0xFF);
    (*out)[3] = static_cast<BYTE>((size >> 24) & 0xFF);
    uLongf written = capacity;
    int rc =
        keptDeflater().compress(out->data() + 4, &written, static_cast<const Bytef*>(data), size);
    if (rc != Z_OK) {
        written = 0;
    }
    out->resize(4 + static_cast<size_t>(written));
    return rc == Z_OK;
}

bool inflateInto(const BYTE* bytes, size_t streamSize, DWORD stated, std::vector<BYTE>* out) {
    out->assign(stated, 0);
    z_stream zs;
    std::memset(&zs, 0, sizeof(zs));
    if (inflateInit(&zs) != Z_OK) {
        return false;
    }
    zs.next_in = const_cast<Bytef*>(bytes + 4);
    zs.avail_in = static_cast<uInt>(streamSize);
    // A zero-length output still needs a valid pointer for zlib.
    Bytef empty = 0;
    zs.next_out = stated > 0 ? out->data() : &empty;
    zs.avail_out = stated;
    int rc = inflate(&zs, Z_FINISH);
    inflateEnd(&zs);
    return rc == Z_STREAM_END;
}

}  // namespace

bool compressBlock(const void* data, DWORD size, std::vector<BYTE>* out) {
    if (data == nullptr || size == 0 || out == nullptr) {
        return false;
    }
    out->clear();
    return deflateInto(data, size, out);
}

namespace {

// The block's announced length when the block could hold it; false for a block that cannot.
bool plausibleBlock(const BYTE* bytes, size_t blockSize, DWORD* stated) {
    *stated = readLength(bytes);
    const size_t streamSize = blockSize - 4;
    return *stated <= kMaxCompressedBlockData &&
           static_cast<unsigned long long>(*stated) <=
               static_cast<unsigned long long>(streamSize) * kMaxDeflateRatio + 64 &&
           streamSize <= UINT_MAX;
}

bool inflateBlock(const void* block, size_t blockSize, std::vector<BYTE>* out, bool keep) {
    if (out == nullptr || blockSize <= 4 || block == nullptr) {
        return false;
    }
    const BYTE* bytes = static_cast<const BYTE*>(block);
    out->clear();
    DWORD stated = 0;
    if (!plausibleBlock(bytes, blockSize, &stated)) {
        return false;
    }
    auto sameBlock = [&](const std::vector<BYTE>& kept) {
        return kept.size() == blockSize && std::memcmp(kept.data(), bytes, blockSize) == 0;
    };
    if (keep && keptInflations().recall(sameBlock, *out))
        return true;
    out->clear();
    if (!inflateInto(bytes, blockSize - 4, stated, out))
        return false;
    if (keep && blockSize + out->size() <= kMaxKeptBytes)
        keptInflations().keep(*out, bytes, bytes + blockSize);
    return true;
}

}  // namespace

bool uncompressBlock(const void* block, size_t blockSize, std::vector<BYTE>* out) {
    return inflateBlock(block, blockSize, out, true);
}

bool uncompressBlockUnkept(const void* block, size_t blockSize, std::vector<BYTE>* out) {
    return inflateBlock(block, blockSize, out, false);
}
