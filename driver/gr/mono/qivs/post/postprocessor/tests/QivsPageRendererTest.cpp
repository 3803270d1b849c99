// The reference decoder's page pictures: commands written by hand in the stream format, read
// back by the decoder and drawn; MMR glyphs against the T.6 vectors and the glyph coder.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/mmrenc.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsMmrDecoder.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsPagePng.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsPageRenderer.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/glyphpages/GlyphPages.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

using Bytes = std::vector<uint8_t>;
using QivsStream::PagePicture;
using QivsStream::RenderedJob;

// Commands in the stream's byte format, 2-byte coordinates.
class Stream {
  public:
    // Keeps the low eight bits, so a negative number becomes its two's complement byte: -5 is
    // written as FB. Returning the stream lets commands be chained.
    Stream& u8(uint32_t v) {
        b_.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // High byte first, and bits above the sixteenth are dropped, so negative coordinates wrap: -30
    // is written as FF E2.
    Stream& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    Stream& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    // Adds the bytes as they are, with no length in front; a command that needs one must write it
    // first.
    Stream& bytes(const Bytes& data) {
        b_.insert(b_.end(), data.begin(), data.end());
        return *this;
    }

    Stream& jobStart() { return u8(0x20).u8(0).u8(1).u8(0).u8(1).u8(0).u8(0).u8(0).u8(0); }
    // One band of the page's height unless told.
    Stream& page(uint32_t w, uint32_t h, uint32_t bandHeight = 0) {
        // A band height of 0 is replaced by h, so a page with a zero band height has to be written
        // byte by byte, as one of the framing tests does. The command opens no band; band() must
        // follow before anything is drawn.
        u8(0x22).u16(w).u16(h).u8(0).u8(60).u8(60).u16(bandHeight ? bandHeight : h);
        return u16(1000).u16(200).u16(500).u16(16).u16(0);
    }
    // Band numbers count from 0 on a page, and bandEnd() has to give the same number; the renderer
    // reports a band that starts out of turn.
    Stream& band(uint32_t n) { return u8(0x24).u16(n); }
    Stream& bandEnd(uint32_t n) { return u8(0x25).u16(n); }
    Stream& pageEnd() { return u8(0x23); }
    // 0 is black and 255 white. The level stays in force for the fills, strokes and glyphs that
    // follow.
    Stream& gray(uint8_t level) { return u8(0x66).u8(0).u8(level); }
    // A rectangle command: its right and bottom coordinates lie just past it.
    Stream& rect(uint8_t kind, int l, int t, int r, int b) {
        return u8(0x30).u8(kind).u16(l).u16(t).u16(r).u16(b);
    }
    // The rectangle of pixels l to r and t to b, both included.
    Stream& box(uint8_t kind, int l, int t, int r, int b) {
        // Kind 0 strokes through the corner pixels themselves, so it needs no correction. The
        // other kinds stop before right and bottom, so 1 is added: box(1, 0, 0, 9, 9) sends 10 and
        // 10 and marks 100 pixels.
        return kind == 0 ? rect(kind, l, t, r, b) : rect(kind, l, t, r + 1, b + 1);
    }
    // A line path of one subpath in whole pixels.
    Stream& line(uint8_t kind, const std::vector<std::pair<int, int>>& points) {
        // The size counts 2-byte values: one for the point count, two for the start and two for
        // each further point. Four points give 3 + 2 x 3 = 9. The count leaves out the start
        // point, so an empty list must not be passed.
        u8(0x31).u8(kind).u16(3 + 2 * static_cast<uint32_t>(points.size() - 1));
        u16(static_cast<uint32_t>(points.size() - 1));
        for (const auto& [x, y] : points)
            u16(x).u16(y);
        return *this;
    }
    // Two subpaths, each its own ring of points.
    Stream& rings(uint8_t kind, const std::vector<std::vector<std::pair<int, int>>>& subpaths) {
        // Begins at 1 for the zero that ends the list. Two rings of four points give 1 + 9 + 9 =
        // 19.
        uint32_t size = 1;
        for (const auto& s : subpaths)
            size += 3 + 2 * static_cast<uint32_t>(s.size() - 1);
        u8(0x31).u8(kind).u16(size);
        for (const auto& s : subpaths) {
            u16(static_cast<uint32_t>(s.size() - 1));
            for (const auto& [x, y] : s)
                u16(x).u16(y);
        }
        return u16(0);
    }
    // A Bezier path of one subpath, ended by its mark: points in 1/256 pixel, 3 bytes each;
    // an element of one point a line, of three a curve.
    Stream& bezier(uint8_t kind, std::pair<int, int> start,
                   const std::vector<std::vector<std::pair<int, int>>>& elements) {
        // Counts values and not bytes, since a coordinate takes three bytes here: 3 for the count
        // and the start point, 7 for a curve and 3 for a line. A curve followed by a line gives
        // 13.
        uint32_t size = 3;
        for (const auto& e : elements)
            size += e.size() == 3 ? 7 : 3;
        u8(0x32).u8(kind).u16(size).u16(static_cast<uint32_t>(elements.size()));
        u24(start.first).u24(start.second);
        for (const auto& e : elements) {
            // The tag tells the reader how many points follow, so an element must have exactly one
            // or three. Two points would be tagged as a line, and the second would be read as
            // something else.
            u8(e.size() == 3 ? 1 : 0);
            for (const auto& [x, y] : e)
                u24(x).u24(y);
        }
        return u16(0);
    }
    // The top byte first, then the low sixteen bits. The conversion to unsigned makes negative
    // values two's complement: -6 pixels, or -1536, is written as FF FA 00.
    Stream& u24(int v) { return u8(static_cast<uint32_t>(v) >> 16).u16(static_cast<uint32_t>(v)); }
    // The width stays in force for later strokes. Without this command a stroke is one pixel wide.
    Stream& lineWidth(uint32_t w, uint32_t pattern = 0) {
        return u8(0x61).u16(w).u32(pattern).u8(0).u8(0);
    }
    // Stays in force like the gray level, so a test that inverts something must set 0xCC again
    // before painting normally.
    Stream& rop(uint8_t r) { return u8(0x60).u8(r); }
    Stream& span(uint8_t mode, int y, int x1, int x2) {
        // The length of 6 covers the three 2-byte values behind it. The row comes before the two
        // columns, and both end columns belong to the span.
        return u8(0x33).u8(mode).u32(6).u16(y).u16(x1).u16(x2);
    }
    Stream& clipReset() { return u8(0x64); }
    Stream& glyph(uint8_t flags, int x, int y, uint32_t w, uint32_t h, const Bytes& data) {
        u8(0x43).u8(flags);
        // Bit 0x04 selects a relative place in two signed bytes. The offset is subtracted from the
        // previous glyph's place: after a glyph at x 10, an offset of -5 puts the next one at 15.
        if (flags & 0x04)
            u8(x).u8(y);
        else
            u16(x).u16(y);
        // The data must hold h rows of the given width unless bit 0x08 marks it as MMR code; a
        // plain glyph 32 wide takes 4 bytes a row.
        return u16(w).u16(h).u32(static_cast<uint32_t>(data.size())).bytes(data);
    }
    // Moves the bytes out, so a stream can be taken once. render(Stream&) and onePage() do this to
    // the stream they are given.
    Bytes take() { return std::move(b_); }

  private:
    Bytes b_;
};

RenderedJob render(const Bytes& bytes, const QivsStream::RenderOptions& options = {}) {
    // Decoding and drawing are separate steps. The tests of faulty pages send streams that decode
    // correctly, so their faults show in the error of the returned job and not here.
    const QivsStream::DecodedCommands decoded = QivsStream::decodeCommands(bytes);
    EXPECT_TRUE(decoded.ok()) << decoded.error << " at " << decoded.errorOffset;
    return QivsStream::renderPages(decoded.commands, options);
}
RenderedJob render(Stream& s) {
    return render(s.take());
}

// The picture of one page drawn by the commands between its band start and band end.
PagePicture onePage(Stream& s, uint32_t w = 100, uint32_t h = 100) {
    // Puts the body into a full job with one page and one band, so a test writes just the drawing
    // commands. The body must therefore not contain framing of its own, and s is used up.
    Stream framed;
    framed.jobStart().page(w, h).band(0).bytes(s.take()).bandEnd(0).pageEnd().u8(0x04);
    const RenderedJob job = render(framed);
    EXPECT_TRUE(job.ok()) << job.error;
    // After a failed rendering a blank page of the same size is returned, so the pixel checks that
    // follow fail instead of reading a missing page.
    return job.pages.empty() ? PagePicture(w, h) : job.pages.front();
}

// The bounds of markedIn() are inclusive, hence the - 1.
size_t marked(const PagePicture& p) {
    return p.markedIn(0, 0, p.width - 1, p.height - 1);
}

// A filled or clipping rectangle ends before its right and bottom coordinates, as the writers'
// rectangles do; a stroked one runs through the centres of the pixels its corners name.
TEST(QivsPageRenderer, RectanglesFillUpToTheirRightAndBottomCoordinates) {
    Stream s;
    // The first fill covers columns 10 to 29 and rows 20 to 39, 400 pixels. The clip comes after
    // it and cuts just the last rectangle, to 10 columns and 4 rows.
    s.gray(0).rect(1, 10, 20, 30, 40).rect(5, 50, 0, 60, 90).rect(1, 40, 0, 99, 4);
    const PagePicture p = onePage(s);
    EXPECT_EQ(p.markedIn(10, 20, 29, 39), 20u * 20u);
    EXPECT_FALSE(p.marked(30, 20));
    EXPECT_FALSE(p.marked(10, 40));
    EXPECT_EQ(p.markedIn(40, 0, 99, 4), 10u * 4u) << "clipped to columns 50 to 59, rows 0 to 3";
    EXPECT_EQ(marked(p), 20u * 20u + 40u);
    Stream stroke;
    stroke.rect(0, 10, 20, 30, 40);
    const PagePicture q = onePage(stroke);
    EXPECT_TRUE(q.marked(10, 20) && q.marked(30, 40)) << "a hairline through both corners";
    // Each side runs from one corner pixel to the next, 21 pixels with both ends. Four sides share
    // four corners, so 4 x 21 - 4 = 80.
    EXPECT_EQ(marked(q), 4u * 20u);
}

TEST(QivsPageRenderer, GrayLevelsMarkByTheirDensity) {
    struct Case {
        uint8_t level;
        double density;
    };
    for (const Case c :
         {Case{0, 1.0}, Case{64, 0.75}, Case{128, 0.5}, Case{192, 0.25}, Case{255, 0.0}}) {
        Stream s;
        s.gray(c.level).box(1, 0, 0, 63, 63);
        // The box holds 64 x 64 = 4096 pixels. The marks come from a pattern of whole pixels, so
        // the share is compared with a tolerance: 0.07 is about 286 pixels.
        const double density = marked(onePage(s)) / 4096.0;
        EXPECT_NEAR(density, c.density, 0.07) << "level " << int(c.level);
    }
}

// Raster operations work on colour values, white all ones: a white pattern XOR the page
// inverts it, a black one leaves it.
TEST(QivsPageRenderer, WhitePaintsOverBlackAndAnInvertingOperationInverts) {
    Stream s;
    // Level 255 is still in force for the inverting box below: its pattern is white, all ones, and
    // flips what lies under it.
    s.gray(0).box(1, 0, 0, 49, 49).gray(255).box(1, 10, 10, 19, 19);
    s.u8(0x60).u8(0x5A).box(1, 40, 40, 59, 59);  // pattern XOR destination
    // The operation is still XOR here. Black is all zeros and changes nothing, so the box leaves
    // no mark on the white page.
    s.gray(0).box(1, 0, 60, 9, 69);
    const PagePicture p = onePage(s);
    EXPECT_EQ(p.markedIn(10, 10, 19, 19), 0u);
    EXPECT_EQ(p.markedIn(40, 40, 49, 49), 0u) << "black inverted";
    EXPECT_EQ(p.markedIn(50, 50, 59, 59), 100u) << "white inverted";
    EXPECT_EQ(p.markedIn(0, 60, 9, 69), 0u) << "black XOR white stays white";
}

TEST(QivsPageRenderer, PathsFillByTheirRule) {
    // Both rings run in the same direction, so a point in the inner square is enclosed twice: an
    // even number, outside by the first rule, but a winding number of 2, inside by the second.
    const std::vector<std::vector<std::pair<int, int>>> square = {
        {{10, 10}, {50, 10}, {50, 50}, {10, 50}}, {{20, 20}, {40, 20}, {40, 40}, {20, 40}}};
    Stream evenOdd, winding;
    evenOdd.rings(1, square);
    winding.rings(2, square);
    const PagePicture e = onePage(evenOdd), w = onePage(winding);
    EXPECT_FALSE(e.marked(30, 30)) << "the hole of the even-odd rule";
    EXPECT_TRUE(e.marked(15, 15));
    EXPECT_TRUE(w.marked(30, 30)) << "both rings turn the same way";
    EXPECT_EQ(marked(w), 40u * 40u) << "the right and lower edges lie outside";
    // A triangle: its inside marked, its outside not.
    Stream triangle;
    triangle.line(1, {{10, 10}, {90, 10}, {10, 90}});
    // The long side lies on x + y = 100, so (20, 20) is inside and (80, 80) is outside.
    const PagePicture t = onePage(triangle);
    EXPECT_TRUE(t.marked(20, 20));
    EXPECT_FALSE(t.marked(80, 80));
}

TEST(QivsPageRenderer, StrokesFollowTheLineWidth) {
    Stream hair, wide;
    hair.line(0, {{10, 50}, {90, 50}});
    // A width of 9 reaches 4 pixels to either side of row 50, rows 46 to 54. Row 57 is checked
    // instead of 55, which leaves the edge itself a little room.
    wide.u8(0x61).u16(9).u32(0).u8(0).u8(0).line(0, {{10, 50}, {90, 50}});
    const PagePicture h = onePage(hair), w = onePage(wide);
    EXPECT_EQ(h.markedIn(0, 0, 99, 99), 81u) << "a one-pixel line from 10 to 90";
    EXPECT_TRUE(w.marked(50, 46));
    EXPECT_TRUE(w.marked(50, 54));
    EXPECT_FALSE(w.marked(50, 57));
}

TEST(QivsPageRenderer, ClipsLimitWhatFollowsUntilTheyAreReset) {
    Stream s;
    // The same 100-pixel-wide fill is sent under the clip and after its reset: 50 columns are
    // marked the first time and 100 the second, ten rows each.
    s.box(5, 0, 0, 49, 99).box(1, 0, 0, 99, 9).clipReset().box(1, 0, 90, 99, 99);
    const PagePicture p = onePage(s);
    EXPECT_EQ(p.markedIn(0, 0, 99, 9), 50u * 10u);
    EXPECT_EQ(p.markedIn(0, 90, 99, 99), 100u * 10u);
}

TEST(QivsPageRenderer, SpansSingleAndEncodedAndAsClip) {
    Stream s;
    s.span(0, 3, 10, 19);
    // The block of one span {y 10, x1 5, x2 5}.
    s.u8(0x33).u8(0x04).u32(13).bytes({0, 0, 0, 0, 0, 0x0C, 0, 0x0D, 0x0A, 0x50, 0, 0, 0});
    const PagePicture p = onePage(s);
    // Both end columns count: 10 to 19 are ten pixels. The encoded span adds one pixel, which
    // makes the 11 below.
    EXPECT_EQ(p.markedIn(10, 3, 19, 3), 10u);
    EXPECT_TRUE(p.marked(5, 10));
    EXPECT_EQ(marked(p), 11u);

    Stream clipped;
    // Mode 1 makes the span a clip instead of drawing it, so the fill of the whole page leaves row
    // 50 alone.
    clipped.span(1, 50, 0, 99).box(1, 0, 0, 99, 99);
    EXPECT_EQ(marked(onePage(clipped)), 100u) << "a single-span clip leaves one row";
}

// The printer draws a band into the band's own rows: a shape sent in one band marks only its
// rows there, an inverting one sent in both bands inverts each row once, and a band starts
// with no clip.
TEST(QivsPageRenderer, ABandMarksOnlyItsOwnRows) {
    Stream s;
    // A page of 20 rows in bands of 10: band 0 owns rows 0 to 9 and band 1 rows 10 to 19.
    s.jobStart().page(40, 20, 10);
    // The clip to columns 0 to 4 is sent last in band 0, so it cuts nothing there. If it lasted
    // into band 1, the boxes at columns 20 and 30 would leave no mark.
    s.band(0).box(1, 0, 0, 9, 19).rop(0x5A).gray(255).box(1, 20, 0, 29, 19).box(5, 0, 0, 4, 19);
    // No gray level is sent before the inverting box, so the white of band 0 has to carry over; a
    // black pattern would leave rows 10 to 19 white and the count at 100 instead of 200.
    s.bandEnd(0).band(1).rop(0x5A).box(1, 20, 0, 29, 19).rop(0xCC).gray(0).box(1, 30, 0, 39, 19);
    s.bandEnd(1).pageEnd().u8(0x04);
    const RenderedJob job = render(s);
    ASSERT_TRUE(job.ok()) << job.error;
    ASSERT_EQ(job.pages.size(), 1u);
    const PagePicture& p = job.pages[0];
    EXPECT_EQ(p.markedIn(0, 0, 9, 9), 100u);
    EXPECT_EQ(p.markedIn(0, 10, 9, 19), 0u) << "sent in band 0 alone";
    EXPECT_EQ(p.markedIn(20, 0, 29, 19), 200u) << "each row inverted once";
    // The box asks for rows 0 to 19, but it is sent in band 1, so 10 of its rows are marked.
    EXPECT_EQ(p.markedIn(30, 0, 39, 19), 100u) << "the clip of band 0 is gone in band 1";
    EXPECT_EQ(p.markedIn(30, 10, 39, 19), 100u);
}

TEST(QivsPageRenderer, StoredObjectsAreDrawnByNumber) {
    Stream s;
    s.u8(0x70).u16(1).box(1, 0, 0, 9, 9).u8(0x72).u16(1);
    EXPECT_EQ(marked(onePage(s)), 100u);
    Stream undefined;
    undefined.jobStart().page(10, 10).band(0).u8(0x72).u16(7);
    // Object 7 was not defined on this stream, and the error has to name its number. The band is
    // left open on purpose: rendering stops at the object before the missing end matters.
    EXPECT_NE(render(undefined).error.find("object 7"), std::string::npos);
}

TEST(QivsPageRenderer, GlyphsTakeTheirPlaceAbsoluteAndRelative) {
    // Two rows of 32 pixels: the first 8 pixels of row 0 and the last pixel of row 1.
    const Bytes rows = {0xFF, 0, 0, 0, 0, 0, 0, 0x01};
    Stream s;
    // The offset of -5 is subtracted from x 10, so the second glyph starts at 15, in the same
    // rows.
    s.glyph(0x00, 10, 20, 32, 2, rows).glyph(0x04, -5, 0, 32, 2, rows);  // 5 to the right
    const PagePicture p = onePage(s);
    EXPECT_EQ(p.markedIn(10, 20, 17, 20), 8u);
    EXPECT_TRUE(p.marked(41, 21));
    EXPECT_EQ(p.markedIn(15, 20, 22, 20), 8u);
    EXPECT_TRUE(p.marked(46, 21));
    // Row 20 has columns 10 to 17 and 15 to 22, together 13 pixels, and row 21 has the two single
    // pixels at 41 and 46.
    EXPECT_EQ(marked(p), 13u + 2u) << "the first rows overlap in three pixels";
}

TEST(QivsPageRenderer, RegisteredCharactersArePlacedByIdInTheirFont) {
    Stream s;
    // Register character 0x0102 in font 3: 32 x 1, the first 4 pixels marked; select font 3.
    s.u8(0x42).u8(0x00).u16(3).u16(1).u8(0x02).u8(0x01).u16(32).u16(1).u32(4).bytes(
        {0xF0, 0, 0, 0});
    s.u8(0x41).u8(0x00).u16(3);
    // Bit 0x02 says that an id follows instead of size and data. The id is sent low byte first, so
    // 02 01 means 0x0102, and it is looked up in the font selected last.
    s.u8(0x43).u8(0x02).u16(50).u16(60).u8(0x02).u8(0x01);
    const PagePicture p = onePage(s);
    EXPECT_EQ(p.markedIn(50, 60, 53, 60), 4u);
    EXPECT_EQ(marked(p), 4u);

    Stream other;
    // Font 4 is selected and nothing was registered in it, so the same id has no glyph here.
    other.jobStart().page(100, 100).band(0).u8(0x41).u8(0x00).u16(4);
    other.u8(0x43).u8(0x02).u16(50).u16(60).u8(0x02).u8(0x01);
    EXPECT_NE(render(other).error.find("not registered"), std::string::npos);
}

TEST(QivsPageRenderer, AFormIsPaintedOntoThePage) {
    Stream form;
    // A form is a complete job stream with its own start, page and end, sent inside the page with
    // its length in front.
    form.jobStart().page(100, 100).band(0).box(1, 0, 0, 9, 9).bandEnd(0).pageEnd().u8(0x04);
    const Bytes formBytes = form.take();
    Stream s;
    s.u8(0x90).u8(0).u16(1).u32(static_cast<uint32_t>(formBytes.size())).bytes(formBytes);
    // Storing the form draws nothing; this command paints it by its number. The 100 marks are the
    // 10 x 10 box on the form's page.
    s.u8(0x92).u16(1);
    EXPECT_EQ(marked(onePage(s)), 100u);
}

TEST(QivsPageRenderer, FramingFaultsEndTheRenderingAndKeepTheEarlierPages) {
    struct Case {
        const char* name;
        Bytes tail;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"a band out of order", {0x24, 0, 1}, "band 1 starts"},
        {"a page end inside a band", {0x24, 0, 0, 0x23}, "inside band"},
        {"a page inside a page",
         {0x22, 0, 10, 0, 10, 0, 60, 60, 0, 10, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0,
          0x22, 0, 10, 0, 10, 0, 60, 60, 0, 10, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0},
         "inside a page"},
        {"a band height of 0",
         {0x22, 0, 10, 0, 10, 0, 60, 60, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0},
         "band height"},
    };
    // Each fault is tried with and without drawing, because both ways have to stop at the same
    // place with the same message.
    for (const Case& c : cases)
        for (const bool draw : {true, false}) {
            Stream s;
            s.jobStart().page(10, 10).band(0).bandEnd(0).pageEnd();
            // Tails that start with 0x22 bring their own page start. The others need an open page
            // for the fault to lie in the bands and not in a missing page.
            if (c.tail.front() != 0x22)
                s.page(10, 10);
            s.bytes(c.tail);
            const RenderedJob job = render(s.take(), {draw, nullptr});
            EXPECT_NE(job.error.find(c.error), std::string::npos)
                << c.name << (draw ? "" : ", not drawn") << ": " << job.error;
            // The page before the fault was complete, so its picture is kept when pages are drawn.
            // Without drawing there is no picture, but its size is still recorded.
            EXPECT_EQ(job.pages.size(), draw ? 1u : 0u) << c.name;
            EXPECT_GE(job.sizes.size(), 1u) << c.name;
        }
}

// Without pictures the same faults end the reading: what refers to what was never defined, and
// data a picture could not be drawn from.
TEST(QivsPageRenderer, FollowingThePagesWithoutDrawingChecksWhatDrawingChecks) {
    struct Case {
        const char* name;
        Bytes body;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"an undefined object", {0x72, 0, 7}, "object 7"},
        {"an unregistered character",
         {0x41, 0x00, 0, 4, 0x43, 0x02, 0, 50, 0, 60, 0x02, 0x01},
         "not registered"},
        {"an MMR glyph that ends inside its row",
         {0x43, 0x08, 0, 1, 0, 1, 0, 32, 0, 1, 0, 0, 0, 2, 0x26, 0xA0},
         "MMR glyph"},
        {"an undefined form", {0x92, 0, 3}, "form 3"},
    };
    for (const Case& c : cases) {
        Stream s;
        // The stream ends inside the band. The fault in the body must be found before that end is
        // reached.
        s.jobStart().page(100, 100).band(0).bytes(c.body);
        const RenderedJob job = render(s.take(), {false, nullptr});
        // The MMR case sends the first two of the three code bytes which the decoder test at the
        // end of the file uses for a row of 32 pixels, so its row cannot be completed.
        EXPECT_NE(job.error.find(c.error), std::string::npos) << c.name << ": " << job.error;
        EXPECT_TRUE(job.pages.empty()) << c.name;
    }
    // A whole job: its page sizes, no pictures.
    Stream whole;
    whole.jobStart().page(30, 20).band(0).box(1, 0, 0, 9, 9).bandEnd(0).pageEnd();
    whole.page(40, 10).band(0).bandEnd(0).pageEnd().u8(0x04);
    const RenderedJob job = render(whole.take(), {false, nullptr});
    ASSERT_TRUE(job.ok()) << job.error;
    // Page sizes are collected even when no picture is made, one for each page start.
    ASSERT_EQ(job.sizes.size(), 2u);
    EXPECT_EQ(job.sizes[1].width, 40);
    EXPECT_EQ(job.sizes[1].height, 10);
    EXPECT_TRUE(job.pages.empty());
}

TEST(QivsPageRenderer, PagesHandedOnAsTheyEndAreNotKept) {
    Stream s;
    s.jobStart().page(30, 20).band(0).box(1, 0, 0, 9, 9).bandEnd(0).pageEnd();
    s.page(30, 20).band(0).box(1, 0, 0, 1, 1).bandEnd(0).pageEnd().u8(0x04);
    std::vector<size_t> marks;
    QivsStream::RenderOptions options;
    // The picture is passed by rvalue to the receiver. Its index counts from 0, which the
    // comparison with the number of pages received so far checks.
    options.onPage = [&](size_t index, PagePicture&& page) {
        EXPECT_EQ(index, marks.size());
        marks.push_back(marked(page));
    };
    const RenderedJob job = render(s.take(), options);
    ASSERT_TRUE(job.ok()) << job.error;
    // With a receiver the job keeps no pictures, so a long job need not hold its pages in memory.
    EXPECT_TRUE(job.pages.empty());
    // A 10 x 10 box on the first page and a 2 x 2 box on the second.
    EXPECT_EQ(marks, (std::vector<size_t>{100u, 4u}));
}

TEST(QivsPageRenderer, WhatThePictureCannotShowIsNamedOnce) {
    Stream s;
    // Two glyph commands that differ in their last byte. Both are of a kind the renderer leaves
    // out, and the second must not add another warning. The job still counts as rendered.
    s.u8(0x43).u8(0x01).u16(1).u16(1).u8(0x41).u8(0x42);
    s.u8(0x43).u8(0x01).u16(1).u16(1).u8(0x41).u8(0x43);
    Stream framed;
    framed.jobStart().page(10, 10).band(0).bytes(s.take()).bandEnd(0).pageEnd();
    const RenderedJob job = render(framed);
    ASSERT_TRUE(job.ok()) << job.error;
    EXPECT_EQ(job.warnings.size(), 1u);
}

TEST(QivsPageRenderer, ImagesMarkTheirPixelsInPlaceOrScaled) {
    Stream s;
    // A 1-bit bit-block of 16 x 2 at (10, 10): the left half of row 0 and the last pixel of row 1.
    s.u8(0x50).u8(0x00).u16(10).u16(10).u16(16).u16(2).u32(4).bytes({0xFF, 0x00, 0x00, 0x01});
    // An 8-bit gray image of 2 x 1 (black, white) scaled to 20 x 10 at (40, 40).
    s.u8(0x51).u8(0x02).u8(0).u16(2).u16(1).u16(40).u16(40).u16(20).u16(10).u32(2).bytes({0, 255});
    // A 1-bit image with a gray palette (white, black): 8 x 1 scaled to 8 x 4 at (80, 80).
    s.u8(0x51).u8(0x00).u8(1).u16(8).u16(1).u16(80).u16(80).u16(8).u16(4).bytes({255, 0});
    // One byte of pixels, 0F: the first four take palette entry 0, white, and the last four entry
    // 1, black. Each row is repeated four times, so columns 84 to 87 get 16 marks.
    s.u32(1).u8(0x0F);
    const PagePicture p = onePage(s);
    EXPECT_EQ(p.markedIn(10, 10, 25, 10), 8u);
    // The same count over half the width shows that the eight marks of the row are its left ones.
    EXPECT_EQ(p.markedIn(10, 10, 17, 10), 8u);
    EXPECT_TRUE(p.marked(25, 11));
    // Two source pixels over 20 x 10 give each one 10 x 10 pixels.
    EXPECT_EQ(p.markedIn(40, 40, 49, 49), 100u) << "the black source pixel";
    EXPECT_EQ(p.markedIn(50, 40, 59, 49), 0u) << "the white one";
    EXPECT_EQ(p.markedIn(80, 80, 83, 83), 0u);
    EXPECT_EQ(p.markedIn(84, 80, 87, 83), 16u);
    EXPECT_EQ(marked(p), 8u + 1u + 100u + 16u);
}

// ---- pinned pictures: small pages drawn pixel for pixel, rows top first, '#' marked ----

std::string art(const PagePicture& p) {
    // Rows are separated by line feeds, the last row included, so a picture literal must end with
    // one too.
    std::string out;
    for (int64_t y = 0; y < p.height; ++y) {
        for (int64_t x = 0; x < p.width; ++x)
            out += p.marked(x, y) ? '#' : '.';
        out += '\n';
    }
    return out;
}

// A stream with the picture it has to give. The stream is held by value and used up when the case
// is drawn.
struct PinnedCase {
    const char* name;
    Stream stream;
    const char* picture;
};

// Takes the cases by non-const reference because onePage() empties their streams; a list can be
// checked once.
void expectPictures(std::vector<PinnedCase>& cases) {
    for (PinnedCase& c : cases) {
        // The picture literals have 40 columns and 24 rows to match this page size. Changing it
        // means changing them all.
        const std::string drawn = art(onePage(c.stream, 40, 24));
        // The drawn page is printed in the form of the literals, so a difference can be seen row
        // by row.
        EXPECT_EQ(drawn, c.picture) << c.name << ", drawn:\n" << drawn;
    }
}

TEST(QivsPagePictures, FilledBezierPaths) {
    std::vector<PinnedCase> cases(3);
    // A closed curve filled by the winding rule in black.
    cases[0].name = "a winding fill";
    // Points are in 1/256 pixel: 36 * 256 + 128 is column 36.5 and 22 * 256 + 64 is row 22.25. The
    // path ends at its last point, and the fill closes it back to (2, 20).
    cases[0].stream.bezier(2, {2 * 256, 20 * 256},
                           {{{6 * 256, 0}, {30 * 256, 4 * 256}, {36 * 256 + 128, 18 * 256}},
                            {{20 * 256, 22 * 256 + 64}}});
    cases[0].picture =
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        ".............##########.................\n"
        "...........###############..............\n"
        ".........###################............\n"
        "........######################..........\n"
        ".......########################.........\n"
        "......###########################.......\n"
        ".....#############################......\n"
        ".....#############################......\n"
        "....###############################.....\n"
        "....################################....\n"
        "...#################################....\n"
        "...##################################...\n"
        "...##############################.......\n"
        "..###########################...........\n"
        "..........###############...............\n"
        "..................###...................\n"
        "........................................\n";
    // The same curve at half gray, filled by the even-odd rule and stroked 3 pixels wide.
    cases[1].name = "a gray fill and stroke";
    // The stroke takes the gray level as well, and the pattern is tied to the page and not to the
    // shape: a marked pixel has an odd sum of column and row, so fill and stroke join without a
    // seam. The stroke adds about 1.5 pixels outside the outline.
    cases[1].stream.gray(128).lineWidth(3).bezier(
        3, {2 * 256, 20 * 256},
        {{{6 * 256, 0}, {30 * 256, 4 * 256}, {36 * 256 + 128, 18 * 256}}, {{20 * 256, 22 * 256}}});
    cases[1].picture =
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "................#.#.#...................\n"
        ".............#.#.#.#.#.#................\n"
        "..........#.#.#.#.#.#.#.#.#.............\n"
        ".........#.#.#.#.#.#.#.#.#.#.#..........\n"
        "........#.#.#.#.#.#.#.#.#.#.#.#.........\n"
        ".......#.#.#.#.#.#.#.#.#.#.#.#.#........\n"
        "......#.#.#.#.#.#.#.#.#.#.#.#.#.#.......\n"
        ".....#.#.#.#.#.#.#.#.#.#.#.#.#.#.#......\n"
        "....#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.....\n"
        "...#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#....\n"
        "....#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...\n"
        "...#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#..\n"
        "..#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...\n"
        "...#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#..\n"
        "..#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#...\n"
        ".#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#......\n"
        "..#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.........\n"
        ".......#.#.#.#.#.#.#.#.#.#..............\n"
        "................#.#.#.#.................\n";
    // A self-crossing curve: its loop is a hole by the even-odd rule.
    cases[2].name = "an even-odd loop";
    // The two arms cross near column 21. The second control point lies above the page, at y -6,
    // and is written in two's complement; the curve itself stays between rows 4 and 20.
    cases[2].stream.bezier(1, {4 * 256, 4 * 256},
                           {{{40 * 256, 30 * 256}, {40 * 256, -6 * 256}, {4 * 256, 20 * 256}}});
    cases[2].picture =
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "....##..................................\n"
        "....####................................\n"
        "....#####...............................\n"
        "....#######.............................\n"
        "....########............................\n"
        "....##########..........................\n"
        "....############.....##########.........\n"
        "....###########################.........\n"
        "....############.....##########.........\n"
        "....##########..........................\n"
        "....########............................\n"
        "....#######.............................\n"
        "....#####...............................\n"
        "....####................................\n"
        "....##..................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n";
    expectPictures(cases);
}

TEST(QivsPagePictures, StrokedRectanglesDashesAndHairlines) {
    std::vector<PinnedCase> cases(3);
    cases[0].name = "a rectangle stroked 3 pixels wide, its dash pattern not drawn";
    // Kind 0 keeps the corners as given, so the lines are centred on columns 4 and 33 and rows 3
    // and 19 and cover one pixel to either side, which gives columns 3 to 34 and rows 2 to 20. The
    // pattern is sent, and the picture pins that the lines stay unbroken.
    cases[0].stream.lineWidth(3, 0xF0F0F0F0).box(0, 4, 3, 33, 19);
    cases[0].picture =
        "........................................\n"
        "........................................\n"
        "...################################.....\n"
        "...################################.....\n"
        "...################################.....\n"
        "...###..........................###.....\n"
        "...###..........................###.....\n"
        "...###..........................###.....\n"
        "...###..........................###.....\n"
        "...###..........................###.....\n"
        "...###..........................###.....\n"
        "...###..........................###.....\n"
        "...###..........................###.....\n"
        "...###..........................###.....\n"
        "...###..........................###.....\n"
        "...###..........................###.....\n"
        "...###..........................###.....\n"
        "...###..........................###.....\n"
        "...################################.....\n"
        "...################################.....\n"
        "...################################.....\n"
        "........................................\n"
        "........................................\n"
        "........................................\n";
    // Dashes as the writer sends them: one subpath a dash, stroked 2 pixels wide.
    cases[1].name = "the dashes of a rectangle";
    // An even width takes the named pixel and the one before it: the line at y 3 covers rows 2 and
    // 3. The subpaths of three points come out closed, and the diagonals in the picture run from
    // their last point back to their first.
    cases[1].stream.lineWidth(2).rings(0, {{{4, 3}, {14, 3}},
                                           {{20, 3}, {33, 3}, {33, 8}},
                                           {{33, 14}, {33, 19}, {24, 19}},
                                           {{16, 19}, {4, 19}, {4, 12}}});
    cases[1].picture =
        "........................................\n"
        "........................................\n"
        "....##########......#############.......\n"
        "....###########....###############......\n"
        "....................######......##......\n"
        ".......................#####....##......\n"
        "..........................#####.##......\n"
        "............................######......\n"
        "...............................###......\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "...###..................................\n"
        "...#####................................\n"
        "...##.####.....................###......\n"
        "...##...####..................####......\n"
        "...##....####...............######......\n"
        "...##......####...........####..##......\n"
        "...##############.......##########......\n"
        "....#############......###########......\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n";
    cases[2].name = "hairlines steep and shallow";
    // No line width is sent, so one pixel is marked per column on the shallow sides and one per
    // row on the steep one. The path has no closing zero and stays open: nothing joins (2, 4) to
    // (1, 1).
    cases[2].stream.line(0, {{1, 1}, {38, 9}, {30, 22}, {2, 4}});
    cases[2].picture =
        "........................................\n"
        ".###....................................\n"
        "....####................................\n"
        "........#####...........................\n"
        "..#..........#####......................\n"
        "...##.............####..................\n"
        ".....#................#####.............\n"
        "......##...................#####........\n"
        "........##......................####....\n"
        "..........#.........................###.\n"
        "...........##........................#..\n"
        ".............#.......................#..\n"
        "..............##....................#...\n"
        "................#...................#...\n"
        ".................##................#....\n"
        "...................#..............#.....\n"
        "....................##............#.....\n"
        "......................##.........#......\n"
        "........................#.......#.......\n"
        ".........................##.....#.......\n"
        "...........................#...#........\n"
        "............................##.#........\n"
        "..............................#.........\n"
        "........................................\n";
    expectPictures(cases);
}

TEST(QivsPagePictures, ClippedSpansAndFills) {
    std::vector<PinnedCase> cases(3);
    // A triangle clip by the winding rule; spans through it, then a gray rectangle.
    cases[0].name = "spans and a fill through a path clip";
    // Kind 6 makes the triangle a clip. The two spans ask for columns 0 to 39 and 5 to 35 in
    // black, and the triangle cuts them to 3 to 19 and 6 to 30. The gray level is sent after them,
    // so just the rectangle shows the pattern.
    cases[0]
        .stream.line(6, {{2, 2}, {38, 6}, {10, 22}})
        .span(0, 4, 0, 39)
        .span(0, 10, 5, 35)
        .gray(64)
        .box(1, 0, 12, 39, 20);
    cases[0].picture =
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "...#################....................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "......#########################.........\n"
        "........................................\n"
        ".......#.#.#.#.#.#.#.#.#.#.#............\n"
        ".......###################..............\n"
        ".......#.#.#.#.#.#.#.#.#................\n"
        "........###############.................\n"
        ".........#.#.#.#.#.#....................\n"
        "........###########.....................\n"
        ".........#.#.#.#........................\n"
        ".........#######........................\n"
        "...........#.#..........................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n";
    // Half-gray XOR over black and white through a rectangle clip.
    cases[1].name = "an inverting fill through a rectangle clip";
    // Black pattern pixels leave the page as it is and white ones flip it. The marks are therefore
    // the pattern itself over the black half and its opposite over the white half, which makes
    // columns 19 and 20 equal in each row: both marked in row 4, both blank in row 5. The clip
    // limits this to columns 6 to 30 and rows 4 to 18.
    cases[1]
        .stream.box(1, 0, 0, 19, 23)
        .box(5, 6, 4, 30, 18)
        .rop(0x5A)
        .gray(128)
        .box(1, 2, 2, 37, 21);
    cases[1].picture =
        "####################....................\n"
        "####################....................\n"
        "####################....................\n"
        "####################....................\n"
        "######.#.#.#.#.#.#.##.#.#.#.#.#.........\n"
        "#######.#.#.#.#.#.#..#.#.#.#.#..........\n"
        "######.#.#.#.#.#.#.##.#.#.#.#.#.........\n"
        "#######.#.#.#.#.#.#..#.#.#.#.#..........\n"
        "######.#.#.#.#.#.#.##.#.#.#.#.#.........\n"
        "#######.#.#.#.#.#.#..#.#.#.#.#..........\n"
        "######.#.#.#.#.#.#.##.#.#.#.#.#.........\n"
        "#######.#.#.#.#.#.#..#.#.#.#.#..........\n"
        "######.#.#.#.#.#.#.##.#.#.#.#.#.........\n"
        "#######.#.#.#.#.#.#..#.#.#.#.#..........\n"
        "######.#.#.#.#.#.#.##.#.#.#.#.#.........\n"
        "#######.#.#.#.#.#.#..#.#.#.#.#..........\n"
        "######.#.#.#.#.#.#.##.#.#.#.#.#.........\n"
        "#######.#.#.#.#.#.#..#.#.#.#.#..........\n"
        "######.#.#.#.#.#.#.##.#.#.#.#.#.........\n"
        "####################....................\n"
        "####################....................\n"
        "####################....................\n"
        "####################....................\n"
        "####################....................\n";
    // A clip of one span leaves one row of a filled box.
    cases[2].name = "a span clip";
    // The span clip leaves columns 3 to 30 of row 7. Resetting the clip does not reset the gray
    // level, so the last span comes out in gray too: 8, 10 and 12 of the columns 8 to 12.
    cases[2].stream.span(1, 7, 3, 30).gray(192).box(1, 0, 0, 39, 23).clipReset().span(0, 15, 8, 12);
    cases[2].picture =
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "....#.#.#.#.#.#.#.#.#.#.#.#.#.#.........\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........#.#.#...........................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n";
    expectPictures(cases);
}

TEST(QivsPagePictures, GlyphsPlainCodedAndRegistered) {
    // 32 x 4: a slanted stroke over a bar.
    const Bytes rows = {0xF0, 0x0F, 0xFF, 0x81, 0x3C, 0x00, 0x18, 0xFF,
                        0x0F, 0xF0, 0x00, 0x7E, 0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<PinnedCase> cases(3);
    cases[0].name = "a plain glyph, a relative one over it in gray";
    // The relative offset is subtracted: (3, 2) less (-6, -3) puts the second glyph at (9, 5). Its
    // gray also paints white, so it breaks up the bar of the first glyph in row 5. It would reach
    // column 40, and that last column falls off the page.
    cases[0].stream.glyph(0x00, 3, 2, 32, 4, rows).gray(128).glyph(0x04, -6, -3, 32, 4, rows);
    cases[0].picture =
        "........................................\n"
        "........................................\n"
        "...####........#############......#.....\n"
        ".....####.............##...########.....\n"
        ".......########.............######......\n"
        "...######.#.#########.#.#.#.#.#.#.#.....\n"
        "...........#.#...............#...#.#.#.#\n"
        "..............#.#.#.#.............#.#.#.\n"
        ".........#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n";
    cases[1].name = "white glyphs XOR a black bar, through a clip";
    // White glyph pixels under XOR flip the page: marks appear on white in rows 6, 7 and 16 and
    // holes in the black bar between. The clip keeps columns 0 to 9 and 30 to 39 of the bar whole.
    // Operation and level are then set back, and the last glyph, flag 0x08, is MMR code for eight
    // marked pixels, drawn in row 20.
    cases[1]
        .stream.box(1, 0, 8, 39, 15)
        .box(5, 10, 0, 29, 23)
        .gray(255)
        .rop(0x66)
        .glyph(0x00, 1, 6, 32, 4, rows)
        .glyph(0x00, 7, 13, 32, 4, rows)
        .rop(0xCC)
        .gray(0)
        .glyph(0x08, 12, 20, 8, 1, {0x33, 0x02, 0xE0});
    cases[1].picture =
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        ".............#############..............\n"
        "....................##...#####..........\n"
        "##########...#############....##########\n"
        "##########....................##########\n"
        "########################################\n"
        "########################################\n"
        "########################################\n"
        "##########.########...........##########\n"
        "##########...#############..############\n"
        "###########........#####################\n"
        "..........####################..........\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "............########....................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n";
    // A registered character of 32 x 2, put twice by its id.
    cases[2].name = "a registered character";
    // Registers one character for font 3: its id low byte first, then its size and 8 bytes for two
    // rows of 32 pixels. The font must be selected before the character is put by its id.
    cases[2].stream.u8(0x42).u8(0x00).u16(3).u16(1).u8(0x02).u8(0x01).u16(32).u16(2).u32(8).bytes(
        {0xF3, 0xC0, 0x00, 0x01, 0x18, 0x00, 0x80, 0x03});
    cases[2].stream.u8(0x41).u8(0x00).u16(3);
    cases[2].stream.u8(0x43).u8(0x02).u16(2).u16(5).u8(0x02).u8(0x01);
    // Flag 0x06 joins the relative place with the id. FB and F6 are -5 and -10, so the second
    // character goes from (2, 5) to (7, 15).
    cases[2].stream.u8(0x43).u8(0x06).u8(0xFB).u8(0xF6).u8(0x02).u8(0x01);
    cases[2].picture =
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "..####..####.....................#......\n"
        ".....##...........#.............##......\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        ".......####..####.....................#.\n"
        "..........##...........#.............##.\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n";
    expectPictures(cases);
}

TEST(QivsPagePictures, ImagesInPlaceScaledMirroredAndClipped) {
    std::vector<PinnedCase> cases(2);
    // A 2-bit bit-block of 6 x 3 (levels 0 to 3) through a rectangle clip.
    cases[0].name = "a 2-bit bit-block through a clip";
    // The block starts at column 2, so the clip hides its first three pixels. Two bytes hold a row
    // of six pixels at two bits each: 1B E0 is 0, 1, 2, 3, 3, 2, and the visible 3, 3, 2 are
    // marked in row 3. In this command 3 is black and 0 is white, so the row FF 00 shows one mark.
    cases[0]
        .stream.box(5, 5, 0, 39, 23)
        .u8(0x50)
        .u8(0x01)
        .u16(2)
        .u16(3)
        .u16(6)
        .u16(3)
        .u32(6)
        .bytes({0x1B, 0xE0, 0xFF, 0x00, 0x6C, 0x90});
    cases[0].picture =
        "........................................\n"
        "........................................\n"
        "........................................\n"
        ".....###................................\n"
        ".....#..................................\n"
        "......#.................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n";
    // An 8-bit gray image of 3 x 2 stretched to 30 x 16 and mirrored both ways.
    cases[1].name = "a mirrored stretched image";
    // Negative sizes mirror the image: it grows left and up from (34, 20) and covers columns 5 to
    // 34 and rows 5 to 20. Each source pixel takes 10 x 8 pixels. The first one, black, lands at
    // the lower right, and the white third one at the lower left.
    cases[1]
        .stream.u8(0x51)
        .u8(0x02)
        .u8(0)
        .u16(3)
        .u16(2)
        .u16(34)
        .u16(20)
        .u16(-30 & 0xFFFF)
        .u16(-16 & 0xFFFF)
        .u32(6)
        .bytes({0, 96, 255, 200, 30, 150});
    cases[1].picture =
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "........................................\n"
        "......#.#.#.#.###########.#...#...#.....\n"
        ".....#.#.#.#.#.###.###.##...............\n"
        "......#.#.#.#.###########.#.#.#.#.#.....\n"
        ".......#...#...#.###.###................\n"
        "......#.#.#.#.###########.#...#...#.....\n"
        ".....#.#.#.#.#.###.###.##...............\n"
        "......#.#.#.#.###########.#.#.#.#.#.....\n"
        ".......#...#...#.###.###................\n"
        "...............##.###.#############.....\n"
        "...............#.#.#.#.#.##########.....\n"
        "................###.###.###########.....\n"
        "...............#.#.#.#.#.##########.....\n"
        "...............##.###.#############.....\n"
        "...............#.#.#.#.#.##########.....\n"
        "................###.###.###########.....\n"
        "...............#.#.#.#.#.##########.....\n"
        "........................................\n"
        "........................................\n"
        "........................................\n";
    expectPictures(cases);
}

TEST(QivsPagePng, APictureComesBackFromItsFile) {
    const platform::testing::TempRoot root;
    Stream s;
    s.box(1, 3, 5, 40, 6).line(0, {{0, 0}, {99, 99}});
    // A width of 101 does not fill its last byte, so the padding of a row goes through the file as
    // well.
    const PagePicture page = onePage(s, 101, 100);
    const std::string path = root.path() + "/page.png";
    std::string error;
    ASSERT_TRUE(QivsStream::writePagePng(page, path, &error)) << error;
    PagePicture back;
    ASSERT_TRUE(QivsStream::readPagePng(path, back, &error)) << error;
    EXPECT_EQ(back.width, 101);
    EXPECT_EQ(back.height, 100);
    // Compares the stored bytes, padding included, and not just the marked pixels.
    EXPECT_EQ(back.bits, page.bits);
    // Overwrites the good file with text, so the reader must refuse by content and not because the
    // file is missing.
    platform::testing::writeFile(path, "not a picture");
    EXPECT_FALSE(QivsStream::readPagePng(path, back, &error));
    // The folder does not exist, so the writer has to report failure.
    EXPECT_FALSE(QivsStream::writePagePng(page, root.path() + "/no/folder.png", &error));
}

// ---- MMR ----

struct MmrCase {
    // The code comes first, then the size it is decoded with, then the expected rows, each padded
    // to whole bytes.
    Bytes code;
    int width, height;
    Bytes rows;
};

TEST(QivsMmrDecoder, TheGlyphCodersVectorsDecodeToTheirRows) {
    const std::vector<MmrCase> cases = {
        {{0x26, 0xA0, 0xD4}, 32, 1, {0, 0, 0, 0}},
        {{0x33, 0x02, 0xE0}, 8, 1, {0xFF}},
        {{0xFF}, 32, 8, Bytes(32, 0xFF)},
        {{0x26, 0xAA}, 32, 1, {0x7F, 0xFF, 0xFF, 0xFF}},
    };
    for (const MmrCase& c : cases) {
        Bytes rows;
        std::string error;
        // The size is not part of the code, so the caller must give it. In the third case one byte
        // of code yields eight rows of 4 bytes.
        ASSERT_TRUE(QivsStream::decodeMmr(c.code, c.width, c.height, rows, &error)) << error;
        EXPECT_EQ(rows, c.rows) << c.width << " x " << c.height;
    }
}

TEST(QivsMmrDecoder, DataEndingInsideARowOrNoCodeFails) {
    Bytes rows;
    std::string error;
    // These are the first two bytes of the three-byte vector above, so the data stops before its
    // row of 32 pixels is complete.
    EXPECT_FALSE(QivsStream::decodeMmr({0x26, 0xA0}, 32, 1, rows, &error));
    EXPECT_NE(error.find("ends"), std::string::npos) << error;
    // A run of zero bits matches no code. The message is left open here; it must merely not be
    // empty.
    EXPECT_FALSE(QivsStream::decodeMmr({0x00, 0x00, 0x00}, 32, 1, rows, &error));
    EXPECT_FALSE(error.empty());
}

// Codes a bitmap with the driver's glyph coder and reads it back with the test decoder, so each is
// checked by the other. The coder is given a device, of which just the heap is set up.
class MmrRoundTrip : public ::testing::Test {
  protected:
    void SetUp() override { dev_.heap = HeapCreate(0, 4096, 0); }
    void TearDown() override { HeapDestroy(dev_.heap); }
    void check(const GlyphPages::Bitmap& b, const std::string& what) {
        // Coding can make a noisy bitmap larger than it was, so the buffer gets three times the
        // size, plus 1024 bytes for very small bitmaps.
        Bytes code(b.bits.size() * 3 + 1024);
        const int32_t n = bitmap_comp_ex(&dev_, b.bits.data(), static_cast<WORD>(b.width),
                                         static_cast<WORD>(b.height),
                                         static_cast<DWORD>(code.size()), code.data());
        // A negative result means that the coder failed; otherwise it is the length of the code.
        // The check must come before the resize, where a negative number would become a huge size.
        ASSERT_GE(n, 0) << what;
        // Cut to the code's length, so the decoder does not see the unused zeros behind it.
        code.resize(static_cast<size_t>(n));
        Bytes rows;
        std::string error;
        ASSERT_TRUE(QivsStream::decodeMmr(code, b.width, b.height, rows, &error))
            << what << ": " << error;
        // Whole bytes are compared, so bits beyond the width in the last byte of a row have to
        // come back too.
        EXPECT_EQ(rows, b.bits) << what;
    }
    DEVSTATE dev_{};
};

TEST_F(MmrRoundTrip, GlyphsTextLinesAndRandomBitmapsComeBackAsCoded) {
    // Sizes from small to large change the row width and the length of the runs; characters such
    // as | and @ stand for simple and crowded shapes.
    for (char c : std::string("AgW@%&j|"))
        for (unsigned size : {9u, 33u, 120u})
            check(GlyphPages::glyph(c, size), std::string(1, c) + " at " + std::to_string(size));
    check(GlyphPages::textLine("The quick brown fox jumps over the lazy dog", 50), "a line");
    // The fixed seed makes a run repeatable, so the index in a failure message leads back to the
    // same bitmap.
    std::mt19937 random(7);
    for (int i = 0; i < 40; ++i) {
        // 1 to 300 pixels wide and 1 to 40 high; the 1 + keeps out empty bitmaps.
        GlyphPages::Bitmap b(1 + random() % 300, 1 + random() % 40);
        // 0 gives noise, where runs are short. For the others a byte is FF with a chance of 1 in
        // density + 1, so 1 fills about half of the bytes and 7 one in eight, which gives longer
        // runs.
        const unsigned density = random() % 8;
        for (uint8_t& byte : b.bits)
            byte = static_cast<uint8_t>(density == 0                    ? random()
                                        : random() % (density + 1) == 0 ? 0xFF
                                                                        : 0);
        check(b, "random bitmap " + std::to_string(i));
    }
}

}  // namespace
