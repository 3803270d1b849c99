/*
 * Owns a memory device context and its bitmap, wipes them to one colour and reads the pixels back
 * as raw rows. Reading goes through a temporary DIB section, because its memory can be addressed
 * directly and its layout is chosen here.
 */
#include "driver/ui/mono/gui/dll/OffscreenBitmap.h"

#include <algorithm>

#include "driver/ui/mono/gui/dll/Bitmap.h"

namespace {

constexpr COLORREF background = RGB(254, 254, 254);

}  // namespace

OffscreenBitmap::~OffscreenBitmap() {
    // The context goes first: a bitmap still selected into one cannot be deleted.
    if (dc_ != nullptr)
        DeleteDC(dc_);
    if (bitmap_ != nullptr)
        DeleteObject(bitmap_);
}

void OffscreenBitmap::clear() {
    // Rectangle draws its outline with the pen and its inside with the brush, so both need the
    // background colour.
    HPEN pen = CreatePen(PS_SOLID, 1, background);
    HBRUSH brush = CreateSolidBrush(background);
    HGDIOBJ previousPen = SelectObject(dc_, pen);
    HGDIOBJ previousBrush = SelectObject(dc_, brush);
    Rectangle(dc_, 0, 0, width_, height_);
    // The earlier objects go back first, since a pen or brush still selected into a context must
    // not be deleted.
    SelectObject(dc_, previousPen);
    SelectObject(dc_, previousBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

void OffscreenBitmap::copyPixels(std::vector<uint8_t>& output) const {
    if (width_ <= 0 || height_ <= 0)
        return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width_;
    // A positive height makes the section bottom-up, the row order the output promises.
    info.bmiHeader.biHeight = height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = bitsPerPixel_;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section == nullptr)
        return;
    HDC memory = CreateCompatibleDC(nullptr);
    if (memory != nullptr) {
        HGDIOBJ previous = SelectObject(memory, section);
        if (BitBlt(memory, 0, 0, width_, height_, dc_, 0, 0, SRCCOPY) && bits != nullptr) {
            // The section's rows are padded to 32 bits: as long as BMP rows from 8 bits up.
            const size_t size = size_t(Bitmap::rowSize(width_, bitsPerPixel_)) * size_t(height_);
            const auto* from = static_cast<const uint8_t*>(bits);
            // Copied while the section exists, because deleting it frees the memory behind bits.
            output.assign(from, from + size);
        }
        SelectObject(memory, previous);
        DeleteDC(memory);
    }
    DeleteObject(section);
}
