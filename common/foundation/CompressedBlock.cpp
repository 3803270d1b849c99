#include "common/foundation/CompressedBlock.h"

#include "common/foundation/KeptAnswers.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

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
    int rc = compress(out->data() + 4, &written, static_cast<const Bytef*>(data), size);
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
