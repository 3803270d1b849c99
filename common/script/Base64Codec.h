// Base64 with the standard alphabet ("A".."Z", "a".."z", "0".."9", "+", "/"), "=" padding and
// no line breaks. Decoding stops at the first "=" and refuses any other byte outside the
// alphabet.
#pragma once

#include <string>
#include <vector>

class Base64Codec {
  public:
    using Bytes = std::vector<unsigned char>;

    Base64Codec() = delete;

    static std::string encode(const Bytes& bytes);
    // All bytes of the string, zero bytes included.
    static std::string encodeText(const std::string& bytes);
    // False, bytes untouched, for a byte outside the alphabet before the first "=". A single
    // character in the last group still gives three bytes (its six bits, then zeros).
    static bool decode(const std::string& text, Bytes& bytes);
    // The empty string when decode fails.
    static std::string decodeText(const std::string& text);
};
