// Page pictures as 1-bit grayscale PNG files (libpng): a marked pixel is black.
#pragma once

#include <string>

#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsPageRenderer.h"

namespace QivsStream {

// False, with the reason, when the file cannot be written.
bool writePagePng(const PagePicture& page, const std::string& path, std::string* error);
// Reads a 1-bit grayscale PNG back; false, with the reason, for any other file.
bool readPagePng(const std::string& path, PagePicture& page, std::string* error);

}  // namespace QivsStream
