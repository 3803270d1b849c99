/*
 * Turns loosely typed JSON from a device description into the fixed forms that the device
 * libraries hand out: bitmaps, number lists, a memory size and encoded text. Missing or wrongly
 * shaped containers give empty or zero results, and text that cannot be converted stays in UTF-8.
 */
#include "platform/maker/device/DeviceDescription.h"

#include <iconv.h>

namespace maker {

namespace {

// Null for a character set not listed here, which makes deviceBytes return its input unchanged.
const char* iconvNameOf(uint32_t iana) {
    switch (iana) {
        case 3:
            return "ASCII";
        case 106:
            return "UTF-8";
        case 2024:
            return "CP932";
        case 2025:
            return "EUC-CN";
        case 2026:
            return "BIG5";
        case 38:
            return "EUC-KR";
        case 2250:
            return "CP1250";
        case 2251:
            return "CP1251";
        case 2252:
            return "CP1252";
        case 2253:
            return "CP1253";
        case 2254:
            return "CP1254";
        case 2257:
            return "CP1257";
        default:
            return nullptr;
    }
}

}  // namespace

Bitmap bitmapOf(const Json::Value& pairs) {
    Bitmap bitmap{};
    if (!pairs.isArray())
        return bitmap;
    for (const Json::Value& pair : pairs) {
        // Each pair is an index and a byte: [[0, 16]] sets byte 0 to 16 and leaves the rest zero.
        // For a repeated index the last pair wins.
        if (pair.isArray() && pair.size() == 2 && pair[0].isUInt() && pair[0].asUInt() < 256)
            bitmap[pair[0].asUInt()] = static_cast<uint8_t>(pair[1].asUInt());
    }
    return bitmap;
}

std::vector<uint32_t> numbersOf(const Json::Value& list) {
    std::vector<uint32_t> numbers;
    if (!list.isArray())
        return numbers;
    for (const Json::Value& v : list) {
        // Other entries are skipped, so positions may shift. A negative number wraps: -1 becomes
        // 4294967295.
        if (v.isIntegral())
            numbers.push_back(static_cast<uint32_t>(v.asInt64()));
    }
    return numbers;
}

uint64_t memoryBytesOf(const Json::Value& device) {
    const Json::Value& bytes = device["memoryBytes"];
    return bytes.isUInt64() ? bytes.asUInt64() : 0;
}

std::string deviceBytes(const std::string& utf8, uint32_t ianaCharset) {
    const char* name = iconvNameOf(ianaCharset);
    if (!name)
        return utf8;
    iconv_t cd = iconv_open(name, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return utf8;
    std::string in = utf8;
    std::string out(in.size() * 4 + 4, '\0');
    char* src = in.data();
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t done = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1))
        return utf8;
    // Cuts the buffer to the bytes iconv wrote, which it tracks by lowering dstLeft.
    out.resize(out.size() - dstLeft);
    return out;
}

}  // namespace maker
