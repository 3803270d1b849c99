// The pixel rows of an image as the recorder reads them: top row first whatever the bitmap's
// orientation, copied into record rows or turned into 8-bit gray on the way.
#pragma once

#include <cstddef>
#include <cstdint>

class ImageRows {
  public:
    // top is the first byte of the image's top row; step the bytes from a row to the one below
    // it (negative for a bottom-up bitmap).
    ImageRows(const uint8_t* top, ptrdiff_t step, uint32_t width, uint32_t rows, uint32_t bits)
        : top_(top), step_(step), width_(width), rows_(rows), bits_(bits) {}

    uint32_t width() const { return width_; }
    uint32_t rows() const { return rows_; }
    uint32_t bits() const { return bits_; }
    // Bytes of a row's pixels, without padding.
    uint64_t pixelBytes() const { return (uint64_t{width_} * bits_ + 7) / 8; }

    const uint8_t* row(uint32_t y) const { return top_ + static_cast<ptrdiff_t>(y) * step_; }
    // Row y into out: its pixels, then zero padding up to outBytes.
    void copyRow(uint32_t y, uint8_t* out, size_t outBytes) const;
    // A 24-bit row (blue, green, red) as one gray byte a pixel, then zero padding up to
    // outBytes.
    static void grayRow(const uint8_t* bgr, uint32_t width, uint8_t* out, size_t outBytes);

    // The kernels grayRow may use: the widest one the processor has is taken. Tests run each.
    enum class GrayKernel { Baseline, Wide };
    static bool hasGrayKernel(GrayKernel kernel);
    static void grayRow(GrayKernel kernel, const uint8_t* bgr, uint32_t width, uint8_t* out,
                        size_t outBytes);

    static uint8_t gray(uint8_t blue, uint8_t green, uint8_t red) {
        return static_cast<uint8_t>((306u * red + 601u * green + 117u * blue) >> 10);
    }

  private:
    const uint8_t* top_;
    ptrdiff_t step_;
    uint32_t width_;
    uint32_t rows_;
    uint32_t bits_;
};
