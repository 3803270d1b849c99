/*
 * Converts between bytes and Base64 text in groups of three bytes and four characters. Both
 * directions first pad their input with zeros to whole groups, so the loops can read a full group
 * at the tail, and then correct the end: encode writes "=" and decode drops surplus bytes. The
 * text variants wrap the byte ones.
 */
#include "common/script/Base64Codec.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kInvalid = 0xFF;

// Built on the first call and then shared; a local static is initialised once even when threads
// race.
const std::array<uint8_t, 256>& decodingTable() {
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> values;
        values.fill(kInvalid);
        for (uint8_t i = 0; i < 64; ++i)
            values[static_cast<unsigned char>(kAlphabet[i])] = i;
        return values;
    }();
    return table;
}

}  // namespace

std::string Base64Codec::encode(const Bytes& bytes) {
    size_t n = bytes.size();
    Bytes buffer(bytes);
    // 4 bytes grow to 6, so b1 and b2 exist in the last group; n still decides where "=" goes.
    buffer.resize((n + 2) / 3 * 3, 0);
    std::string text;
    text.reserve(4 * ((n + 2) / 3));
    for (size_t i = 0; i < n; i += 3) {
        unsigned b0 = buffer[i], b1 = buffer[i + 1], b2 = buffer[i + 2];
        text += kAlphabet[b0 >> 2];
        text += kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        text += i + 1 < n ? kAlphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
        text += i + 2 < n ? kAlphabet[b2 & 63] : '=';
    }
    return text;
}

std::string Base64Codec::encodeText(const std::string& bytes) {
    return encode(Bytes(bytes.begin(), bytes.end()));
}

bool Base64Codec::decode(const std::string& text, Bytes& bytes) {
    // Without a "=", find gives npos and the minimum is the whole text.
    size_t length = std::min(text.find('='), text.size());
    Bytes values((length + 3) / 4 * 4, 0);
    const auto& table = decodingTable();
    for (size_t i = 0; i < length; ++i) {
        uint8_t value = table[static_cast<unsigned char>(text[i])];
        if (value == kInvalid)
            return false;
        values[i] = value;
    }
    // Cleared only after every character passed, so a refused text leaves the caller's bytes
    // alone.
    bytes.clear();
    for (size_t i = 0; i < values.size(); i += 4) {
        bytes.push_back(static_cast<unsigned char>((values[i] << 2) | (values[i + 1] >> 4)));
        bytes.push_back(static_cast<unsigned char>((values[i + 1] << 4) | (values[i + 2] >> 2)));
        bytes.push_back(static_cast<unsigned char>((values[i + 2] << 6) | values[i + 3]));
    }
    // 6 characters are padded to 8 values and give 6 bytes, of which the last 2 come from padding;
    // 4 remain.
    if (length % 4 == 2)
        bytes.resize(bytes.size() - 2);
    else if (length % 4 == 3)
        bytes.resize(bytes.size() - 1);
    return true;
}

std::string Base64Codec::decodeText(const std::string& text) {
    Bytes bytes;
    if (!decode(text, bytes))
        return std::string();
    return std::string(bytes.begin(), bytes.end());
}
