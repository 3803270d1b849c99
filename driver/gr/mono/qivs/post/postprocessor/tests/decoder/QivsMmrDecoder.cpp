/*
 * Unpacks a bilevel image in which each row is coded by its differences from the row above. For
 * each row decodeRow reads mode codes and returns the columns where the colour changes; decodeMmr
 * paints the white stretches as 1 bits and keeps the change list as the reference for the next
 * row. All rows share one bit reader, so they must be decoded in order. A bad or missing code
 * throws MmrError, which decodeMmr turns into a false return.
 */
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsMmrDecoder.h"

#include <algorithm>
#include <unordered_map>

namespace QivsStream {

namespace {

// The code is text of 0 and 1 characters, so its leading zeros, which are part of the code, are
// kept.
struct RunCode {
    int run;
    const char* bits;
};

// ITU-T T.4 terminating and make-up codes.
constexpr RunCode kWhite[] = {
    {0, "00110101"},     {1, "000111"},       {2, "0111"},         {3, "1000"},
    {4, "1011"},         {5, "1100"},         {6, "1110"},         {7, "1111"},
    {8, "10011"},        {9, "10100"},        {10, "00111"},       {11, "01000"},
    {12, "001000"},      {13, "000011"},      {14, "110100"},      {15, "110101"},
    {16, "101010"},      {17, "101011"},      {18, "0100111"},     {19, "0001100"},
    {20, "0001000"},     {21, "0010111"},     {22, "0000011"},     {23, "0000100"},
    {24, "0101000"},     {25, "0101011"},     {26, "0010011"},     {27, "0100100"},
    {28, "0011000"},     {29, "00000010"},    {30, "00000011"},    {31, "00011010"},
    {32, "00011011"},    {33, "00010010"},    {34, "00010011"},    {35, "00010100"},
    {36, "00010101"},    {37, "00010110"},    {38, "00010111"},    {39, "00101000"},
    {40, "00101001"},    {41, "00101010"},    {42, "00101011"},    {43, "00101100"},
    {44, "00101101"},    {45, "00000100"},    {46, "00000101"},    {47, "00001010"},
    {48, "00001011"},    {49, "01010010"},    {50, "01010011"},    {51, "01010100"},
    {52, "01010101"},    {53, "00100100"},    {54, "00100101"},    {55, "01011000"},
    {56, "01011001"},    {57, "01011010"},    {58, "01011011"},    {59, "01001010"},
    {60, "01001011"},    {61, "00110010"},    {62, "00110011"},    {63, "00110100"},
    {64, "11011"},       {128, "10010"},      {192, "010111"},     {256, "0110111"},
    {320, "00110110"},   {384, "00110111"},   {448, "01100100"},   {512, "01100101"},
    {576, "01101000"},   {640, "01100111"},   {704, "011001100"},  {768, "011001101"},
    {832, "011010010"},  {896, "011010011"},  {960, "011010100"},  {1024, "011010101"},
    {1088, "011010110"}, {1152, "011010111"}, {1216, "011011000"}, {1280, "011011001"},
    {1344, "011011010"}, {1408, "011011011"}, {1472, "010011000"}, {1536, "010011001"},
    {1600, "010011010"}, {1664, "011000"},    {1728, "010011011"},
};

// Black has its own codes, so a run must be read in the right colour: 0011 is a black run of 5,
// while in white it only begins longer codes such as 00111 for 10.
constexpr RunCode kBlack[] = {
    {0, "0000110111"},
    {1, "010"},
    {2, "11"},
    {3, "10"},
    {4, "011"},
    {5, "0011"},
    {6, "0010"},
    {7, "00011"},
    {8, "000101"},
    {9, "000100"},
    {10, "0000100"},
    {11, "0000101"},
    {12, "0000111"},
    {13, "00000100"},
    {14, "00000111"},
    {15, "000011000"},
    {16, "0000010111"},
    {17, "0000011000"},
    {18, "0000001000"},
    {19, "00001100111"},
    {20, "00001101000"},
    {21, "00001101100"},
    {22, "00000110111"},
    {23, "00000101000"},
    {24, "00000010111"},
    {25, "00000011000"},
    {26, "000011001010"},
    {27, "000011001011"},
    {28, "000011001100"},
    {29, "000011001101"},
    {30, "000001101000"},
    {31, "000001101001"},
    {32, "000001101010"},
    {33, "000001101011"},
    {34, "000011010010"},
    {35, "000011010011"},
    {36, "000011010100"},
    {37, "000011010101"},
    {38, "000011010110"},
    {39, "000011010111"},
    {40, "000001101100"},
    {41, "000001101101"},
    {42, "000011011010"},
    {43, "000011011011"},
    {44, "000001010100"},
    {45, "000001010101"},
    {46, "000001010110"},
    {47, "000001010111"},
    {48, "000001100100"},
    {49, "000001100101"},
    {50, "000001010010"},
    {51, "000001010011"},
    {52, "000000100100"},
    {53, "000000110111"},
    {54, "000000111000"},
    {55, "000000100111"},
    {56, "000000101000"},
    {57, "000001011000"},
    {58, "000001011001"},
    {59, "000000101011"},
    {60, "000000101100"},
    {61, "000001011010"},
    {62, "000001100110"},
    {63, "000001100111"},
    {64, "0000001111"},
    {128, "000011001000"},
    {192, "000011001001"},
    {256, "000001011011"},
    {320, "000000110011"},
    {384, "000000110100"},
    {448, "000000110101"},
    {512, "0000001101100"},
    {576, "0000001101101"},
    {640, "0000001001010"},
    {704, "0000001001011"},
    {768, "0000001001100"},
    {832, "0000001001101"},
    {896, "0000001110010"},
    {960, "0000001110011"},
    {1024, "0000001110100"},
    {1088, "0000001110101"},
    {1152, "0000001110110"},
    {1216, "0000001110111"},
    {1280, "0000001010010"},
    {1344, "0000001010011"},
    {1408, "0000001010100"},
    {1472, "0000001010101"},
    {1536, "0000001011010"},
    {1600, "0000001011011"},
    {1664, "0000001100100"},
    {1728, "0000001100101"},
};

// Extended make-up codes, the same for both colours.
constexpr RunCode kExtended[] = {
    {1792, "00000001000"},  {1856, "00000001100"},  {1920, "00000001101"},  {1984, "000000010010"},
    {2048, "000000010011"}, {2112, "000000010100"}, {2176, "000000010101"}, {2240, "000000010110"},
    {2304, "000000010111"}, {2368, "000000011100"}, {2432, "000000011101"}, {2496, "000000011110"},
    {2560, "000000011111"},
};

// Length of the longest entries, such as black 512. readRun gives up after this many bits, so a
// longer table entry would never match.
constexpr int kLongestCode = 13;

// A code as its length and bits: the key of the lookup tables.
uint32_t key(int length, uint32_t bits) {
    // The length keeps apart codes of equal value: black 11 (run 2) gives 20003 hex and black 0011
    // (run 5) gives 40003 hex. Codes must fit in 16 bits to stay clear of it.
    return static_cast<uint32_t>(length) << 16 | bits;
}

std::unordered_map<uint32_t, int> table(const RunCode* codes, size_t n) {
    std::unordered_map<uint32_t, int> t;
    auto add = [&t](const RunCode& c) {
        uint32_t bits = 0;
        int length = 0;
        // White 0111 becomes bits 7 and length 4, stored with run 2.
        for (const char* p = c.bits; *p; ++p, ++length)
            bits = bits << 1 | static_cast<uint32_t>(*p - '0');
        t[key(length, bits)] = c.run;
    };
    for (size_t i = 0; i < n; ++i)
        add(codes[i]);
    for (const RunCode& c : kExtended)
        add(c);
    return t;
}

const std::unordered_map<uint32_t, int>& runTable(bool white) {
    // Both tables are built on the first call and kept, so the strings are parsed once.
    static const auto whiteTable = table(kWhite, sizeof kWhite / sizeof kWhite[0]);
    static const auto blackTable = table(kBlack, sizeof kBlack / sizeof kBlack[0]);
    return white ? whiteTable : blackTable;
}

struct MmrError {
    std::string what;
};

// Reads from the highest bit of each byte down. It refers to the caller's vector, which must
// outlive it. Running out of data throws, so the functions that read through it need no check of
// their own.
class BitReader {
  public:
    explicit BitReader(const std::vector<uint8_t>& data) : data_(data) {}
    uint32_t bit() {
        if (at_ >= data_.size() * 8)
            throw MmrError{"the data ends inside a row"};
        const uint32_t b = (data_[at_ / 8] >> (7 - at_ % 8)) & 1;
        ++at_;
        return b;
    }

  private:
    const std::vector<uint8_t>& data_;
    size_t at_ = 0;
};

enum class Mode { Pass, Horizontal, Vertical };

struct ModeCode {
    Mode mode;
    int delta = 0;  // a1 - b1 of a vertical code
};

// Each failed test has used up a 0 bit, so the order of the tests spells out the codes. A shifted
// vertical code takes one more bit for the side: 1 is right, 0 is left.
ModeCode readMode(BitReader& in) {
    // 1 V0; 011 VR1, 010 VL1; 001 H; 0001 P; 000011 VR2, 000010 VL2; 0000011 VR3, 0000010 VL3.
    if (in.bit())
        return {Mode::Vertical, 0};
    if (in.bit())
        return {Mode::Vertical, in.bit() ? 1 : -1};
    if (in.bit())
        return {Mode::Horizontal};
    if (in.bit())
        return {Mode::Pass};
    if (in.bit())
        return {Mode::Vertical, in.bit() ? 2 : -2};
    if (in.bit())
        return {Mode::Vertical, in.bit() ? 3 : -3};
    throw MmrError{"a bit pattern that is no mode code"};
}

// Make-up codes until a terminating code.
int64_t readRun(BitReader& in, bool white) {
    // White 70 is read as 11011 (64) and 1110 (6). A run of exactly 64 still needs the code for 0
    // after it, since only a value below 64 ends the loop.
    const auto& t = runTable(white);
    int64_t total = 0;
    for (;;) {
        uint32_t bits = 0;
        int run = -1;
        // No code begins another one in the same table, so the first match is the right one.
        for (int length = 1; length <= kLongestCode && run < 0; ++length) {
            bits = bits << 1 | in.bit();
            const auto found = t.find(key(length, bits));
            if (found != t.end())
                run = found->second;
        }
        if (run < 0)
            throw MmrError{std::string("no ") + (white ? "white" : "black") + " run code"};
        total += run;
        if (run < 64)
            return total;
    }
}

// One coding line against the reference line's changes (ascending, closed by sentinels at the
// coding width). Changes alternate white-to-black and black-to-white from the row's start.
std::vector<int64_t> decodeRow(BitReader& in, const std::vector<int64_t>& reference,
                               int64_t codingWidth) {
    // For 32 columns and an all-white reference, a horizontal code with white 4 and black 3 gives
    // changes 4 and 7; V0 then meets b1 = 32 and adds 32, which ends the row.
    std::vector<int64_t> changes;
    // Starts left of the row, so that a reference change at column 0 still lies right of a0; start
    // below turns this into 0.
    int64_t a0 = -1;
    bool white = true;
    // b1: the first change of the reference right of a0 whose colour is opposite to a0's; the
    // even entries of the list change to black, the odd ones back to white.
    auto findB1 = [&](size_t& index) {
        // Steps of 2 keep to changes of the wanted direction. The search begins at the front each
        // time, because after a left shift the next b1 can lie before the last one.
        index = white ? 0 : 1;
        while (index < reference.size() && reference[index] <= a0 && reference[index] < codingWidth)
            index += 2;
        return index < reference.size() ? reference[index] : codingWidth;
    };
    while (a0 < codingWidth) {
        size_t i = 0;
        const int64_t b1 = findB1(i);
        const int64_t b2 = i + 1 < reference.size() ? reference[i + 1] : codingWidth;
        const ModeCode m = readMode(in);
        const int64_t start = a0 < 0 ? 0 : a0;
        if (m.mode == Mode::Pass) {
            // The reference run from b1 to b2 has no counterpart in this row: no change is
            // recorded and the colour stays.
            a0 = b2;
            continue;
        }
        if (m.mode == Mode::Horizontal) {
            // The run in the current colour comes first in the data. The pair leaves the colour as
            // it was, so white is not flipped.
            const int64_t a1 = start + readRun(in, white);
            const int64_t a2 = a1 + readRun(in, !white);
            if (a1 > codingWidth || a2 > codingWidth)
                throw MmrError{"a horizontal run past the row"};
            changes.push_back(a1);
            changes.push_back(a2);
            a0 = a2;
            continue;
        }
        const int64_t a1 = b1 + m.delta;
        // A left shift can reach before a0, which would break the ascending order that findB1 and
        // the painting rely on. Equality is allowed and makes an empty run.
        if (a1 < start || a1 > codingWidth)
            throw MmrError{"a vertical change outside the row"};
        changes.push_back(a1);
        a0 = a1;
        white = !white;
    }
    return changes;
}

}  // namespace

// Replaces the contents of rows. On failure the rows decoded before the bad one stay painted, and
// the message is stored only if error is not null.
bool decodeMmr(const std::vector<uint8_t>& data, int64_t width, int64_t height,
               std::vector<uint8_t>& rows, std::string* error) {
    // Rows are coded in 32-column units but stored in whole bytes: width 100 is coded as 128
    // columns and kept as 13 bytes.
    const int64_t codingWidth = (width + 31) / 32 * 32;
    const size_t rowBytes = static_cast<size_t>((width + 7) / 8);
    rows.assign(rowBytes * static_cast<size_t>(height), 0);
    BitReader in(data);
    // The first row is coded against an imaginary white row, which has no change before the coding
    // width.
    std::vector<int64_t> reference(4, codingWidth);
    try {
        for (int64_t y = 0; y < height; ++y) {
            std::vector<int64_t> changes = decodeRow(in, reference, codingWidth);
            // White runs are the marked pixels: from the row start to the first change, and
            // from every second change to the next.
            uint8_t* row = &rows[static_cast<size_t>(y) * rowBytes];
            int64_t from = 0;
            bool white = true;
            for (size_t k = 0; k <= changes.size(); ++k) {
                // The last stretch runs to the coding width. With 32 columns, changes 4, 7 and 32
                // paint columns 0 to 3 and 7 to 31, so the first byte is F1 hex.
                const int64_t to = k < changes.size() ? changes[k] : codingWidth;
                if (white)  // the bits of the last byte past the width are coded too
                    for (int64_t x = from; x < std::min<int64_t>(to, rowBytes * 8); ++x)
                        row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                from = to;
                white = !white;
            }
            // decodeRow looks one entry beyond b1, so the list is closed with sentinels before it
            // serves the next row.
            reference = changes;
            reference.insert(reference.end(), 4, codingWidth);
        }
    } catch (const MmrError& e) {
        if (error)
            *error = e.what;
        return false;
    }
    return true;
}

}  // namespace QivsStream
