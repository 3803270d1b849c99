// The image watermark: the StretchBlt record of a BMP (exact head and palette), its scale and
// place, bottom-up, top-down and RLE files giving one record, tiles, turned pages, the job's
// cache, unsupported depths, damaged files swept by truncation, and the colour check.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/tests/BmpFiles.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/WatermarkFixture.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

using Bytes = std::vector<uint8_t>;
using bmpfiles::bmpFile;
using bmpfiles::put32;
using bmpfiles::rle8;
using bmpfiles::rows8;

// Yields only 0 to 3, one index for each entry of kGrays. Columns change every 7 pixels and rows
// every 3, so a swapped axis or a reversed row order changes the data.
BYTE stripes(int x, int y) {
    return BYTE((x / 7 + y / 3) % 4);
}

const std::vector<uint32_t> kGrays = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};

// Each test starts with an image watermark whose file is a bottom-up 8-bit BMP of 100 x 50 pixels;
// a test that needs another file calls setFile() before draw().
class ImageWatermark : public WatermarkFixture {
  protected:
    void SetUp() override {
        WatermarkFixture::SetUp();
        wmk_.WMKKIND = WMKKIND_IMAGE;
        setFile(bmpFile(100, 50, 8, 0, kGrays, rows8(100, 50, true, stripes)));
    }
    // Writes the file to the host path that stands for the C: root and points the watermark
    // settings at it, so the next read finds these bytes.
    void setFile(const Bytes& bytes, const std::string& name = "wm.bmp") {
        platform::testing::writeFile(
            platform::hostPath(L"C:\\" + std::wstring(name.begin(), name.end())),
            std::string(bytes.begin(), bytes.end()));
        copy(wmk_.WMKIMAGE, "C:\\" + name);
    }
    int draw() { return QWMK_AddImageWaterMark(ctx_, dev_, &wmk_, ctx_, &work_); }
    // Frees the drawn records and opens a new sheet list. Without this, image() would return the
    // record of an earlier draw, as it takes the first one in the list.
    void clearList() {
        dl_page_free(dev_, ctx_->sdl_head);
        ctx_->sdl_head = ctx_->sdl_tail = nullptr;
        ASSERT_EQ(drv_dl_sheet_start(&dispatch_, ctx_), 1);
    }
    // Needs at least one image record in the list: front() of an empty vector is undefined, so the
    // tests check the result of draw() first.
    Bytes image() const { return withId(records(), 0x20).front(); }
    // The record with its place cleared, to compare images.
    static Bytes body(Bytes r) {
        std::fill(r.begin() + 8, r.begin() + 24, 0);
        std::fill(r.begin() + 40, r.begin() + 48, 0);
        return r;
    }
};

TEST_F(ImageWatermark, A100By50ImageAt600DpiCovers600By300Dots) {
    ASSERT_EQ(draw(), 1);
    EXPECT_EQ(ids(), (std::vector<int>{0x31, 0x10, 0x20}));
    const Bytes r = image();
    // This comes to 6080 bytes. The palette share of 1024 is split: 768 bytes of 3-byte entries
    // stand before the rows and 256 zero bytes after them.
    const uint32_t length = 56 + 1024 + 100 * 50;  // palette share, rows of 100 bytes
    ASSERT_EQ(r.size(), length);
    Bytes head = {0x20, 0, 2, 0};
    put32(head, length);
    // The image is centred on the 4800 x 6600 page: (4800 - 600) / 2 = 2100 and (6600 - 300) / 2 =
    // 3150, with the right and bottom edges 600 and 300 further on. The source size 100 x 50 and
    // the place and size in dots follow.
    for (int32_t v : {2100, 3150, 2700, 3450, 0, 0, 100, 50, 2100, 3150, 600, 300})
        put32(head, uint32_t(v));
    EXPECT_EQ(hex(Bytes(r.begin(), r.begin() + 56)), hex(head));
    // The palette as 3-byte entries, then the rows from the top.
    EXPECT_EQ(hex(Bytes(r.begin() + 56, r.begin() + 68)),
              hex(Bytes{0, 0, 0, 0x55, 0x55, 0x55, 0xAA, 0xAA, 0xAA, 0xFF, 0xFF, 0xFF}));
    // The rows start at byte 824 and run from the top, although the file stores them bottom-up.
    const size_t rowsAt = 56 + 768;
    for (int y : {0, 1, 49})
        for (int x : {0, 7, 99})
            EXPECT_EQ(r[rowsAt + 100 * y + x], stripes(x, y)) << "pixel " << x << "," << y;
    EXPECT_EQ(Bytes(r.end() - 256, r.end()), Bytes(256, 0));
}

TEST_F(ImageWatermark, ScaleAndPlaceFollowSizeAndPosition) {
    struct Case {
        BYTE position;
        LONG size;
        int32_t left, top, width, height;
    };
    // At size 100 a pixel covers 6 dots, so 33 gives 600 * 33 / 100 = 198 by 99 dots. The corner
    // positions keep 50 dots from the page edges: at the right bottom with size 50 the left edge
    // is 4800 - 300 - 50 = 4450.
    const Case cases[] = {
        {WMKPOSITION_LEFTTOP, 100, 50, 50, 600, 300},
        {WMKPOSITION_RIGHTBOTTOM, 50, 4800 - 300 - 50, 6600 - 150 - 50, 300, 150},
        {WMKPOSITION_CENTERTOP, 200, 2400 - 600, 50, 1200, 600},
        {WMKPOSITION_LEFTBOTTOM, 33, 50, 6600 - 99 - 50, 198, 99},
    };
    for (const Case& c : cases) {
        wmk_.WMKPOSITION = c.position;
        wmk_.WMKIMAGESIZE = c.size;
        clearList();
        ASSERT_EQ(draw(), 1);
        const Bytes r = image();
        EXPECT_EQ(at32(r, 8), c.left) << "position " << int(c.position) << " size " << c.size;
        EXPECT_EQ(at32(r, 12), c.top) << "position " << int(c.position) << " size " << c.size;
        EXPECT_EQ(at32(r, 48), c.width) << "position " << int(c.position) << " size " << c.size;
        EXPECT_EQ(at32(r, 52), c.height) << "position " << int(c.position) << " size " << c.size;
        EXPECT_EQ(at32(r, 16), c.left + c.width);
    }
}

TEST_F(ImageWatermark, BottomUpTopDownAndRleGiveTheSameRecord) {
    ASSERT_EQ(draw(), 1);
    // The bottom-up file of SetUp() is the reference. The record must not depend on how a file
    // stores its rows, so the whole of it is compared, head included.
    const Bytes reference = image();
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"top-down", bmpFile(100, -50, 8, 0, kGrays, rows8(100, 50, false, stripes))},
        {"RLE8", bmpFile(100, 50, 8, 1, kGrays, rle8(100, 50, stripes))},
    };
    for (const Case& c : cases) {
        setFile(c.file, std::string(c.name) + ".bmp");
        clearList();
        ASSERT_EQ(draw(), 1) << c.name;
        EXPECT_EQ(hex(image()), hex(reference)) << c.name;
    }
}

TEST_F(ImageWatermark, OneBitFilesBottomUpAndTopDown) {
    const int32_t w = 40, h = 3;
    Bytes up, down;
    for (int y = 0; y < h; ++y) {
        // Forty pixels take 5 bytes, padded to 8. The first and fourth byte change with y, so
        // exchanged rows show; up collects the same rows in reverse, as a bottom-up file stores
        // them.
        Bytes row = {BYTE(0xF0 >> y), 0x0F, 0xAA, BYTE(y), 0xC0, 0, 0, 0};
        down.insert(down.end(), row.begin(), row.end());
        up.insert(up.begin(), row.begin(), row.end());
    }
    setFile(bmpFile(w, h, 1, 0, {0x000000, 0xFFFFFF}, up), "up.bmp");
    ASSERT_EQ(draw(), 1);
    const Bytes a = image();
    // Byte 2 of the record tells the depth: 0 here, 2 for the 8-bit image and 36 for the 24-bit
    // one.
    EXPECT_EQ(a[2], 0);
    EXPECT_EQ(a.size(), 56u + 8 + 8 * 3);
    // Two 3-byte palette entries follow the 56-byte head, so the rows start at byte 62. The other
    // 2 bytes of the palette share of 8 come after the rows.
    EXPECT_EQ(hex(Bytes(a.begin() + 62, a.begin() + 62 + 24)), hex(down));
    setFile(bmpFile(w, -h, 1, 0, {0x000000, 0xFFFFFF}, down), "down.bmp");
    clearList();
    ASSERT_EQ(draw(), 1);
    EXPECT_EQ(hex(image()), hex(a));
}

TEST_F(ImageWatermark, TilesFillEveryRowFromTheMargin) {
    setFile(bmpFile(50, 50, 8, 0, kGrays, rows8(50, 50, true, stripes)));
    wmk_.WMKPOSITION = WMKPOSITION_TILE;
    work_.no_offset = 1;  // margin 100
    ASSERT_EQ(draw(), 1);
    // The map sorts the rows by their top, while the lefts stay in the order of the records, so
    // the order of the tiles within a row is checked as well.
    std::map<int32_t, std::vector<int32_t>> rows;
    for (const Bytes& r : withId(records(), 0x20))
        rows[at32(r, 12)].push_back(at32(r, 8));
    std::vector<int32_t> xs;
    // Tiles are 50 * 6 = 300 dots wide, so x runs from 100 to 4600 in 16 steps. The last tile
    // begins on the page and reaches past its edge.
    for (int32_t x = 100; x < 4800; x += 300)
        xs.push_back(x);
    int32_t expectedY = 100;
    for (const auto& row : rows) {
        EXPECT_EQ(row.first, expectedY);
        EXPECT_EQ(row.second, xs) << "row at " << row.first;
        expectedY += 300;
    }
    // Rounded up, 6500 / 300 gives 22 rows, the last one at 100 + 21 * 300 = 6400.
    EXPECT_EQ(rows.size(), size_t((6600 - 100 + 299) / 300));
}

TEST_F(ImageWatermark, OnATurnedPageTheRowsTurnAndTheSizesExchange) {
    // Two 24-bit pixels side by side: on a page turned by 90 the left one goes up.
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 0, 0};
    setFile(bmpFile(2, 1, 24, 0, {}, pixels), "pair.bmp");
    setPage(4800, 6600, 90);
    wmk_.WMKPOSITION = WMKPOSITION_LEFTTOP;
    ASSERT_EQ(draw(), 1);
    const Bytes r = image();
    EXPECT_EQ(r[2], 36);
    EXPECT_EQ(at32(r, 32), 1);  // source width and height exchanged
    EXPECT_EQ(at32(r, 36), 2);
    EXPECT_EQ(at32(r, 48), 6);  // destination 12 x 6 dots in the document
    EXPECT_EQ(at32(r, 52), 12);
    // The turned image has two rows of one pixel, and each row of 3 bytes is padded to 4.
    EXPECT_EQ(hex(Bytes(r.begin() + 56, r.end())), hex(Bytes{1, 2, 3, 0, 4, 5, 6, 0}));
    // Document box (50, 50)-(62, 56) on the turned page.
    EXPECT_EQ(at32(r, 8), 6600 - 56);
    // The turn makes a document y count back from the right edge: the box's bottom of 50 + 6 = 56
    // becomes the left edge at 6600 - 56 = 6544, and its left of 50 becomes the top.
    EXPECT_EQ(at32(r, 12), 50);
    EXPECT_EQ(at32(r, 40), 6600 - 56);
}

TEST_F(ImageWatermark, TheRecordIsCachedForTheJobUntilTheRotationChanges) {
    ASSERT_EQ(draw(), 1);
    const Bytes first = image();
    // The same path now holds no BMP, so a second draw can only succeed from the record kept for
    // the job.
    platform::testing::writeFile(platform::hostPath(L"C:\\wm.bmp"), "gone");
    clearList();
    ASSERT_EQ(draw(), 1);  // from the cache
    EXPECT_EQ(hex(image()), hex(first));
    setPage(4800, 6600, 180);
    clearList();
    EXPECT_EQ(draw(), 0);  // read again, and the file is no BMP now
    EXPECT_TRUE(withId(records(), 0x20).empty());
}

TEST_F(ImageWatermark, OtherDepthsDrawNothingAndThePagePrints) {
    setFile(bmpFile(4, 4, 32, 0, {}, Bytes(64, 0x7F)), "deep.bmp");
    // An unsupported depth counts as success without any record, whereas a compressed 24-bit file
    // and a path without a file make the draw fail.
    EXPECT_EQ(draw(), 1);
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(QWMK_CheckWaterMarkColor(ctx_, &wmk_) & 0xFFFF, 0u);
    setFile(bmpFile(4, 4, 24, 1, {}, Bytes(64, 0x7F)), "packed.bmp");
    EXPECT_EQ(draw(), 0);  // compressed 24-bit
    copy(wmk_.WMKIMAGE, "C:\\missing.bmp");
    EXPECT_EQ(draw(), 0);
}

TEST_F(ImageWatermark, DamagedFilesDrawNothing) {
    const Bytes good = bmpFile(100, 50, 8, 1, kGrays, rle8(100, 50, stripes));
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    // In a BMP, bytes 10 to 13 hold the offset of the pixels and bytes 18 to 21 the width, both
    // little-endian; the huge width is 0x7FFFFFFF. The last case ends the data with 0, 200, an
    // RLE8 absolute run of 200 pixels with none of them following.
    const Case cases[] = {
        {"pixel offset past the end", [](Bytes& b) { b[10] = 0xFF, b[11] = 0xFF, b[12] = 0xFF; }},
        {"huge width", [](Bytes& b) { b[18] = b[19] = b[20] = 0xFF, b[21] = 0x7F; }},
        {"zero width", [](Bytes& b) { b[18] = b[19] = b[20] = b[21] = 0; }},
        {"absolute run past the end",
         [](Bytes& b) { b.resize(b.size() - 2), b.back() = 200, b[b.size() - 2] = 0; }},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        c.damage(bad);
        setFile(bad, "bad.bmp");
        // The flag is cleared so that no image kept from an earlier draw can take the place of the
        // file just written.
        dev_->wmk_image.loaded = 0;
        clearList();
        EXPECT_EQ(draw(), 0) << c.name;
        EXPECT_TRUE(withId(records(), 0x20).empty()) << c.name;
    }
    const Bytes raw = bmpFile(100, 50, 8, 0, kGrays, rows8(100, 50, true, stripes));
    for (const Bytes* file : {&good, &raw}) {
        // Cuts go byte by byte through the 54 bytes of headers and up to byte 80, then in steps of
        // 151 to keep the sweep short.
        for (size_t cut = 0; cut < file->size(); cut += (cut < 80 ? 1 : 151)) {
            setFile(Bytes(file->begin(), file->begin() + cut), "cut.bmp");
            dev_->wmk_image.loaded = 0;
            clearList();
            const int result = draw();
            if (file == &raw) {
                // A shortened raw file lacks pixels and has to fail at every cut. For the RLE file
                // the result is left open, but a failed draw may leave no record and a successful
                // one at most one.
                EXPECT_EQ(result, 0) << "raw file cut at " << cut;
            }
            EXPECT_LE(withId(records(), 0x20).size(), size_t(result)) << "cut at " << cut;
        }
    }
}

// An image may have no more pixels than its page has dots, and all the buffers it needs at once
// share one budget: a file of a few bytes claiming a huge image is refused before any is taken.
TEST_F(ImageWatermark, ImagesAreBoundByThePageAndOneBudget) {
    struct Case {
        const char* name;
        int32_t pageWidth, pageHeight;
        WORD rotation;
        int32_t width, height;
        int expected;
    };
    // A page of 200 x 100 has 20,000 dots, so 200 x 100 pixels pass and 201 x 100 = 20,100 do not.
    // The page of 20000 x 20000 has 400,000,000 dots, more than the 268,435,456 pixels of 16384 x
    // 16384, so there the budget has to refuse.
    const Case cases[] = {
        {"as many pixels as the page has dots", 200, 100, 0, 200, 100, 1},
        {"one column more", 200, 100, 0, 201, 100, 0},
        {"on a turned page", 200, 100, 90, 100, 200, 1},
        {"one row more on a turned page", 200, 100, 90, 100, 201, 0},
        {"16384 x 16384 on a page that has the dots", 20000, 20000, 0, 16384, 16384, 0},
        {"the same turned", 20000, 20000, 270, 16384, 16384, 0},
    };
    const std::vector<uint32_t> palette(256, 0x808080);
    int n = 0;
    for (const Case& c : cases) {
        // The two data bytes are the RLE8 end-of-bitmap code, so the size is claimed by the
        // headers alone.
        const Bytes file = bmpFile(c.width, c.height, 8, 1, palette, Bytes{0, 1});
        setPage(c.pageWidth, c.pageHeight, c.rotation);
        setFile(file, "claim" + std::to_string(n++) + ".bmp");
        dev_->wmk_image.loaded = 0;
        clearList();
        EXPECT_EQ(draw(), c.expected) << c.name;
        // The expected result is also the expected number of records, 1 or 0.
        EXPECT_EQ(withId(records(), 0x20).size(), size_t(c.expected)) << c.name;
    }
    // The 1,080-byte file is refused by the colour check too: it could not be checked.
    ASSERT_EQ(bmpFile(16384, 16384, 8, 1, palette, Bytes{0, 1}).size(), 1080u);
    EXPECT_EQ(QWMK_CheckWaterMarkColor(ctx_, &wmk_), 0xFFFFFFFFu);
}

TEST_F(ImageWatermark, TheColourCheck) {
    struct Case {
        const char* name;
        Bytes file;
        DWORD expected;
    };
    // Two rows of two 24-bit pixels, each padded to 8 bytes. BMP stores blue, green, red, so the
    // first pixel of the second row is pure red and the other three have equal components.
    Bytes colourPixel = {9, 9, 9, 9, 9, 9, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0};
    // Palette entries count only when a pixel uses them: stripes() yields 0 to 3, so a colour in
    // entry 4 is not seen and one in entry 2 is. A 1-bit file counts as without colour even with a
    // coloured palette.
    const Case cases[] = {
        {"gray 8-bit", bmpFile(100, 50, 8, 0, kGrays, rows8(100, 50, true, stripes)), 0},
        {"colour entry unused",
         bmpFile(100, 50, 8, 0, {0, 0x555555, 0xAAAAAA, 0xFFFFFF, 0xFF0000},
                 rows8(100, 50, true, stripes)),
         0},
        {"colour entry used",
         bmpFile(100, 50, 8, 0, {0, 0x555555, 0x00AA00, 0xFFFFFF}, rows8(100, 50, true, stripes)),
         1},
        {"gray 24-bit", bmpFile(2, 2, 24, 0, {}, Bytes(16, 0x40)), 0},
        {"one colour pixel in 24-bit", bmpFile(2, 2, 24, 0, {}, colourPixel), 1},
        {"1-bit", bmpFile(8, 1, 1, 0, {0x0000FF, 0xFFFFFF}, Bytes{0xAA, 0, 0, 0}), 0},
        {"cut headers", Bytes{'B', 'M', 0, 0}, 0xFFFFFFFF},
    };
    int n = 0;
    for (const Case& c : cases) {
        setFile(c.file, "colour" + std::to_string(n++) + ".bmp");
        // Each file has its own name, so the first call has to look at it; the second call has to
        // repeat the answer, failure included.
        EXPECT_EQ(QWMK_CheckWaterMarkColor(ctx_, &wmk_), c.expected) << c.name;
        EXPECT_EQ(QWMK_CheckWaterMarkColor(ctx_, &wmk_), c.expected) << c.name << ", cached";
    }
    wmk_.WMKKIND = WMKKIND_TEXT;
    wmk_.WMKFONTCOLORRED = 1;
    EXPECT_EQ(QWMK_CheckWaterMarkColor(ctx_, &wmk_), 1u);
    wmk_.WMKFONTCOLORRED = 0;
    EXPECT_EQ(QWMK_CheckWaterMarkColor(ctx_, &wmk_), 0u);
}

TEST_F(ImageWatermark, ANewImageAfterTheColourCheckIsReadAgain) {
    ASSERT_EQ(draw(), 1);
    setFile(bmpFile(10, 10, 8, 0, kGrays, rows8(10, 10, true, stripes)), "other.bmp");
    QWMK_CheckWaterMarkColor(ctx_, &wmk_);  // page start of the next page
    clearList();
    ASSERT_EQ(draw(), 1);
    // Bytes 32 to 35 hold the source width, which would still be 100 if the record of the first
    // image were used.
    EXPECT_EQ(at32(image(), 32), 10);
}

}  // namespace
