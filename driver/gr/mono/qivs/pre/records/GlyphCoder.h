// The run-length coding of glyph bitmaps (coding 2 of PutCharBitmap): zero bytes are skipped,
// runs of three or more equal bytes are sent as one byte, the rest as literals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class GlyphCoder {
  public:
    // Room the coded form of n bytes may take: n rounded up to 4.
    static size_t capacity(size_t n) { return (n + 3) / 4 * 4; }

    // Codes the n bytes of rows into out (capacity(n) bytes). Answers the coded length, or 0
    // when the coded form would not fit (the raw rows are sent then) or codes nothing (a
    // bitmap of zero bytes).
    static size_t code(const uint8_t* rows, size_t n, uint8_t* out);
};

// The codings of the glyph bitmaps a job registers again on every page. A glyph's rows coded
// once are found by where they lie and compared byte for byte, so other rows at that place
// (or rows that changed) are coded anew: the answer is always GlyphCoder::code's.
class GlyphCodings {
  public:
    // As GlyphCoder::code.
    size_t code(const uint8_t* rows, size_t n, uint8_t* out);

  private:
    // Past this many bytes of rows and codings kept, the codings start over.
    static constexpr size_t kKeptBytes = size_t(4) << 20;

    struct Coding {
        std::vector<uint8_t> rows;
        std::vector<uint8_t> coded;  // empty when the coding did not pay
        size_t length = 0;           // what code answered
    };
    std::unordered_map<const uint8_t*, Coding> codings_;
    size_t keptBytes_ = 0;
};
