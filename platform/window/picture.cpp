// Window pictures: a window with its visible children, cut from its top-level window's
// surface after the pending paints (a bounded number of passes), written as 8-bit RGB PNG.
// Nothing in the bytes depends on time, so an unchanged window gives the same file.
#include <csetjmp>
#include <cstdio>

#include <png.h>

#include "platform/gdi/Dc.h"
#include "platform/testing/WindowScript.h"
#include "platform/window/Window.h"

using namespace platform::window;

namespace {

// A window that invalidates itself on every paint cannot keep a capture going.
constexpr int kPaintRounds = 8;

struct PngOut {
    std::vector<uint8_t>* bytes;
    std::jmp_buf failed;
};

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<PngOut*>(png_get_io_ptr(png));
    out->bytes->insert(out->bytes->end(), data, data + length);
}

void pngFlush(png_structp) {}

[[noreturn]] void pngError(png_structp png, png_const_charp) {
    auto* out = static_cast<PngOut*>(png_get_error_ptr(png));
    std::longjmp(out->failed, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// rows: width * 3 bytes each, top row first. Kept free of objects with destructors, as libpng
// reports failures by a long jump.
bool encodePng(const uint8_t* rows, LONG width, LONG height, PngOut& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, pngError, pngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(out.failed)) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (LONG y = 0; y < height; ++y)
        png_write_row(png, rows + size_t(y) * size_t(width) * 3);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

namespace platform::testing {

bool windowPixels(HWND window, LONG& width, LONG& height, std::vector<uint32_t>& pixels) {
    HWND root = rootOf(window);
    WindowPtr top = findWindow(root);
    if (!top || !IsWindow(window))
        return false;
    paintPending(root, kPaintRounds);
    HDC probe = GetDC(root);  // makes the surface when nothing painted yet
    ReleaseDC(root, probe);
    auto bitmap = std::dynamic_pointer_cast<gdi::BitmapObject>(gdi::lookupObject(top->surface));
    if (!bitmap || bitmap->bitCount != 32)
        return false;
    RECT r = windowInRoot(window);
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, bitmap->width);
    r.bottom = std::min<LONG>(r.bottom, bitmap->height);
    width = std::max<LONG>(0, r.right - r.left);
    height = std::max<LONG>(0, r.bottom - r.top);
    pixels.assign(size_t(width) * size_t(height), 0);
    const LONG stride = bitmap->stride();
    for (LONG y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(bitmap->bits.data() + size_t(r.top + y) * stride);
        for (LONG x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] = row[r.left + x] & 0xFFFFFF;
    }
    return true;
}

bool captureWindow(HWND window, std::vector<uint8_t>& png) {
    LONG width = 0, height = 0;
    std::vector<uint32_t> pixels;
    png.clear();
    if (!windowPixels(window, width, height, pixels) || width == 0 || height == 0)
        return false;
    std::vector<uint8_t> rows(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        rows[3 * i] = uint8_t(pixels[i] >> 16);
        rows[3 * i + 1] = uint8_t(pixels[i] >> 8);
        rows[3 * i + 2] = uint8_t(pixels[i]);
    }
    PngOut out{&png, {}};
    return encodePng(rows.data(), width, height, out);
}

bool writeWindowPicture(HWND window, const std::string& hostPath) {
    std::vector<uint8_t> png;
    if (!captureWindow(window, png))
        return false;
    FILE* f = std::fopen(hostPath.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace platform::testing
