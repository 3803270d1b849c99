// The MMR coder of glyph bitmaps: T.6 two-dimensional coding, rows coded 32-pixel wide with
// the input's ink as the coding's white, rows packed back to back and no end-of-block code.
#include "driver/gr/mono/qivs/post/postprocessor/mmrenc.h"

#include <array>
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

struct RunCode {
    uint16_t bits;
    uint8_t length;
};

// Terminating codes of white runs 0 to 63.
constexpr RunCode kWhiteTerminating[] = {
    {0b00110101, 8}, {0b000111, 6},   {0b0111, 4},     {0b1000, 4},     {0b1011, 4},
    {0b1100, 4},     {0b1110, 4},     {0b1111, 4},     {0b10011, 5},    {0b10100, 5},
    {0b00111, 5},    {0b01000, 5},    {0b001000, 6},   {0b000011, 6},   {0b110100, 6},
    {0b110101, 6},   {0b101010, 6},   {0b101011, 6},   {0b0100111, 7},  {0b0001100, 7},
    {0b0001000, 7},  {0b0010111, 7},  {0b0000011, 7},  {0b0000100, 7},  {0b0101000, 7},
    {0b0101011, 7},  {0b0010011, 7},  {0b0100100, 7},  {0b0011000, 7},  {0b00000010, 8},
    {0b00000011, 8}, {0b00011010, 8}, {0b00011011, 8}, {0b00010010, 8}, {0b00010011, 8},
    {0b00010100, 8}, {0b00010101, 8}, {0b00010110, 8}, {0b00010111, 8}, {0b00101000, 8},
    {0b00101001, 8}, {0b00101010, 8}, {0b00101011, 8}, {0b00101100, 8}, {0b00101101, 8},
    {0b00000100, 8}, {0b00000101, 8}, {0b00001010, 8}, {0b00001011, 8}, {0b01010010, 8},
    {0b01010011, 8}, {0b01010100, 8}, {0b01010101, 8}, {0b00100100, 8}, {0b00100101, 8},
    {0b01011000, 8}, {0b01011001, 8}, {0b01011010, 8}, {0b01011011, 8}, {0b01001010, 8},
    {0b01001011, 8}, {0b00110010, 8}, {0b00110011, 8}, {0b00110100, 8},
};
// Terminating codes of black runs 0 to 63.
constexpr RunCode kBlackTerminating[] = {
    {0b0000110111, 10},
    {0b010, 3},
    {0b11, 2},
    {0b10, 2},
    {0b011, 3},
    {0b0011, 4},
    {0b0010, 4},
    {0b00011, 5},
    {0b000101, 6},
    {0b000100, 6},
    {0b0000100, 7},
    {0b0000101, 7},
    {0b0000111, 7},
    {0b00000100, 8},
    {0b00000111, 8},
    {0b000011000, 9},
    {0b0000010111, 10},
    {0b0000011000, 10},
    {0b0000001000, 10},
    {0b00001100111, 11},
    {0b00001101000, 11},
    {0b00001101100, 11},
    {0b00000110111, 11},
    {0b00000101000, 11},
    {0b00000010111, 11},
    {0b00000011000, 11},
    {0b000011001010, 12},
    {0b000011001011, 12},
    {0b000011001100, 12},
    {0b000011001101, 12},
    {0b000001101000, 12},
    {0b000001101001, 12},
    {0b000001101010, 12},
    {0b000001101011, 12},
    {0b000011010010, 12},
    {0b000011010011, 12},
    {0b000011010100, 12},
    {0b000011010101, 12},
    {0b000011010110, 12},
    {0b000011010111, 12},
    {0b000001101100, 12},
    {0b000001101101, 12},
    {0b000011011010, 12},
    {0b000011011011, 12},
    {0b000001010100, 12},
    {0b000001010101, 12},
    {0b000001010110, 12},
    {0b000001010111, 12},
    {0b000001100100, 12},
    {0b000001100101, 12},
    {0b000001010010, 12},
    {0b000001010011, 12},
    {0b000000100100, 12},
    {0b000000110111, 12},
    {0b000000111000, 12},
    {0b000000100111, 12},
    {0b000000101000, 12},
    {0b000001011000, 12},
    {0b000001011001, 12},
    {0b000000101011, 12},
    {0b000000101100, 12},
    {0b000001011010, 12},
    {0b000001100110, 12},
    {0b000001100111, 12},
};
// Make-up codes of white runs by run / 64 (1 to 40; 28 and up are shared).
constexpr RunCode kWhiteMakeUp[] = {
    {0b0, 1},
    {0b11011, 5},
    {0b10010, 5},
    {0b010111, 6},
    {0b0110111, 7},
    {0b00110110, 8},
    {0b00110111, 8},
    {0b01100100, 8},
    {0b01100101, 8},
    {0b01101000, 8},
    {0b01100111, 8},
    {0b011001100, 9},
    {0b011001101, 9},
    {0b011010010, 9},
    {0b011010011, 9},
    {0b011010100, 9},
    {0b011010101, 9},
    {0b011010110, 9},
    {0b011010111, 9},
    {0b011011000, 9},
    {0b011011001, 9},
    {0b011011010, 9},
    {0b011011011, 9},
    {0b010011000, 9},
    {0b010011001, 9},
    {0b010011010, 9},
    {0b011000, 6},
    {0b010011011, 9},
    {0b00000001000, 11},
    {0b00000001100, 11},
    {0b00000001101, 11},
    {0b000000010010, 12},
    {0b000000010011, 12},
    {0b000000010100, 12},
    {0b000000010101, 12},
    {0b000000010110, 12},
    {0b000000010111, 12},
    {0b000000011100, 12},
    {0b000000011101, 12},
    {0b000000011110, 12},
    {0b000000011111, 12},
};
// Make-up codes of black runs by run / 64 (1 to 40; 28 and up are shared).
constexpr RunCode kBlackMakeUp[] = {
    {0b0, 1},
    {0b0000001111, 10},
    {0b000011001000, 12},
    {0b000011001001, 12},
    {0b000001011011, 12},
    {0b000000110011, 12},
    {0b000000110100, 12},
    {0b000000110101, 12},
    {0b0000001101100, 13},
    {0b0000001101101, 13},
    {0b0000001001010, 13},
    {0b0000001001011, 13},
    {0b0000001001100, 13},
    {0b0000001001101, 13},
    {0b0000001110010, 13},
    {0b0000001110011, 13},
    {0b0000001110100, 13},
    {0b0000001110101, 13},
    {0b0000001110110, 13},
    {0b0000001110111, 13},
    {0b0000001010010, 13},
    {0b0000001010011, 13},
    {0b0000001010100, 13},
    {0b0000001010101, 13},
    {0b0000001011010, 13},
    {0b0000001011011, 13},
    {0b0000001100100, 13},
    {0b0000001100101, 13},
    {0b00000001000, 11},
    {0b00000001100, 11},
    {0b00000001101, 11},
    {0b000000010010, 12},
    {0b000000010011, 12},
    {0b000000010100, 12},
    {0b000000010101, 12},
    {0b000000010110, 12},
    {0b000000010111, 12},
    {0b000000011100, 12},
    {0b000000011101, 12},
    {0b000000011110, 12},
    {0b000000011111, 12},
};

constexpr RunCode kPass = {0b0001, 4};
constexpr RunCode kHorizontal = {0b001, 3};
// Vertical codes by a1 - b1 + 3: VL3, VL2, VL1, V0, VR1, VR2, VR3.
constexpr RunCode kVertical[] = {{0b0000010, 7}, {0b000010, 6}, {0b010, 3},    {0b1, 1},
                                 {0b011, 3},     {0b000011, 6}, {0b0000011, 7}};

constexpr int32_t kLongestMakeUp = 2560;
constexpr int kSentinels = 4;

// The changes within one byte, for the colour of the pixel left of it: positions from the
// byte's first pixel, in order.
struct ByteChanges {
    uint8_t count;
    uint8_t at[8];
};
using ChangeTable = std::array<std::array<ByteChanges, 256>, 2>;

constexpr ChangeTable makeChangeTable() {
    ChangeTable t{};
    for (int colour = 0; colour < 2; ++colour) {
        for (int b = 0; b < 256; ++b) {
            const int differs = b ^ ((b >> 1) | (colour << 7));
            ByteChanges& c = t[colour][b];
            for (int bit = 0; bit < 8; ++bit) {
                if (differs & (0x80 >> bit)) {
                    c.at[c.count++] = static_cast<uint8_t>(bit);
                }
            }
        }
    }
    return t;
}
constexpr ChangeTable kChanges = makeChangeTable();

// Lists the positions where a coded row (1 = black) changes colour, closed by the sentinels.
void findChanges(const BYTE* row, uint32_t rowBytes, int32_t* list) {
    int32_t n = 0;
    int colour = 0;
    uint32_t i = 0;
    while (i < rowBytes) {
        // Whole words of the current colour have no change; rows are mostly such words.
        uint32_t word;
        std::memcpy(&word, row + i, 4);
        if (word == (colour ? 0xFFFFFFFFu : 0u)) {
            i += 4;
            continue;
        }
        for (uint32_t end = i + 4; i < end; ++i) {
            const ByteChanges& c = kChanges[colour][row[i]];
            const int32_t base = static_cast<int32_t>(i * 8);
            for (int k = 0; k < c.count; ++k) {
                list[n++] = base + c.at[k];
            }
            colour = row[i] & 1;
        }
    }
    const int32_t width = static_cast<int32_t>(rowBytes * 8);
    for (int k = 0; k < kSentinels; ++k) {
        list[n + k] = width;
    }
}

// Code bits, most significant first, into a byte area; bits short of a byte stay pending.
class BitSink {
  public:
    explicit BitSink(BYTE* area) : start_(area), p_(area) {}

    void put(RunCode c) {
        acc_ = (acc_ << c.length) | c.bits;
        pending_ += c.length;
        if (pending_ >= 32) {
            pending_ -= 32;
            const auto v = static_cast<uint32_t>(acc_ >> pending_);
            p_[0] = static_cast<BYTE>(v >> 24);
            p_[1] = static_cast<BYTE>(v >> 16);
            p_[2] = static_cast<BYTE>(v >> 8);
            p_[3] = static_cast<BYTE>(v);
            p_ += 4;
        }
    }
    void putRun(int32_t run, const RunCode* terminating, const RunCode* makeUp) {
        while (run >= kLongestMakeUp) {
            put(makeUp[kLongestMakeUp / 64]);
            run -= kLongestMakeUp;
        }
        if (run >= 64) {
            put(makeUp[run / 64]);
            run %= 64;
        }
        put(terminating[run]);
    }
    // Moves the complete bytes out; answers how many there are from the area's start.
    size_t completeBytes() {
        while (pending_ >= 8) {
            pending_ -= 8;
            *p_++ = static_cast<BYTE>(acc_ >> pending_);
        }
        return static_cast<size_t>(p_ - start_);
    }
    void restart() { p_ = start_; }
    // The pending bits completed with 0 bits; 0 bytes when none are pending.
    size_t finish() {
        if (pending_ > 0) {
            *p_++ = static_cast<BYTE>(acc_ << (8 - pending_));
            pending_ = 0;
        }
        return completeBytes();
    }

  private:
    BYTE* start_;
    BYTE* p_;
    uint64_t acc_ = 0;
    unsigned pending_ = 0;
};

void putRun(BitSink& sink, int32_t run, int colour) {
    if (colour == 0) {
        sink.putRun(run, kWhiteTerminating, kWhiteMakeUp);
    } else {
        sink.putRun(run, kBlackTerminating, kBlackMakeUp);
    }
}

// Codes one row's changes against the reference row's (T.6 pass, vertical and horizontal
// modes); the changes of an element at index i of a list are to black for even i.
void codeRow(const int32_t* cur, const int32_t* ref, int32_t width, BitSink& sink) {
    int32_t a0 = -1;
    int colour = 0;
    int32_t ia = 0, ib = 0;
    while (a0 < width) {
        const int32_t a1 = cur[ia];
        while (ib > 0 && ref[ib - 1] > a0) {
            --ib;
        }
        while (ref[ib] <= a0) {
            ++ib;
        }
        if ((ib & 1) != colour) {
            ++ib;  // b1 changes to the colour opposite a0's
        }
        const int32_t b1 = ref[ib];
        const int32_t b2 = ref[ib + 1];
        if (b2 < a1) {
            sink.put(kPass);
            a0 = b2;
            continue;
        }
        const int32_t d = a1 - b1;
        if (d >= -3 && d <= 3) {
            sink.put(kVertical[d + 3]);
            a0 = a1;
            colour ^= 1;
            ++ia;
            continue;
        }
        const int32_t a2 = cur[ia + 1];
        sink.put(kHorizontal);
        putRun(sink, a1 - (a0 < 0 ? 0 : a0), colour);
        putRun(sink, a2 - a1, colour ^ 1);
        a0 = a2;
        ia += 2;
    }
}

// A zero-filled block of the device's heap, freed on every way out.
class HeapBlock {
  public:
    HeapBlock(HANDLE heap, SIZE_T bytes)
        : heap_(heap), p_(static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, bytes))) {}
    ~HeapBlock() {
        if (p_ != nullptr) {
            HeapFree(heap_, 0, p_);
        }
    }
    HeapBlock(const HeapBlock&) = delete;
    HeapBlock& operator=(const HeapBlock&) = delete;
    BYTE* get() const { return p_; }

  private:
    HANDLE heap_;
    BYTE* p_;
};

}  // namespace

int32_t bitmap_comp_ex(DEVSTATE* dev, const BYTE* bitmap, WORD width, WORD rows, DWORD capacity,
                       BYTE* out) {
    if (dev == nullptr || bitmap == nullptr || out == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return -1;
    }
    const uint32_t codedWidth = (width + 31u) / 32u * 32u;
    const uint32_t rowBytes = codedWidth / 8u;
    const uint32_t inputBytes = (width + 7u) / 8u;
    HeapBlock workRow(dev->heap, rowBytes);
    if (workRow.get() == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return -1;
    }
    // Both change lists (entries wide enough for a 65536-pixel coding width) and the staging
    // area of one row's code, in one block.
    const size_t listEntries = codedWidth + kSentinels;
    const size_t stagingBytes = 8u * codedWidth + 67u;
    HeapBlock coder(dev->heap, 2 * listEntries * sizeof(int32_t) + stagingBytes);
    if (coder.get() == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return -1;
    }
    auto* cur = reinterpret_cast<int32_t*>(coder.get());
    auto* ref = cur + listEntries;
    for (size_t k = 0; k < kSentinels; ++k) {
        ref[k] = static_cast<int32_t>(codedWidth);
    }
    BitSink sink(reinterpret_cast<BYTE*>(ref + listEntries));
    const BYTE* staging = reinterpret_cast<const BYTE*>(ref + listEntries);

    DWORD written = 0;
    auto moveOut = [&](size_t bytes) {
        if (bytes > capacity - written) {
            return false;
        }
        std::memcpy(out + written, staging, bytes);
        written += static_cast<DWORD>(bytes);
        sink.restart();
        return true;
    };
    // The row complemented: the padding up to the coding width is black.
    BYTE* row = workRow.get();
    std::memset(row + inputBytes, 0xFF, rowBytes - inputBytes);
    for (uint32_t y = 0; y < rows; ++y) {
        const BYTE* source = bitmap + static_cast<size_t>(y) * inputBytes;
        for (uint32_t i = 0; i < inputBytes; ++i) {
            row[i] = static_cast<BYTE>(~source[i]);
        }
        findChanges(row, rowBytes, cur);
        codeRow(cur, ref, static_cast<int32_t>(codedWidth), sink);
        if (!moveOut(sink.completeBytes())) {
            POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
            return -1;
        }
        std::swap(cur, ref);
    }
    if (!moveOut(sink.finish())) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return -1;
    }
    return static_cast<int32_t>(written);
}
