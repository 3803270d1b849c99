/*
 * Draws 1-bit test bitmaps with FreeType and codes them with libtiff, wholly in memory. A Face
 * renders one character at a time, drawGlyph ORs it into a target, and the glyph, line and page
 * builders choose size and position. For coding, tiffRows inverts and widens the rows, writeGroup4
 * writes them through the memory-file callbacks, and tiffGroup4 reads the raw code back.
 */
#include "driver/gr/mono/qivs/post/postprocessor/tests/glyphpages/GlyphPages.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace GlyphPages {

namespace {

const char* const kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

const char* const kBenchLine =
    "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs "
    "0123456789.";

// A face at a pixel size, released with its library.
class Face {
  public:
    // The steps run in order and stop at the first failure. A width of 0 tells FreeType to use the
    // height for both.
    Face(bool bold, unsigned pixels) {
        if (FT_Init_FreeType(&library_) != 0 ||
            FT_New_Face(library_, bold ? kBold : kRegular, 0, &face_) != 0 ||
            FT_Set_Pixel_Sizes(face_, 0, pixels) != 0) {
            throw std::runtime_error("the DejaVu faces (fonts-dejavu-core) are missing");
        }
    }
    ~Face() {
        if (face_ != nullptr) {
            FT_Done_Face(face_);
        }
        FT_Done_FreeType(library_);
    }
    // A copy would release the same FreeType handles a second time.
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    // Renders a character in 1-bit mode; the slot holds its bitmap and advance.
    FT_GlyphSlot render(char c) {
        // The cast keeps characters above 0x7F from turning negative and then into huge code
        // points. The slot belongs to the face and the next render overwrites it, so it must be
        // used before then.
        if (FT_Load_Char(face_, static_cast<unsigned char>(c),
                         FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
            throw std::runtime_error("a character did not render");
        }
        return face_->glyph;
    }
    // FreeType gives metrics in 1/64 pixel: 1088 becomes 17.
    int ascender() const { return static_cast<int>(face_->size->metrics.ascender >> 6); }

  private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// ORs a rendered glyph into the bitmap with its origin at (x, baseline), cut at the edges.
void drawGlyph(Bitmap& target, FT_GlyphSlot slot, int x, int baseline) {
    const FT_Bitmap& b = slot->bitmap;
    for (unsigned r = 0; r < b.rows; ++r) {
        // bitmap_top counts upward from the baseline while y grows downward: baseline 50 and top
        // 12 put row 0 at y 38.
        const int y = baseline - slot->bitmap_top + static_cast<int>(r);
        if (y < 0 || y >= static_cast<int>(target.height)) {
            continue;
        }
        // The pitch is the signed distance between rows and may exceed the bytes the width needs,
        // so the product is formed in a signed type.
        const uint8_t* src = b.buffer + static_cast<ptrdiff_t>(r) * b.pitch;
        for (unsigned c = 0; c < b.width; ++c) {
            const int px = x + slot->bitmap_left + static_cast<int>(c);
            // Bitmap::set checks no bounds, so the column is tested here and the row above.
            if (px >= 0 && px < static_cast<int>(target.width) &&
                (src[c / 8] & (0x80 >> (c % 8)))) {
                target.set(static_cast<uint32_t>(px), static_cast<uint32_t>(y));
            }
        }
    }
}

// The pen moves by each character's whole-pixel advance, without kerning.
void drawText(Bitmap& target, Face& face, const std::string& text, int x, int baseline) {
    for (char c : text) {
        FT_GlyphSlot slot = face.render(c);
        drawGlyph(target, slot, x, baseline);
        x += static_cast<int>(slot->advance.x >> 6);
    }
}

// Points to pixels at 600 dpi, rounded: 11 points are 91.67 and give 92.
unsigned pixelsOf(double points) {
    return static_cast<unsigned>(points * 600.0 / 72.0 + 0.5);
}

// Takes a height above the bottom of an 842-point page and answers a row from the top: 816 lies 26
// points down, at row 217.
int pageY(double points) {
    return static_cast<int>((842.0 - points) * 600.0 / 72.0 + 0.5);
}

// A growable in-memory file for libtiff.
struct MemoryFile {
    std::vector<uint8_t> data;
    toff_t at = 0;
};

// Reads no more than is left: at 90 of 100 bytes, a request for 20 gets 10. The inner minimum
// keeps the unsigned subtraction from wrapping when the position lies past the end.
tsize_t memRead(thandle_t h, tdata_t buf, tsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    const auto n = static_cast<tsize_t>(
        std::min<toff_t>(static_cast<toff_t>(size),
                         f->data.size() - std::min(f->at, static_cast<toff_t>(f->data.size()))));
    std::memcpy(buf, f->data.data() + f->at, static_cast<size_t>(n));
    f->at += static_cast<toff_t>(n);
    return n;
}
tsize_t memWrite(thandle_t h, tdata_t buf, tsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    // A write after a seek past the end also grows the data, and resize fills the gap with zeros.
    if (f->at + static_cast<toff_t>(size) > f->data.size()) {
        f->data.resize(static_cast<size_t>(f->at + static_cast<toff_t>(size)));
    }
    std::memcpy(f->data.data() + f->at, buf, static_cast<size_t>(size));
    f->at += static_cast<toff_t>(size);
    return size;
}
toff_t memSeek(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    const toff_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->at : f->data.size();
    f->at = base + off;
    return f->at;
}
// Nothing is released, as the caller owns the MemoryFile and reads its data after the close.
int memClose(thandle_t) {
    return 0;
}
toff_t memSize(thandle_t h) {
    return static_cast<MemoryFile*>(h)->data.size();
}
// Answering 0 tells libtiff that the file cannot be mapped, so it reads through memRead.
int memMap(thandle_t, tdata_t*, toff_t*) {
    return 0;
}
void memUnmap(thandle_t, tdata_t, toff_t) {}

// libtiff keeps the address of f, which must therefore outlive the handle.
TIFF* openMemory(MemoryFile& f, const char* mode) {
    return TIFFClientOpen("glyph", mode, &f, memRead, memWrite, memSeek, memClose, memSize, memMap,
                          memUnmap);
}

}  // namespace

Bitmap glyph(char c, unsigned pixels, bool bold) {
    Face face(bold, pixels);
    FT_GlyphSlot slot = face.render(c);
    Bitmap g(slot->bitmap.width, slot->bitmap.rows);
    // This origin cancels both bearings, so the ink box starts at (0, 0).
    drawGlyph(g, slot, -slot->bitmap_left, slot->bitmap_top);
    return g;
}

Bitmap textLine(const std::string& text, unsigned pixels, bool bold) {
    // Each character is rendered twice: once to add up the advances, as the bitmap needs its width
    // first, and once to draw.
    Face face(bold, pixels);
    int width = 0;
    for (char c : text) {
        width += static_cast<int>(face.render(c)->advance.x >> 6);
    }
    Bitmap line(static_cast<uint32_t>(width), pixels * 5 / 4);
    drawText(line, face, text, 0, face.ascender());
    return line;
}

Bitmap textPage() {
    Bitmap page(4960, 7016);  // A4 at 600 dpi
    const int left = static_cast<int>(56 * 600 / 72);
    Face heading(true, pixelsOf(16));
    drawText(page, heading, "Quarterly report", left, pageY(816));
    Face body(false, pixelsOf(11));
    for (int i = 0; i < 60; ++i) {
        // Lines lie 12.6 points or 105 pixels apart; the last baseline is at 56.6 points, still on
        // the page.
        drawText(page, body, kBenchLine, left, pageY(800 - 12.6 * i));
    }
    return page;
}

std::vector<uint8_t> tiffRows(const Bitmap& bitmap) {
    // Rows end on 32-bit bounds: 33 pixels take 8 bytes here but 5 in the bitmap.
    const uint32_t rowBytes = (bitmap.width + 31) / 32 * 4;
    // Sample 1 is T.6 black: the glyph's non-ink, and the widening.
    std::vector<uint8_t> rows(static_cast<size_t>(rowBytes) * bitmap.height, 0xFF);
    for (uint32_t y = 0; y < bitmap.height; ++y) {
        for (uint32_t i = 0; i < bitmap.rowBytes(); ++i) {
            rows[y * rowBytes + i] = static_cast<uint8_t>(~bitmap.bits[y * bitmap.rowBytes() + i]);
        }
    }
    return rows;
}

namespace {

void writeGroup4(MemoryFile& file, const std::vector<uint8_t>& rows, uint32_t width,
                 uint32_t height) {
    // Must match the widening in tiffRows, since the rows are stepped through by this width: 33
    // becomes 64 pixels, 8 bytes.
    const uint32_t codedWidth = (width + 31) / 32 * 32;
    TIFF* out = openMemory(file, "w");
    if (out == nullptr) {
        throw std::runtime_error("libtiff could not open a memory file");
    }
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, codedWidth);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(out, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // One strip holds the whole image, so that tiffGroup4 finds all the code in strip 0.
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, height);
    const size_t rowBytes = codedWidth / 8;
    for (uint32_t y = 0; y < height; ++y) {
        TIFFWriteScanline(out, const_cast<uint8_t*>(rows.data() + y * rowBytes), y, 0);
    }
    // Closing flushes the strip and writes the directory; the file is complete only afterwards.
    TIFFClose(out);
}

}  // namespace

// The size includes the TIFF header and directory, so it exceeds that of the code alone.
size_t tiffGroup4Write(const std::vector<uint8_t>& rows, uint32_t width, uint32_t height) {
    MemoryFile file;
    writeGroup4(file, rows, width, height);
    return file.data.size();
}

std::vector<uint8_t> tiffGroup4(const Bitmap& bitmap) {
    MemoryFile file;
    writeGroup4(file, tiffRows(bitmap), bitmap.width, bitmap.height);

    file.at = 0;
    TIFF* in = openMemory(file, "r");
    if (in == nullptr) {
        throw std::runtime_error("libtiff could not read its memory file back");
    }
    // The array belongs to libtiff and is valid only while the file is open. The raw read then
    // copies the strip without decoding it.
    toff_t* sizes = nullptr;
    TIFFGetField(in, TIFFTAG_STRIPBYTECOUNTS, &sizes);
    std::vector<uint8_t> strip(static_cast<size_t>(sizes[0]));
    TIFFReadRawStrip(in, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    TIFFClose(in);
    return strip;
}

}  // namespace GlyphPages
