// Bitmaps the window tests draw with: 32-bit, their pixels given by a function.
#pragma once

#include <cstdint>
#include <functional>

#include <windows.h>

namespace platform::window::testing {

// A width x height bitmap whose pixel (x, y) is colour(x, y).
inline HBITMAP makeBitmap(int width, int height, const std::function<COLORREF(int, int)>& colour) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* px = static_cast<uint32_t*>(bits);
    for (int y = 0; px && y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = colour(x, y);
            px[y * width + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        }
    return b;
}

}  // namespace platform::window::testing
