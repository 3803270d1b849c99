/*
 * Converts in two directions: BMP file bytes to GDI bitmaps, and rows of pixels to BMP file bytes.
 * For the first, readBmp checks each size and offset against the byte count, and createFromBmp
 * passes only an accepted image on to GDI, either directly or through a stretched copy. The
 * accepted image still points into the caller's bytes, so these must stay alive until the bitmap
 * is made. Encoding is independent of this and builds the whole file before touching the output.
 */
#include "driver/ui/mono/gui/dll/Bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t fileHeaderSize = 14;
constexpr size_t infoHeaderSize = sizeof(BITMAPINFOHEADER);

// Puts the value together byte by byte, lowest first, so the position needs no alignment: 36 00 00
// 00 in hex gives 54.
uint32_t readU32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

void putU32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void putU16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// Colour entries or bit-field masks after the header, in bytes.
uint64_t colourTableSize(const BITMAPINFOHEADER& header, uint32_t headerSize) {
    if (header.biBitCount <= 8) {
        const uint64_t most = uint64_t(1) << header.biBitCount;
        // The count in the file is capped at what the depth can address: 8 bits with a count of 0
        // or 1000 gives 256 entries, 1024 bytes.
        const uint64_t used =
            header.biClrUsed != 0 ? std::min<uint64_t>(header.biClrUsed, most) : most;
        return used * sizeof(RGBQUAD);
    }
    // Only the 40-byte header is followed by three separate masks; longer headers hold them inside
    // their own size.
    if (header.biCompression == BI_BITFIELDS && headerSize == infoHeaderSize)
        return 3 * sizeof(DWORD);
    return 0;
}

// The bytes of pixels the header describes; uncompressed rows are padded to 32 bits.
uint64_t pixelDataSize(const BITMAPINFOHEADER& header) {
    // A compressed image has no computable size, so the header's own figure counts; a 0 there
    // makes readBmp refuse the image.
    if (header.biCompression != BI_RGB && header.biCompression != BI_BITFIELDS)
        return header.biSizeImage;
    // A 24-bit row 5 pixels wide has 120 bits, which round up to 4 words, 16 bytes. With the width
    // and depth readBmp admits, the product with the height stays below 2^64.
    const uint64_t stride = (uint64_t(header.biWidth) * header.biBitCount + 31) / 32 * 4;
    return stride * uint64_t(std::abs(int64_t(header.biHeight)));
}

bool drawableDepth(uint16_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

namespace Bitmap {

bool readBmp(const std::vector<uint8_t>& bytes, BmpImage& image) {
    const size_t size = bytes.size();
    if (size < fileHeaderSize + infoHeaderSize || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    const uint64_t headerSize = readU32(&bytes[fileHeaderSize]);
    if (headerSize < infoHeaderSize || headerSize > size - fileHeaderSize)
        return false;
    // Copied because byte 14 is not aligned for the structure. A later refusal leaves this header
    // filled in, so the image is usable only after true.
    std::memcpy(&image.header, &bytes[fileHeaderSize], infoHeaderSize);
    if (image.header.biWidth <= 0 || image.header.biHeight == 0 ||
        !drawableDepth(image.header.biBitCount))
        return false;
    const uint64_t infoSize = headerSize + colourTableSize(image.header, uint32_t(headerSize));
    const uint64_t pixelOffset = readU32(&bytes[10]);
    const uint64_t pixelSize = pixelDataSize(image.header);
    // The offset is compared with the size before it is subtracted, which keeps the unsigned
    // difference from wrapping. Refusing an empty image also guarantees that the offset names an
    // existing byte.
    if (infoSize > size - fileHeaderSize || pixelOffset > size || pixelSize == 0 ||
        pixelSize > size - pixelOffset)
        return false;
    // Rounded up to whole words and never smaller than BITMAPINFO: a plain 24-bit image has 40
    // bytes of information but gets 44, 11 words, the last one zero.
    image.info.assign((std::max<uint64_t>(infoSize, sizeof(BITMAPINFO)) + 3) / 4, 0);
    std::memcpy(image.info.data(), &bytes[fileHeaderSize], size_t(infoSize));
    image.pixels = &bytes[size_t(pixelOffset)];
    return true;
}

}  // namespace Bitmap

namespace {

using Bitmap::BmpImage;

// A bitmap compatible with the device context holding the DIB's pixels.
HBITMAP deviceBitmap(HDC dc, const BITMAPINFO* info, const void* pixels) {
    return CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, pixels, info, DIB_RGB_COLORS);
}

// Only the header is copied for the stretched picture, which serves images without a colour
// table or masks.
bool stretchable(const BmpImage& image) {
    const BITMAPINFOHEADER& h = image.header;
    // The first word of the information is the header's own length, so a longer header is turned
    // down here.
    return image.info[0] == infoHeaderSize && h.biCompression == BI_RGB &&
           (h.biBitCount == 24 || h.biBitCount == 32);
}

HBITMAP stretched(const BmpImage& image, HDC dc, int32_t width, int32_t height) {
    BITMAPINFO target{};
    target.bmiHeader = image.header;
    target.bmiHeader.biWidth = width;
    target.bmiHeader.biHeight = height;
    target.bmiHeader.biSizeImage = 0;
    HDC memory = CreateCompatibleDC(dc);
    if (memory == nullptr)
        return nullptr;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(memory, &target, DIB_RGB_COLORS, &bits, nullptr, 0);
    HBITMAP result = nullptr;
    if (section != nullptr) {
        HGDIOBJ previous = SelectObject(memory, section);
        const int lines =
            StretchDIBits(memory, 0, 0, width, height, 0, 0, image.header.biWidth, image.height(),
                          image.pixels, image.bitmapInfo(), DIB_RGB_COLORS, SRCCOPY);
        // The device bitmap is made while the section still exists, since the bits belong to the
        // section.
        if (lines != 0 && lines != static_cast<int>(GDI_ERROR))
            result = deviceBitmap(dc, &target, bits);
        // The section must be out of the device context before it can be deleted.
        SelectObject(memory, previous);
        DeleteObject(section);
    }
    DeleteDC(memory);
    return result;
}

}  // namespace

namespace Bitmap {

HBITMAP createFromBmp(const std::vector<uint8_t>& bytes, HDC dc, int32_t width, int32_t height) {
    BmpImage image;
    if (!Bitmap::readBmp(bytes, image))
        return nullptr;
    const bool resized =
        width > 0 && height > 0 && (width != image.header.biWidth || height != image.height());
    if (resized && stretchable(image))
        return stretched(image, dc, width, height);
    return deviceBitmap(dc, image.bitmapInfo(), image.pixels);
}

uint32_t rowSize(int32_t width, uint16_t bitsPerPixel) {
    if (width <= 0)
        return 0;
    // Whole bytes per pixel only: 5 pixels of 24 bits take 15 bytes, padded to 16, while 4 bits
    // divide to 0.
    const uint32_t bytes = uint32_t(width) * (bitsPerPixel / 8);
    return (bytes + 3) / 4 * 4;
}

bool encodeBmp(const std::vector<uint8_t>& rows, int32_t width, int32_t height,
               uint16_t bitsPerPixel, std::vector<uint8_t>& output) {
    const uint64_t imageSize =
        uint64_t(rowSize(width, bitsPerPixel)) * uint64_t(std::max(height, 0));
    // The upper limit keeps the total, with 54 bytes of headers, within the 32-bit file size
    // field. Surplus rows are ignored.
    if (rows.empty() || rows.size() < imageSize || imageSize > 0xFFFFFFFFu - 54)
        return false;
    // Zero filling supplies the fields not written below, among them compression, where 0 means
    // BI_RGB.
    std::vector<uint8_t> file(54 + size_t(imageSize), 0);
    file[0] = 'B';
    file[1] = 'M';
    putU32(&file[2], uint32_t(54 + imageSize));
    putU32(&file[10], 54);
    putU32(&file[14], 40);
    putU32(&file[18], uint32_t(width));
    putU32(&file[22], uint32_t(height));
    putU16(&file[26], 1);
    putU16(&file[28], bitsPerPixel);
    std::copy(rows.begin(), rows.begin() + ptrdiff_t(imageSize), file.begin() + 54);
    // Swapped in last, so a failed allocation leaves the output untouched.
    output.swap(file);
    return true;
}

}  // namespace Bitmap
