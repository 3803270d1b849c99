// A back buffer a picture is drawn into before it reaches the window: a memory device context
// with a bitmap selected into it.
#pragma once

#include <cstdint>
#include <vector>

#include <windows.h>

class OffscreenBitmap {
  public:
    // Takes over the device context and the bitmap selected into it; either may be null.
    OffscreenBitmap(HDC dc, HBITMAP bitmap, int32_t width, int32_t height, uint16_t bitsPerPixel)
        : dc_(dc), bitmap_(bitmap), width_(width), height_(height), bitsPerPixel_(bitsPerPixel) {}
    virtual ~OffscreenBitmap();
    OffscreenBitmap(const OffscreenBitmap&) = delete;
    OffscreenBitmap& operator=(const OffscreenBitmap&) = delete;

    // Fills the whole buffer with the background colour 0xFEFEFE.
    void clear();
    // Replaces the output by the buffer's pixels as BMP rows (bottom-up, each padded to 4
    // bytes, as Bitmap::encodeBmp takes them); leaves it as it is when they cannot be read.
    void copyPixels(std::vector<uint8_t>& output) const;

    HDC getDC() const { return dc_; }
    HBITMAP getBitmap() const { return bitmap_; }
    int32_t getWidth() const { return width_; }
    int32_t getHeight() const { return height_; }
    uint16_t getBitsPerPixel() const { return bitsPerPixel_; }

  private:
    HDC dc_;
    HBITMAP bitmap_;
    int32_t width_;
    int32_t height_;
    uint16_t bitsPerPixel_;
};
