/*
 * Writes a page picture to a 1-bit grayscale PNG and reads one back through libpng. Both functions
 * open the file, create the libpng structures and then set a jump point, since a libpng failure
 * ends in pngError, which jumps back there. The message string and the file handle exist before
 * the jump point, so they survive the jump and are released by the ordinary return. Pixels pass
 * through png_set_invert_mono both ways, because PNG gray stores white as 1 while a set page bit
 * is black.
 */
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsPagePng.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace QivsStream {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports errors by longjmp; the handlers keep its message for the caller.
void pngError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    // libpng requires that an error handler does not return. The message is stored first because
    // the jump leaves this function for good.
    png_longjmp(png, 1);
}
// Warnings are dropped; without a handler here libpng would print them to stderr.
void pngWarning(png_structp, png_const_charp) {}

}  // namespace

bool writePagePng(const PagePicture& page, const std::string& path, std::string* error) {
    std::string message;
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        if (error)
            *error = "cannot write " + path;
        return false;
    }
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // One test covers both failures, as info stays null when png could not be created.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        if (error)
            *error = "no memory for the PNG writer";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (error)
            *error = message;
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(page.width),
                 static_cast<png_uint_32>(page.height), 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_invert_mono(png);  // a set bit is a marked, black pixel
    for (int64_t y = 0; y < page.height; ++y)
        png_write_row(png, &page.bits[static_cast<size_t>(y) * page.rowBytes()]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool readPagePng(const std::string& path, PagePicture& page, std::string* error) {
    std::string message;
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        if (error)
            *error = "cannot read " + path;
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        if (error)
            *error = "no memory for the PNG reader";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (error)
            *error = message;
        return false;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    // Checked before a row is read: the page's rows have room for one bit per pixel, so a deeper
    // or multi-channel row would overrun them.
    if (png_get_bit_depth(png, info) != 1 || png_get_color_type(png, info) != PNG_COLOR_TYPE_GRAY ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (error)
            *error = path + " is no 1-bit grayscale picture";
        return false;
    }
    page = PagePicture(png_get_image_width(png, info), png_get_image_height(png, info));
    png_set_invert_mono(png);
    for (int64_t y = 0; y < page.height; ++y)
        png_read_row(png, &page.bits[static_cast<size_t>(y) * page.rowBytes()], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace QivsStream
