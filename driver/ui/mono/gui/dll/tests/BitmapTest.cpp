/*
 * Checks the conversion between pixel rows, BMP file images and GDI bitmaps in both directions.
 * Small pictures with a blue bottom row and red rows above are encoded, loaded again and probed at
 * single pixels, which shows up flipped rows and swapped colour channels. Damaged variants are
 * made by cutting a valid file or overwriting four bytes of it. The offscreen buffer is tested
 * last, by feeding its rows back through the same encoder and loader.
 */
#include "driver/ui/mono/gui/dll/Bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/OffscreenBitmap.h"

namespace {

// Reads little-endian by starting at the highest byte: the bytes 4E 00 00 00 give 78.
uint32_t u32At(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | bytes[at + i];
    return value;
}

void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Bottom-up 24-bit rows: the bottom row blue, the rows above it red.
std::vector<uint8_t> rows24(int32_t width, int32_t height) {
    // The stride includes the padding to a multiple of 4: 3 pixels take 9 bytes and the row 12, so
    // the offset of a row must come from the stride and not from the width.
    const uint32_t stride = Bitmap::rowSize(width, 24);
    std::vector<uint8_t> rows(size_t(stride) * height, 0);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* pixel = &rows[size_t(y) * stride + size_t(x) * 3];  // blue, green, red
            // Row 0 is the bottom one and gets byte 0, blue; the other rows get byte 2, red.
            pixel[y == 0 ? 0 : 2] = 0xFF;
        }
    }
    return rows;
}

std::vector<uint8_t> bmp24(int32_t width, int32_t height) {
    std::vector<uint8_t> file;
    EXPECT_TRUE(Bitmap::encodeBmp(rows24(width, height), width, height, 24, file));
    return file;
}

// A 2 x 2 image of 8 bits with a colour table of two entries (black, then green); the top row
// shows entry 1.
std::vector<uint8_t> bmp8WithColourTable() {
    // 70 bytes: file header, information header, two colour entries of 4 bytes, and two rows whose
    // 2 pixels are padded to 4 bytes.
    std::vector<uint8_t> file(14 + 40 + 8 + 8, 0);
    file[0] = 'B';
    file[1] = 'M';
    putU32(file, 2, uint32_t(file.size()));
    // The pixels start at 62, right behind the colour table.
    putU32(file, 10, 14 + 40 + 8);
    putU32(file, 14, 40);
    putU32(file, 18, 2);
    putU32(file, 22, 2);
    file[26] = 1;
    file[28] = 8;
    putU32(file, 46, 2);           // colours used
    // Entry 1 starts at 58, and its bytes run blue, green, red, so green is byte 59.
    file[14 + 40 + 4 + 1] = 0xFF;  // entry 1: green
    // The bottom row comes first, at 62, and stays at entry 0; the top row starts at 66.
    file[14 + 40 + 8 + 4] = 1;     // top row, both pixels
    file[14 + 40 + 8 + 5] = 1;
    return file;
}

class BitmapTest : public ::testing::Test {
  protected:
    // A context of a 32-bit surface, as a window's is: a memory context without a bitmap of
    // its own makes monochrome ones.
    void SetUp() override {
        dc_ = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader =
            BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 16, 16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        surface_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        previous_ = SelectObject(dc_, surface_);
    }
    void TearDown() override {
        // The surface must be out of the context before it is deleted, since GDI does not delete a
        // bitmap that is still selected.
        SelectObject(dc_, previous_);
        DeleteObject(surface_);
        DeleteDC(dc_);
    }

    // The bitmap's size and the colour of one pixel (top-down coordinates); deletes it.
    struct Seen {
        LONG width = 0;
        LONG height = 0;
        COLORREF pixel = CLR_INVALID;
    };
    // Takes over the bitmap, so a freshly created one can be passed straight in. The size stays 0
    // x 0 if the handle cannot be read.
    Seen look(HBITMAP bitmap, int x, int y) {
        Seen seen;
        BITMAP info{};
        if (GetObjectW(bitmap, sizeof(info), &info) == sizeof(info)) {
            seen.width = info.bmWidth;
            seen.height = info.bmHeight;
        }
        HDC memory = CreateCompatibleDC(dc_);
        HGDIOBJ previous = SelectObject(memory, bitmap);
        seen.pixel = GetPixel(memory, x, y);
        // Deselecting comes before DeleteObject for the same reason as in TearDown.
        SelectObject(memory, previous);
        DeleteDC(memory);
        DeleteObject(bitmap);
        return seen;
    }

    HDC dc_ = nullptr;
    HBITMAP surface_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

TEST_F(BitmapTest, EncodeWritesTheHeadersAndPaddedRows) {
    const std::vector<uint8_t> rows = rows24(3, 2);
    std::vector<uint8_t> file;
    ASSERT_TRUE(Bitmap::encodeBmp(rows, 3, 2, 24, file));
    // 54 bytes of headers and 2 rows of 12 make 78.
    ASSERT_EQ(file.size(), 78u);  // rows of 9 bytes padded to 12
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // Byte offsets in the file with the values expected there: file size at 2, start of the pixels
    // at 10, information header size at 14, width at 18 and height at 22. The 0 at 30 stands for
    // uncompressed rows.
    struct Field {
        size_t at;
        uint32_t value;
    } fields[] = {{2, 78}, {6, 0}, {10, 54}, {14, 40}, {18, 3}, {22, 2}, {30, 0}, {34, 0}};
    for (const Field& f : fields)
        EXPECT_EQ(u32At(file, f.at), f.value) << "at " << f.at;
    EXPECT_EQ(file[26] | file[27] << 8, 1);
    EXPECT_EQ(file[28] | file[29] << 8, 24);
    EXPECT_TRUE(std::equal(rows.begin(), rows.end(), file.begin() + 54));

    // Rows shorter than the image leave the output as it was.
    std::vector<uint8_t> kept = {1, 2, 3};
    // One byte short of the 24 that two padded rows need.
    EXPECT_FALSE(Bitmap::encodeBmp(std::vector<uint8_t>(23, 0), 3, 2, 24, kept));
    EXPECT_FALSE(Bitmap::encodeBmp({}, 3, 2, 24, kept));
    EXPECT_EQ(kept, (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(BitmapTest, ImagesKeepTheirSizeOrAreStretchedToTheWantedOne) {
    // Rows are bottom-up: the last row of the picture is blue.
    Seen own = look(Bitmap::createFromBmp(bmp24(3, 2), dc_, 0, 0), 0, 1);
    EXPECT_EQ(own.width, 3);
    EXPECT_EQ(own.height, 2);
    EXPECT_EQ(own.pixel, RGB(0, 0, 255));
    // Asking for exactly the image's own size must give the same picture as asking for none.
    Seen same = look(Bitmap::createFromBmp(bmp24(3, 2), dc_, 3, 2), 2, 0);
    EXPECT_EQ(same.width, 3);
    EXPECT_EQ(same.pixel, RGB(255, 0, 0));

    // From 2 rows to 10, each source row covers 5: y = 2 lies in the red upper half, y = 8 in the
    // blue lower one.
    Seen stretched = look(Bitmap::createFromBmp(bmp24(2, 2), dc_, 10, 10), 5, 2);
    EXPECT_EQ(stretched.width, 10);
    EXPECT_EQ(stretched.height, 10);
    EXPECT_EQ(stretched.pixel, RGB(255, 0, 0));
    EXPECT_EQ(look(Bitmap::createFromBmp(bmp24(2, 2), dc_, 10, 10), 5, 8).pixel, RGB(0, 0, 255));

    // Only one wanted side above 0 keeps the image's size; so does a colour table.
    EXPECT_EQ(look(Bitmap::createFromBmp(bmp24(2, 2), dc_, 10, 0), 0, 0).width, 2);
    Seen table = look(Bitmap::createFromBmp(bmp8WithColourTable(), dc_, 10, 10), 1, 0);
    EXPECT_EQ(table.width, 2);
    EXPECT_EQ(table.height, 2);
    EXPECT_EQ(table.pixel, RGB(0, 255, 0));
}

TEST_F(BitmapTest, DamagedBytesGiveNoBitmap) {
    const std::vector<uint8_t> good = bmp24(3, 2);
    const std::vector<uint8_t> table = bmp8WithColourTable();
    auto cut = [](std::vector<uint8_t> bytes, size_t size) {
        bytes.resize(size);
        return bytes;
    };
    // Overwrites four bytes in little-endian order, so 0x4142 at offset 0 puts B and A where B and
    // M belong.
    auto with = [](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
        putU32(bytes, at, value);
        return bytes;
    };
    // The width is passed as the wanted height too: 0 asks for the image's own size, 10 for
    // stretching, so damage is tried on both ways of loading. The cuts sit at the limits: 53 is
    // one byte short of the headers and 77 one short of the whole file. With 0 colours used, an
    // 8-bit image has the full 256 entries, 1024 bytes, far more than the 70 in the file.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t width;
    } cases[] = {
        {"empty", {}, 0},
        {"no BM", with(good, 0, 0x00004142), 0},
        {"file header only", cut(good, 14), 0},
        {"information header cut", cut(good, 53), 0},
        {"information header of 12 bytes", with(good, 14, 12), 0},
        {"information header past the end", with(good, 14, 0x7FFFFFFF), 0},
        {"pixel offset past the end", with(good, 10, 79), 0},
        {"pixel offset far past the end", with(good, 10, 0xFFFFFFF0u), 10},
        {"last pixel row cut", cut(good, 77), 0},
        {"last pixel row cut, stretched", cut(good, 77), 10},
        {"image larger than the bytes", with(good, 18, 0x10000), 10},
        {"no width", with(good, 18, 0), 0},
        {"colour table cut", cut(table, 14 + 40 + 6), 0},
        {"colour table longer than the bytes", with(table, 46, 0), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bitmap::createFromBmp(c.bytes, dc_, c.width, c.width), nullptr) << c.what;
    // The undamaged colour table file does load, so its two damaged cases fail because of the
    // damage and not because of the format.
    HBITMAP whole = Bitmap::createFromBmp(table, dc_, 0, 0);
    EXPECT_NE(whole, nullptr);
    DeleteObject(whole);
}

TEST_F(BitmapTest, AnOffscreenBufferClearsToItsBackgroundAndGivesItsRows) {
    const int32_t width = 3;
    const int32_t height = 2;
    HDC memory = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader =
        BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    SelectObject(memory, bitmap);
    OffscreenBitmap buffer(memory, bitmap, width, height, 24);
    buffer.clear();
    EXPECT_EQ(GetPixel(memory, 2, 1), RGB(254, 254, 254));
    // Device coordinates run top-down while the rows are stored bottom-up, so y = 1 of 2 rows ends
    // up at the start of the copied bytes.
    SetPixel(memory, 0, 1, RGB(0, 0, 255));  // the bottom row's first pixel

    std::vector<uint8_t> rows;
    buffer.copyPixels(rows);
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(rows[0], 0xFF);  // blue, green, red of the bottom row's first pixel
    EXPECT_EQ(rows[1], 0);
    EXPECT_EQ(rows[2], 0);
    // The neighbouring pixel still has the background, so only one pixel was changed.
    EXPECT_EQ(rows[3], 254);
    // The second stored row starts at 12, and 8 is the last colour byte of its third pixel; the 3
    // padding bytes behind it are not checked.
    EXPECT_EQ(rows[12 + 8], 254);

    // The rows make a BMP file image of the buffer.
    std::vector<uint8_t> file;
    ASSERT_TRUE(Bitmap::encodeBmp(rows, width, height, 24, file));
    EXPECT_EQ(look(Bitmap::createFromBmp(file, dc_, 0, 0), 0, 1).pixel, RGB(0, 0, 255));
    EXPECT_EQ(look(Bitmap::createFromBmp(file, dc_, 0, 0), 1, 0).pixel, RGB(254, 254, 254));
}

}  // namespace
