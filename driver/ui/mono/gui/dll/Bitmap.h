// BMP file images: device-dependent bitmaps from their bytes (the images of components, read
// from the driver archive's "gui/img") and their bytes from rows of pixels.
#pragma once

#include <cstdint>
#include <vector>

#include <windows.h>

namespace Bitmap {

// A BMP file image whose header, colour table and pixels all lie inside its bytes. The bitmap
// information is copied to aligned memory: in the file it begins at byte 14. The pixels point
// into the bytes read, which must outlive the image.
struct BmpImage {
    std::vector<uint32_t> info;
    BITMAPINFOHEADER header{};
    const uint8_t* pixels = nullptr;

    const BITMAPINFO* bitmapInfo() const {
        return reinterpret_cast<const BITMAPINFO*>(info.data());
    }
    int32_t height() const { return header.biHeight < 0 ? -header.biHeight : header.biHeight; }
};

// Damaged bytes answer false: a file shorter than its headers, an information header shorter
// than 40 bytes, no width or height, a bit depth the engine does not draw, a colour table,
// pixel offset or image reaching past the end.
bool readBmp(const std::vector<uint8_t>& bytes, BmpImage& image);

// A bitmap compatible with the device context, stretched to width x height when both are above
// 0 and differ from the image's own size (24 and 32 bits without compression only: any other
// image keeps its size). Null for bytes that are no complete BMP image, and when stretching
// fails.
HBITMAP createFromBmp(const std::vector<uint8_t>& bytes, HDC dc, int32_t width, int32_t height);

// Replaces the output by a BMP file image of the rows: bottom-up, each row of
// width * (bitsPerPixel / 8) bytes padded to a multiple of 4. Leaves it as it is, and answers
// false, when there are fewer bytes than that image holds.
bool encodeBmp(const std::vector<uint8_t>& rows, int32_t width, int32_t height,
               uint16_t bitsPerPixel, std::vector<uint8_t>& output);

// The padded row size encodeBmp and the offscreen buffer use; 0 below 8 bits per pixel.
uint32_t rowSize(int32_t width, uint16_t bitsPerPixel);

}  // namespace Bitmap
