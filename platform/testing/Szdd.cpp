// Greedy matching with one remembered position per 3-byte hash: small and fast enough for
// test files, and it exercises matches, overlaps and literals alike.
#include "platform/testing/Szdd.h"

#include <cstdint>
#include <vector>

namespace platform {
namespace testing {

namespace {

constexpr size_t kWindowSize = 4096;
constexpr size_t kWindowStart = kWindowSize - 16;
constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 18;
// A match reaches back less than a window, so its bytes are still there while it is copied.
constexpr size_t kMaxDistance = kWindowSize - kMaxMatch;

size_t hashAt(const std::string& bytes, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    return ((byte(0) << 8) ^ (byte(1) << 4) ^ byte(2)) & 0xFFFF;
}

}  // namespace

std::string szddCompress(const std::string& bytes, char missingChar) {
    std::string out("SZDD\x88\xF0\x27\x33", 8);
    out += 'A';
    out += missingChar;
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((size >> (8 * i)) & 0xFF);
    std::vector<size_t> last(0x10000, SIZE_MAX);
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t controlAt = out.size();
        out += '\0';
        unsigned char control = 0;
        for (int bit = 0; bit < 8 && at < bytes.size(); ++bit) {
            size_t length = 0, from = 0;
            if (at + kMinMatch <= bytes.size()) {
                const size_t hash = hashAt(bytes, at);
                const size_t candidate = last[hash];
                last[hash] = at;
                if (candidate != SIZE_MAX && at - candidate <= kMaxDistance) {
                    while (length < kMaxMatch && at + length < bytes.size() &&
                           bytes[candidate + length] == bytes[at + length])
                        ++length;
                    from = (kWindowStart + candidate) % kWindowSize;
                }
            }
            if (length >= kMinMatch) {
                out += static_cast<char>(from & 0xFF);
                out += static_cast<char>(((from >> 4) & 0xF0) | (length - kMinMatch));
                at += length;
            } else {
                control |= static_cast<unsigned char>(1 << bit);
                out += bytes[at++];
            }
        }
        out[controlAt] = static_cast<char>(control);
    }
    return out;
}

}  // namespace testing
}  // namespace platform
