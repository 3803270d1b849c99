/*
 * Unpacks an uncompressed BMP held in memory into a 40-byte header with its colour table and a
 * separate block of pixel rows, then stretches them onto a page. read writes the image members
 * only after its last check, so a refused file changes error_ alone. drawScaled divides by the
 * size read has stored, so it needs a read that returned true.
 */
#include "tools/qivsprint/DibImage.h"

#include <algorithm>
#include <cstring>

namespace qivsprint {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;

// Little-endian; the caller makes sure that at + 3 lies in the file. The top byte is made unsigned
// first, as 0x80 or more shifted by 24 does not fit an int.
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

uint16_t u16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

bool DibImage::fail(const std::string& why) {
    error_ = why;
    return false;
}

bool DibImage::read(const std::vector<uint8_t>& file) {
    if (file.size() < kFileHeaderSize + kInfoHeaderSize || file[0] != 'B' || file[1] != 'M')
        return fail("not a BMP file");
    const uint64_t pixelsAt = u32(file, 10);
    const uint32_t headerSize = u32(file, kFileHeaderSize);
    const int32_t width = static_cast<int32_t>(u32(file, 18));
    const int32_t height = static_cast<int32_t>(u32(file, 22));
    const uint16_t planes = u16(file, 26), bits = u16(file, 28);
    const uint32_t compression = u32(file, 30);
    uint64_t colours = u32(file, 46);
    if (headerSize < kInfoHeaderSize || kFileHeaderSize + uint64_t{headerSize} > file.size())
        return fail("the BMP header is cut short");
    if (planes != 1 || compression != BI_RGB ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return fail("only uncompressed BMP images of 1 to 32 bits a pixel are read");
    // A negative height marks rows that run from the top down. INT32_MIN is refused because its
    // row count, 2147483648, does not fit height_.
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return fail("the BMP image has no pixels");
    // 0 stands for a full table, and a count beyond what the bits can index is cut: a 4-bit image
    // with 0 or 300 colours gets 16.
    if (bits <= 8 && (colours == 0 || colours > (1u << bits)))
        colours = 1u << bits;
    if (bits > 8)
        colours = 0;
    const uint64_t rows = height < 0 ? -int64_t{height} : height;
    // Rows are padded to 4 bytes: 10 pixels of 24 bits give (240 + 31) / 32 * 4 = 32 bytes.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    const uint64_t tableAt = kFileHeaderSize + uint64_t{headerSize};
    if (tableAt + colours * 4 > pixelsAt || pixelsAt + rowBytes * rows > file.size())
        return fail("the BMP file is shorter than its header says");
    // A longer header is cut to its first 40 bytes and the table is moved up behind them, where
    // GDI looks for it. The signed height is kept, so top-down rows still draw upright.
    info_.assign(kInfoHeaderSize + colours * 4, 0);
    std::memcpy(info_.data(), file.data() + kFileHeaderSize, kInfoHeaderSize);
    info_[0] = static_cast<uint8_t>(kInfoHeaderSize);  // the short header form, for the engine
    info_[1] = info_[2] = info_[3] = 0;
    for (int i = 0; i < 4; ++i)  // biClrUsed: the colours the table holds
        info_[32 + i] = static_cast<uint8_t>(colours >> (8 * i));
    std::memcpy(info_.data() + kInfoHeaderSize, file.data() + tableAt, colours * 4);
    bits_.assign(file.begin() + static_cast<std::ptrdiff_t>(pixelsAt),
                 file.begin() + static_cast<std::ptrdiff_t>(pixelsAt + rowBytes * rows));
    width_ = width;
    height_ = static_cast<int>(rows);
    return true;
}

bool DibImage::drawScaled(PrintJob& job) const {
    const PageGeometry& page = job.page();
    // As large as the printable area allows, keeping the image's proportions, centred.
    const double scale = std::min(static_cast<double>(page.printableWidth) / width_,
                                  static_cast<double>(page.printableHeight) / height_);
    // A thin image can round to nothing: 10000 x 1 at scale 0.5 has height 0, raised to 1.
    const int w = std::max(1, static_cast<int>(width_ * scale));
    const int h = std::max(1, static_cast<int>(height_ * scale));
    const int x = (page.printableWidth - w) / 2, y = (page.printableHeight - h) / 2;
    const int drawn = StretchDIBits(job.dc(), x, y, w, h, 0, 0, width_, height_, bits(), info(),
                                    DIB_RGB_COLORS, SRCCOPY);
    return job.check(drawn > 0 && drawn != static_cast<int>(GDI_ERROR), "StretchDIBits");
}

}  // namespace qivsprint
