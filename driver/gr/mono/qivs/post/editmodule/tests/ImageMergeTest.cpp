// Image record merging: bands that touch become one record with the exact merged head and the
// pixels of both; bands that may not merge stay apart; pieces split anywhere, truncated and
// corrupt drawing data.
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/editmodule/edt_page.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/OptimiserFixture.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/doubles/EditDoubles.h"
#include "platform/testing/Faults.h"

namespace {

using Bytes = OptimiserFixture::Bytes;

// The pixel rows of an image record (24 bit, no index).
Bytes rowsOf(const Bytes& rec, size_t from, size_t count, size_t rowBytes) {
    // Pixels start right behind the 56-byte head, so row n lies at 56 + n * rowBytes. An index
    // would sit in between and shift the result. The range is not checked: from + count must stay
    // within the record's rows.
    return Bytes(rec.begin() + 56 + from * rowBytes, rec.begin() + 56 + (from + count) * rowBytes);
}

std::vector<Bytes> imagesOf(const std::vector<Bytes>& records) {
    std::vector<Bytes> images;
    for (const Bytes& r : records)
        if (r[0] == 0x20)
            images.push_back(r);
    return images;
}

}  // namespace

// GoogleTest builds a new fixture object for each test but not for each turn of a loop, so tests
// that run several cases call init() and VSTOR_ClearData() themselves; otherwise records() would
// still hold the output of the case before.
class ImageMerge : public OptimiserFixture {};

// Both images are 20 x 10 pixels of 24 bits, 60 bytes a row. They cover rows 0 to 9 and 9 to 18,
// share row 9 and so give 19 rows. The whole record is compared, so a change to a head field that
// is not patched below fails the test.
TEST_F(ImageMerge, BandBelowWithOneSharedRowBecomesOneRecord) {
    Image upper, lower;
    lower.y = 9;
    const Bytes a = photo(upper, 1), b = photo(lower, 2);
    Bytes page = a;
    append(page, b);
    append(page, pageEnd());
    ASSERT_EQ(feed(page), 1);
    const std::vector<Bytes> recs = records();
    ASSERT_EQ(recs.size(), 2u);
    const Bytes& m = recs[0];
    const size_t rb = 60;
    Bytes expected(56);
    std::copy(a.begin(), a.begin() + 56, expected.begin());
    expected[3] = 0x02;  // the image came in as 24 bit
    // Head and rows without an index: 56 + 19 * 60 = 1196 bytes. The height is stored as source
    // rows at 36 and as drawn rows at 52, and both grow because the image is not scaled.
    put32(expected, 4, 56 + 19 * rb);
    put32(expected, 20, 19);  // clip bottom of the lower band
    put32(expected, 36, 19);
    put32(expected, 52, 19);
    // Nine rows of the upper band and ten of the lower make the 19. The lower band was drawn
    // later, so its row 9 is the one that stays visible.
    append(expected, rowsOf(a, 0, 9, rb));
    append(expected, rowsOf(b, 0, 10, rb));  // the shared row is the lower band's
    EXPECT_EQ(m, expected);
    EXPECT_EQ(recs[1], pageEnd());
}

// Drawing order alone does not decide row 9 here: the second clip starts at row 10 and hides the
// lower band's first row. The merged pixels are therefore rows 0 to 9 of the upper band and rows 1
// to 9 of the lower, 10 + 9 = 19.
TEST_F(ImageMerge, SharedRowHiddenByTheLowerClipKeepsTheUpperPixels) {
    Image upper, lower;
    lower.y = 9;
    const Bytes a = photo(upper, 1), b = photo(lower, 2);
    Bytes page = clipRect(0, 0, 20, 10);
    append(page, a);
    append(page, clipRect(0, 10, 20, 19));
    append(page, b);
    append(page, pageEnd());
    ASSERT_EQ(feed(page), 1);
    const std::vector<Bytes> recs = records();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0], clipRect(0, 0, 20, 19)) << "the bounding box of both clips";
    const Bytes& m = recs[1];
    ASSERT_EQ(m.size(), 56u + 19 * 60);
    EXPECT_EQ(get32(m, 36), 19u);
    EXPECT_EQ(rowsOf(m, 0, 10, 60), rowsOf(a, 0, 10, 60));
    EXPECT_EQ(rowsOf(m, 10, 9, 60), rowsOf(b, 1, 9, 60));
    EXPECT_EQ(recs[2], pageEnd());
}

// The record drawn second lies above the pending one, so its rows go in front and the top edge
// moves from 10 to 0. The bands touch without sharing a row, and all 20 rows survive.
TEST_F(ImageMerge, BandAboveIsPutOnTop) {
    Image lower, upper;
    lower.y = 10;
    upper.y = 0;
    const Bytes a = photo(lower, 1), b = photo(upper, 2);
    Bytes page = a;
    append(page, b);
    append(page, pageEnd());
    ASSERT_EQ(feed(page), 1);
    const std::vector<Bytes> images = imagesOf(records());
    ASSERT_EQ(images.size(), 1u);
    const Bytes& m = images[0];
    EXPECT_EQ(get32(m, 36), 20u);
    EXPECT_EQ(get32(m, 44), 0u);
    EXPECT_EQ(get32(m, 52), 20u);
    EXPECT_EQ(get32(m, 12), 0u) << "clip top of the upper band";
    EXPECT_EQ(rowsOf(m, 0, 10, 60), rowsOf(b, 0, 10, 60));
    EXPECT_EQ(rowsOf(m, 10, 10, 60), rowsOf(a, 0, 10, 60));
}

TEST_F(ImageMerge, SideBySideImagesJoinTheirRows) {
    Image left, right;
    right.x = 19;  // one shared column
    const Bytes a = photo(left, 1), b = photo(right, 2);
    Bytes page = a;
    append(page, b);
    append(page, pageEnd());
    ASSERT_EQ(feed(page), 1);
    const std::vector<Bytes> images = imagesOf(records());
    ASSERT_EQ(images.size(), 1u);
    const Bytes& m = images[0];
    // Rows are padded to a multiple of four bytes: 3 * 39 = 117 becomes 120. The inputs have
    // 60-byte rows without padding.
    const size_t rb = (3 * 39 + 3) & ~3u;
    ASSERT_EQ(m.size(), 56 + 10 * rb);
    EXPECT_EQ(get32(m, 32), 39u);
    EXPECT_EQ(get32(m, 48), 39u);
    EXPECT_EQ(get32(m, 16), 39u) << "clip right";
    for (uint32_t y = 0; y < 10; ++y) {
        const uint8_t* row = &m[56 + y * rb];
        // The left image gives 19 pixels, 57 bytes, and the right one all 20 of its pixels from
        // byte 57 on, since it was drawn later and owns the shared column. The three padding bytes
        // are not compared.
        EXPECT_TRUE(std::equal(row, row + 19 * 3, &a[56 + y * 60])) << "row " << y;
        EXPECT_TRUE(std::equal(row + 19 * 3, row + 39 * 3, &b[56 + y * 60])) << "row " << y;
    }
}

// Side-by-side bands under their own clips: the clips join into the box of both, the larger
// right edge included, whether each clip is of kind 5 or 6.
TEST_F(ImageMerge, ClipsOfSideBySideBandsJoinIntoTheirBoundingBox) {
    // Equal and mixed kinds are both covered. For 5 then 6 the joined clip is expected with kind
    // 5, that of the clip that came first.
    const uint8_t kinds[][2] = {{5, 5}, {6, 6}, {5, 6}, {6, 5}};
    for (const auto& k : kinds) {
        init(colourSetup());
        VSTOR_ClearData(out);
        Image left, right;
        right.x = 19;
        Bytes page = clipRect(0, 0, 20, 10, k[0]);
        for (const Bytes& r :
             {photo(left, 1), clipRect(19, 0, 39, 10, k[1]), photo(right, 2), pageEnd()})
            append(page, r);
        ASSERT_EQ(feed(page), 1);
        const std::vector<Bytes> recs = records();
        ASSERT_EQ(recs.size(), 3u) << int(k[0]) << "," << int(k[1]);
        EXPECT_EQ(recs[0], clipRect(0, 0, 39, 10, k[0])) << int(k[0]) << "," << int(k[1]);
        EXPECT_EQ(get32(recs[1], 32), 39u) << int(k[0]) << "," << int(k[1]);
    }
}

// One-bit rows cannot be joined byte by byte. The left image is 13 pixels wide, so pixel 0 of the
// right one becomes pixel 13, the sixth bit of byte 1, and its rows must be shifted by five bits.
TEST_F(ImageMerge, OneBitImagesSideBySideAreShiftedIntoPlace) {
    Image left, right;
    left.format = right.format = 0;  // 1 bit
    left.width = right.width = 13;
    left.height = right.height = 70;
    right.x = 13;  // touching, no shared column
    left.index = right.index = {0, 0, 255, 255, 0, 0};
    auto bits = [](uint8_t seed) {
        return [seed](uint32_t x, uint32_t y, uint8_t* p) {
            *p = static_cast<uint8_t>(seed * (x + 1) + y);
        };
    };
    const Bytes a = image(left, bits(37)), b = image(right, bits(91));
    Bytes page = a;
    append(page, b);
    append(page, pageEnd());
    ASSERT_EQ(feed(page), 1);
    const std::vector<Bytes> images = imagesOf(records());
    ASSERT_EQ(images.size(), 1u);
    const Bytes& m = images[0];
    ASSERT_EQ(get32(m, 32), 26u);
    // Head 56, index 6 and 70 rows of 4 bytes make 342; two more bytes pad the record to 344, a
    // multiple of four.
    ASSERT_EQ(m.size(), 56u + 6 + 70 * 4 + 2);
    auto bit = [](const uint8_t* row, uint32_t x) { return (row[x / 8] >> (7 - x % 8)) & 1; };
    for (uint32_t y = 0; y < 70; ++y) {
        const uint8_t* row = &m[62 + y * 4];
        for (uint32_t x = 0; x < 13; ++x) {
            ASSERT_EQ(bit(row, x), bit(&a[62 + y * 4], x)) << "left x " << x << " y " << y;
            ASSERT_EQ(bit(row, 13 + x), bit(&b[62 + y * 4], x)) << "right x " << x << " y " << y;
        }
    }
}

TEST_F(ImageMerge, BandsThatMayNotMergeStayApart) {
    // The shape function changes the two default images, between holds the bytes fed between them,
    // and images is the expected number of image records: 1 if the bands merge, 2 if they stay
    // apart.
    struct Case {
        const char* name;
        std::function<void(Image&, Image&)> shape;
        Bytes between;
        size_t images;
    };
    const std::vector<Case> cases = {
        {"touching bands", [](Image&, Image& b) { b.y = 10; }, {}, 1},
        {"a gap of one row", [](Image&, Image& b) { b.y = 11; }, {}, 2},
        {"rows inside the earlier image", [](Image&, Image& b) { b.y = 2, b.height = 5; }, {}, 2},
        {"another depth", [](Image&, Image& b) { b.y = 10, b.format = 2 | 0x20; }, {}, 2},
        {"never merged", [](Image&, Image& b) { b.y = 10, b.format = 4 | 0x80; }, {}, 2},
        {"SetRop 0x88 between", [](Image&, Image& b) { b.y = 10; }, setRop(0x88), 2},
        {"SetRop 0xCC between", [](Image&, Image& b) { b.y = 10; }, setRop(0xCC), 1},
        {"an unscaled and a scaled band",
         [](Image&, Image& b) { b.y = 10, b.dstW = 20, b.dstH = 11; },
         {},
         2},
        {"scales 4/256 apart",
         [](Image& a, Image& b) {
             a.height = b.height = 64;
             a.dstW = b.dstW = 40;
             // In 256ths the scales are 128 * 256 / 64 = 512 and 129 * 256 / 64 = 516. A
             // difference of 4 keeps the bands apart.
             a.dstH = 128, b.y = 128, b.dstH = 129;
         },
         {},
         2},
        {"scales 3/256 apart",
         [](Image& a, Image& b) {
             a.height = b.height = 256;
             a.dstW = b.dstW = 40;
             // Here the scales are 512 * 256 / 256 = 512 and 515 * 256 / 256 = 515. A difference
             // of 3 still merges.
             a.dstH = 512, b.y = 512, b.dstH = 515;
         },
         {},
         1},
    };
    for (const Case& c : cases) {
        init(colourSetup());
        VSTOR_ClearData(out);
        Image a, b;
        c.shape(a, b);
        Bytes page = photo(a, 1);
        append(page, c.between);
        append(page, photo(b, 2));
        append(page, pageEnd());
        ASSERT_EQ(feed(page), 1) << c.name;
        EXPECT_EQ(imagesOf(records()).size(), c.images) << c.name;
    }
}

TEST_F(ImageMerge, DifferentIndexesStayApart) {
    Image a, b;
    a.format = b.format = 2;  // 8 bit
    b.y = 10;
    a.index.assign(768, 0);
    for (size_t i = 0; i < 768; ++i)
        a.index[i] = static_cast<uint8_t>(i * 5);
    b.index = a.index;
    auto values = [](uint32_t x, uint32_t y, uint8_t* p) { *p = static_cast<uint8_t>(x * 3 + y); };
    Bytes page = image(a, values);
    append(page, image(b, values));
    append(page, pageEnd());
    ASSERT_EQ(feed(page), 1);
    EXPECT_EQ(imagesOf(records()).size(), 1u) << "equal indexes";

    init(colourSetup());
    VSTOR_ClearData(out);
    // Pixel values reach 19 * 3 + 9 = 66, so no pixel uses the last entry. The bands must stay
    // apart all the same: the whole index is compared, not just the entries in use.
    b.index[767] ^= 1;
    page = image(a, values);
    append(page, image(b, values));
    append(page, pageEnd());
    ASSERT_EQ(feed(page), 1);
    EXPECT_EQ(imagesOf(records()).size(), 2u);
    EXPECT_EQ(state()->checkCode, OPT_CHECK_INDEX);
}

// The bands touch and would merge if size did not matter. A row takes 3000 bytes, so the second
// band holds 900 * 3000 = 2,700,000 bytes, above the 2,621,440 that are half of 5 MiB.
TEST_F(ImageMerge, BandOverTheSizeLimitStartsAContinuationPiece) {
    Image a, b;
    b.y = 10;
    b.width = a.width = 1000;
    b.height = 900;  // 2.7 MB: more than half of the 5 MiB limit
    Bytes page = photo(a, 1);
    append(page, photo(b, 2));
    append(page, pageEnd());
    ASSERT_EQ(feed(page), 1);
    const std::vector<Bytes> images = imagesOf(records());
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0][3] & 0x20, 0);
    EXPECT_EQ(images[1][3] & 0x20, 0x20) << "continuation piece";
}

// The same page is fed under two setups that differ in monoMerge alone, so the change from two
// image records to one is due to that switch.
TEST_F(ImageMerge, MonoOutputWithoutMonoMergeSendsEveryRecord) {
    OPTIMIZESETUP s = colourSetup();
    s.color = 0;
    init(s);
    Image a, b;
    b.y = 10;
    Bytes page = photo(a, 1);
    append(page, photo(b, 2));
    append(page, pageEnd());
    ASSERT_EQ(feed(page), 1);
    EXPECT_EQ(imagesOf(records()).size(), 2u);

    s.monoMerge = 1;
    init(s);
    VSTOR_ClearData(out);
    ASSERT_EQ(feed(page), 1);
    EXPECT_EQ(imagesOf(records()).size(), 1u);
}

TEST_F(ImageMerge, PiecesSplitAnywhereGiveTheSameOutput) {
    Image upper, lower;
    lower.y = 9;
    Bytes page = clipRect(0, 0, 20, 10);
    append(page, photo(upper, 1));
    append(page, setRop(0xCC));
    append(page, clipRect(0, 10, 20, 19));
    append(page, photo(lower, 2));
    append(page, pageEnd());
    ASSERT_EQ(feed(page), 1);
    const Bytes whole = output();
    // The sizes lie around record boundaries: 23 to 25 around a 24-byte rectangle, 55 to 57 around
    // the 56-byte image head. Pieces of 1 to 3 bytes split even a 4-byte record, and 500 is less
    // than one 656-byte image record.
    for (size_t piece : {1u, 2u, 3u, 7u, 23u, 24u, 25u, 55u, 56u, 57u, 500u}) {
        init(colourSetup());
        VSTOR_ClearData(out);
        ASSERT_EQ(feed(page, piece), 1) << piece;
        EXPECT_EQ(output(), whole) << "pieces of " << piece;
    }
}

// The cuts run from an empty feed to a page end that lacks its last byte. Feeding still returns 1,
// since a later call may bring the rest of a record; an incomplete record is not written.
TEST_F(ImageMerge, TruncatedDrawingDataWritesOnlyWholeRecords) {
    Image upper, lower;
    lower.y = 10;
    Bytes page = clipRect(0, 0, 20, 10);
    append(page, photo(upper, 1));
    append(page, photo(lower, 2));
    append(page, pageEnd());
    for (size_t cut = 0; cut < page.size(); ++cut) {
        init(colourSetup());
        VSTOR_ClearData(out);
        ASSERT_EQ(feed(Bytes(page.begin(), page.begin() + cut)), 1) << "cut at " << cut;
        // The records wait to be merged; the clip goes on once the second band has come.
        const size_t bothBands = 24 + 2 * (56 + 10 * 60);
        // The two bands end at 24 + 2 * 656 = 1336. From that cut up to 1339 the clip alone is
        // out, while the merged image still waits for a complete page end.
        EXPECT_EQ(output().size(), cut < bothBands ? 0u : 24u) << "cut at " << cut;
    }
}

// Two kinds of damage are told apart. An unknown id or an impossible length leaves no way to find
// the next record, so the feed returns 0. A head that contradicts a sound length still allows
// framing, so the record is passed on and the feed returns 1.
TEST_F(ImageMerge, CorruptRecordsFailTheFramingOrGoOnUnchanged) {
    EXPECT_EQ(feed({0x99, 0, 0, 0}), 0) << "unknown record id";
    init(colourSetup());
    Bytes shortImage = photo(Image(), 1);
    put32(shortImage, 4, 40);
    EXPECT_EQ(feed(shortImage), 0) << "length below the head";
    init(colourSetup());
    Bytes shortRect = clipRect(0, 0, 1, 1);
    put32(shortRect, 4, 20);
    EXPECT_EQ(feed(shortRect), 0) << "rect length below its fixed part";

    // Rows that do not fit the record's length: the record goes on as it came.
    init(colourSetup());
    VSTOR_ClearData(out);
    Bytes tall = photo(Image(), 1);
    put32(tall, 36, 0x7FFFFFFF);
    Bytes page = tall;
    append(page, pageEnd());
    ASSERT_EQ(feed(page), 1);
    EXPECT_EQ(output(), page);
}

// The bands touch and would normally become one record. Without memory for the second one the
// merge is given up but not the page: three records come out and every feed returns 1.
TEST_F(ImageMerge, RecordWithoutRoomForItsBufferPassesThroughUnchanged) {
    Image a, b;
    b.y = 10;
    const Bytes first = photo(a, 1), second = photo(b, 2);
    ASSERT_EQ(feed(first), 1);
    // One byte short of the 56-byte head, so the head is completed, and the 600 bytes of rows
    // arrive, while the heap is failing.
    ASSERT_EQ(feed(Bytes(second.begin(), second.begin() + 55)), 1);
    platform::faults::arm("HeapAlloc");
    ASSERT_EQ(feed(Bytes(second.begin() + 55, second.end())), 1);
    platform::faults::disarmAll();
    ASSERT_EQ(feed(pageEnd()), 1);
    const std::vector<Bytes> recs = records();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[1], second) << "written as it arrived, after the pending image";
}

TEST_F(ImageMerge, ImageHeadsThatDoNotFitTheirRecordGoOnUnchanged) {
    struct Case {
        const char* name;
        std::function<void(Bytes&)> spoil;
    };
    // The length field stays at 656 bytes in these cases, so the head check alone has to catch
    // them. 0x40000000 times itself is 0 in 32 bits and would seem to fit. Format 2 calls for a
    // 768-byte index, and 56 + 768 = 824 lies past the end even for a single pixel.
    const std::vector<Case> cases = {
        {"width past the record", [](Bytes& r) { put32(r, 32, 0xFFFFFFFF); }},
        {"width and height whose product wraps",
         [](Bytes& r) { put32(r, 32, 0x40000000), put32(r, 36, 0x40000000); }},
        {"index past the record", [](Bytes& r) { r[2] = 2, put32(r, 32, 1), put32(r, 36, 1); }},
        {"unknown depth", [](Bytes& r) { r[2] = 3; }},
        {"compressed rows", [](Bytes& r) { r[1] = 1; }},
    };
    Image lower;
    lower.y = 10;
    for (const Case& c : cases) {
        init(colourSetup());
        VSTOR_ClearData(out);
        Bytes bad = photo(Image(), 1);
        c.spoil(bad);
        Bytes page = bad;
        // A sound band that touches the first follows, so a bad head taken for a pending image
        // would show as a merge, with two records instead of three.
        append(page, photo(lower, 2));
        append(page, pageEnd());
        ASSERT_EQ(feed(page), 1) << c.name;
        const std::vector<Bytes> recs = records();
        ASSERT_EQ(recs.size(), 3u) << c.name;
        EXPECT_EQ(recs[0], bad) << c.name;
    }
}

// The bounding box of the first two clips would uncover columns 20 to 24 of rows 0 to 9, which
// neither clip shows. The clips cannot be joined, so these bands stay apart although their rows
// touch.
TEST_F(ImageMerge, ClippedBandsThatCannotJoinKeepTheirDrawingOrder) {
    Image first, second, third;
    second.y = 10;
    third.y = 20;
    const Bytes c1 = clipRect(0, 0, 20, 10), c2 = clipRect(0, 10, 25, 20);  // other right edges
    const Bytes a = photo(first, 1), b = photo(second, 2), c = photo(third, 3);
    {
        // The third band joins the second: the first two stay apart under their clips.
        Bytes page = c1;
        for (const Bytes& r : {a, c2, b, c, pageEnd()})
            append(page, r);
        ASSERT_EQ(feed(page), 1);
        const std::vector<Bytes> recs = records();
        ASSERT_EQ(recs.size(), 5u);
        EXPECT_EQ(recs[0], c1);
        EXPECT_EQ(get32(recs[1], 36), 10u);
        EXPECT_EQ(recs[2], c2);
        EXPECT_EQ(get32(recs[3], 36), 20u) << "second and third band";
        EXPECT_EQ(get32(recs[3], 44), 10u);
        EXPECT_EQ(recs[4], pageEnd());
    }
    {
        // A third clip pending when the page ends: everything in drawing order.
        init(colourSetup());
        VSTOR_ClearData(out);
        // No image follows this clip. It must still be written before the page end and not be lost
        // with the waiting records.
        const Bytes c3 = clipRect(0, 20, 30, 30);
        Bytes page = c1;
        for (const Bytes& r : {a, c2, b, c3, pageEnd()})
            append(page, r);
        ASSERT_EQ(feed(page), 1);
        const std::vector<Bytes> recs = records();
        ASSERT_EQ(recs.size(), 6u);
        EXPECT_EQ(recs[0], c1);
        EXPECT_EQ(get32(recs[1], 44), 0u);
        EXPECT_EQ(recs[2], c2);
        EXPECT_EQ(get32(recs[3], 44), 10u);
        EXPECT_EQ(recs[4], c3);
        EXPECT_EQ(recs[5], pageEnd());
    }
}

// A record that arrives whole and does not wait goes on from the writer's bytes: it needs no
// buffer of the heap, so a heap that refuses every block still passes it.
TEST_F(ImageMerge, WholeRecordsThatDoNotWaitNeedNoBufferOfTheirOwn) {
    struct Case {
        const char* what;
        bool colour;
    };
    for (const Case& c : {Case{"mono output", false}, Case{"colour output", true}}) {
        OPTIMIZESETUP s = colourSetup();
        s.color = c.colour ? 1 : 0;
        init(s);
        VSTOR_ClearData(out);
        Bytes page = setRop(0x88);
        append(page, clipRect(0, 0, 20, 10, 1));  // a filled rectangle, not a clip
        append(page, setRop(0xCC));
        append(page, pageEnd());
        platform::faults::arm("HeapAlloc", platform::faults::Fault{8, -1, L"", 0, 0});
        // The result is checked after the fault is disarmed, because a failing ASSERT_EQ leaves
        // the test at once and the heap would go on failing in later tests.
        const int fed = feed(page);
        platform::faults::disarmAll();
        ASSERT_EQ(fed, 1) << c.what;
        EXPECT_EQ(output(), page) << c.what;
    }
}

// Whole records that go on as they came reach the post-processor together, one write for the
// run; a record that waits or goes first ends the run, and so does a page end, since the
// post-processor's read stops there.
TEST_F(ImageMerge, RecordsThatGoOnAsTheyCameShareOneWriteUpToAPageEnd) {
    Bytes page = setRop(0x88);
    append(page, clipRect(0, 0, 20, 10, 1));  // a filled rectangle
    append(page, clipRect(0, 0, 20, 10));     // a clip: waits in colour output
    append(page, clipRect(0, 10, 20, 20, 1));
    append(page, pageEnd());
    append(page, setRop(0xCC));  // the next page's first record
    struct Case {
        const char* what;
        bool colour;
        std::vector<std::string> writes;
    };
    // The strings end in page number and byte count. Mono output joins 4 + 24 + 24 + 24 + 4 = 80
    // bytes up to the page end. In colour output the first two records share 28 bytes, then the
    // clip, the next rectangle, the page end and the last SetRop have a write each.
    const Case cases[] = {
        {"mono output", false, {"ZOZEzoWrite 3 80", "ZOZEzoWrite 3 4"}},
        {"colour output",
         true,
         {"ZOZEzoWrite 3 28", "ZOZEzoWrite 3 24", "ZOZEzoWrite 3 24", "ZOZEzoWrite 3 4",
          "ZOZEzoWrite 3 4"}},
    };
    // This page lives on the stack while bare.em points to it, which is why the pointer is cleared
    // at the end of the test.
    EDTPAGE current{};
    current.number = 3;
    bare.em.currPage = &current;
    for (const Case& c : cases) {
        OPTIMIZESETUP s = colourSetup();
        s.color = c.colour ? 1 : 0;
        init(s);
        EditDoubles::resetDoubles();
        ASSERT_EQ(optimizeWrite(&bare.em, nullptr, page.data(), DWORD(page.size())), 1) << c.what;
        EXPECT_EQ(EditDoubles::callsStartingWith("ZOZEzoWrite"), c.writes) << c.what;
        EXPECT_EQ(EditDoubles::post().written, page) << c.what;
        EXPECT_EQ(state()->rop, 0xCC) << c.what << ": the raster operation of the run's SetRop";
    }
    EditDoubles::post().failWrite = true;
    init(colourSetup());
    EXPECT_EQ(optimizeWrite(&bare.em, nullptr, page.data(), DWORD(page.size())), 0)
        << "a failed write fails the run";
    EditDoubles::resetDoubles();
    bare.em.currPage = nullptr;
}

// Records that wait for a neighbour are copied: the writer may reuse its bytes at once.
TEST_F(ImageMerge, WaitingRecordsKeepTheirBytesWhenTheWriterReusesItsBuffer) {
    Image upper, lower;
    lower.y = 10;
    const Bytes first = [&] {
        Bytes b = clipRect(0, 0, 20, 10);
        append(b, photo(upper, 1));
        return b;
    }();
    Bytes second = clipRect(0, 10, 20, 20);
    append(second, photo(lower, 2));
    append(second, pageEnd());
    Bytes expected = first;
    append(expected, second);
    ASSERT_EQ(feed(expected), 1);
    const Bytes whole = output();

    init(colourSetup());
    VSTOR_ClearData(out);
    Bytes buffer = first;
    ASSERT_EQ(feed(buffer), 1);
    // The clip and the first band are still waiting at this point. A pointer kept into the
    // writer's buffer would now bring 0xEE bytes into the output.
    std::fill(buffer.begin(), buffer.end(), 0xEE);
    ASSERT_EQ(feed(second), 1);
    EXPECT_EQ(output(), whole);
    EXPECT_EQ(imagesOf(records()).size(), 1u) << "the two bands still merge";
}
