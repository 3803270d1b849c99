// The print tool on a stand-in machine with the sample package installed: its documents reach
// the recording post-processor as streams the reference decoder reads whole, the job options
// reach the page, and its text layout and BMP reading.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/displaylist/DisplayListDecoder.h"
#include "tools/qivsprint/DibImage.h"
#include "tools/qivsprint/PrintCommand.h"
#include "tools/qivsprint/StreamSummary.h"
#include "tools/qivsprint/TextDocument.h"
#include "tools/sampleprinter/BuiltPackage.h"

namespace qivsprint {
namespace {

// SetUp installs the sample package under this name, and the tests open, print to and query the
// printer by it, so it has to be one constant.
const std::wstring kPrinter = L"Office 4536";

// Appends the low `bytes` bytes of the value, least significant first, as BMP headers store
// numbers: 40 in four bytes becomes 28 00 00 00. `bytes` may be at most 4, since a shift by 32 or
// more is undefined for a uint32_t.
void putLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A BMP file: the headers, a gray colour table for up to 8 bits a pixel, then rows of one
// repeated byte.
std::vector<uint8_t> bmp(int32_t width, int32_t height, uint16_t bits, uint8_t fill = 0x80) {
    // 8 bits a pixel gives 256 table entries and 2 bits gives 4; 24-bit pixels carry their own
    // colour and have no table.
    const uint32_t colours = bits <= 8 ? 1u << bits : 0;
    // BMP rows are padded to a multiple of four bytes: 33 pixels at 8 bits are 264 bits, (264 +
    // 31) / 32 = 9 words, so 36 bytes. A width of 0 gives empty rows.
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * bits + 31) / 32 * 4;
    // A negative height marks rows stored from the top down. Only its size counts here; the header
    // below keeps the sign.
    const uint32_t rows = static_cast<uint32_t>(height < 0 ? -height : height);
    // The 14-byte file header, the 40-byte info header and four bytes for each table entry: pixels
    // start at 54 for 24 bits and at 1078 for 8 bits.
    const uint32_t pixelsAt = 14 + 40 + colours * 4;
    std::vector<uint8_t> file{'B', 'M'};
    putLe(file, pixelsAt + rowBytes * rows, 4);
    putLe(file, 0, 4);
    putLe(file, pixelsAt, 4);
    putLe(file, 40, 4);
    putLe(file, static_cast<uint32_t>(width), 4);
    putLe(file, static_cast<uint32_t>(height), 4);
    putLe(file, 1, 2);
    putLe(file, bits, 2);
    // Zero for colours used stands for the full table of the bit depth, so a reader has to work
    // out 256 for an 8-bit file itself.
    for (int i = 0; i < 6; ++i)  // compression, image size, resolutions, colours used/important
        putLe(file, 0, 4);
    // An even ramp from black to white; the multiplication copies the gray into blue, green and
    // red and leaves the fourth byte zero. With 4 entries the grays are 0, 85, 170 and 255.
    for (uint32_t i = 0; i < colours; ++i)
        putLe(file, (i * 255 / (colours - 1)) * 0x010101u, 4);
    file.insert(file.end(), rowBytes * rows, fill);
    return file;
}

// The tab in every line makes the text go through tab expansion as well as line breaking.
std::string numberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "Line " + std::to_string(i) + "\tof the sample text document.\n";
    return text;
}

// Joins the print error, the failed calls and the stream summary into one text, so that a failed
// expectation shows at which stage the document was lost.
std::string describe(const PrintResult& result, const StreamSummary& summary) {
    std::ostringstream out;
    out << "error: " << result.error << "\n";
    printFailedCalls(out, result.failedCalls);
    printSummary(out, summary);
    return out.str();
}

// Installs the recording package anew before each test, so that a result's stream holds
// display-list records, which StreamSummary and DisplayListDecoder can read, and no test depends
// on settings left by another.
class QivsPrintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const sampleprinter::PackageFiles files = sampleprinter::recordingPackageFiles();
        ASSERT_TRUE(sampleprinter::installSamplePackage(files, kPrinter)) << GetLastError();
    }
};

Document textDocument(const std::string& text) {
    Document d;
    d.kind = Document::Kind::kText;
    d.content.assign(text.begin(), text.end());
    d.name = L"notes.txt";
    return d;
}

Document imageDocument(const std::vector<uint8_t>& file) {
    Document d;
    d.kind = Document::Kind::kImage;
    d.content = file;
    d.name = L"picture.bmp";
    return d;
}

// A bench page is named, not supplied as content; `repeats` is the number of pages the tests
// expect back.
Document benchDocument(BenchPages::Page page, int repeats) {
    Document d;
    d.kind = Document::Kind::kBenchPage;
    d.benchPage = page;
    d.repeats = repeats;
    return d;
}

// The printer's serialised model as its data holds it; empty when there is none.
std::vector<BYTE> serialisedModel() {
    // OpenPrinterW and GetPrinterDataW take non-const strings, hence the local copies.
    std::wstring name = kPrinter;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        return {};
    std::wstring value = L"capsdb_scope::CDB_SERIALIZEDPSD";
    DWORD type = 0;
    DWORD needed = 0;
    // Asked with no buffer, the call only reports the size. Its result is not checked because
    // `needed` stays 0 when there is no such value, which the next step treats as empty.
    GetPrinterDataW(printer, value.data(), &type, nullptr, 0, &needed);
    std::vector<BYTE> bytes(needed);
    // A failed second read clears the buffer, so callers get either the complete value or nothing,
    // never a zero-filled block.
    if (needed == 0 || GetPrinterDataW(printer, value.data(), &type, bytes.data(), needed,
                                       &needed) != ERROR_SUCCESS)
        bytes.clear();
    ClosePrinter(printer);
    return bytes;
}

// The printer's initialisation knows the model from the package's seed and leaves the
// serialised model, which the objects of a job (that may not write the printer's data) load
// instead of parsing the model documents.
TEST_F(QivsPrintTest, TheInstalledPrinterHoldsItsSerialisedModel) {
    const std::vector<BYTE> installed = serialisedModel();
    ASSERT_GT(installed.size(), 4u);
    const PrintResult result = printDocument(kPrinter, JobOptions{}, textDocument("one line\n"));
    EXPECT_TRUE(result.printed) << result.error;
    // The bytes are the same after a job as before it: printing neither rewrote nor removed the
    // model.
    EXPECT_EQ(serialisedModel(), installed);
}

TEST_F(QivsPrintTest, EachDocumentIsCapturedAsAStreamTheDecoderReadsWhole) {
    struct Case {
        const char* name;
        Document document;
        int pages;
        std::vector<const char*> records;  // among the page's records
    };
    // The first case makes three pages: the title alone before the form feed, then 70 lines and a
    // 3000-character line that together need two more. The images cover both row orders, with
    // heights -30 and 17.
    const Case cases[] = {
        {"text, a form feed and a long line",
         textDocument("Title\n\f" + numberedLines(70) + std::string(3000, 'x') + "\n"),
         3,
         {"DefineFontEx", "PutCharBitmap", "PutStringEx"}},
        {"24-bit image", imageDocument(bmp(40, -30, 24)), 1, {"StretchBlt"}},
        {"8-bit image", imageDocument(bmp(33, 17, 8)), 1, {"StretchBlt"}},
        {"test page",
         Document{},
         1,
         {"PutStringEx", "PolyLine", "PolyBezier", "Rect", "DefineBrush", "StretchBlt"}},
        {"text page twice", benchDocument(BenchPages::Page::kText, 2), 2, {"PutStringEx"}},
        {"image page", benchDocument(BenchPages::Page::kImage, 1), 1, {"StretchBlt"}},
    };
    for (const Case& c : cases) {
        const PrintResult result = printDocument(kPrinter, JobOptions{}, c.document);
        const StreamSummary summary = StreamSummary::of(result.stream);
        // Built once before the checks, which do not stop the loop, so each failure of a case
        // carries the same full account and the later cases still run.
        const std::string seen = describe(result, summary);
        EXPECT_TRUE(result.printed) << c.name << "\n" << seen;
        EXPECT_EQ(result.pages, c.pages) << c.name;
        EXPECT_TRUE(summary.readWhole()) << c.name << "\n" << seen;
        EXPECT_EQ(summary.pages, c.pages) << c.name << "\n" << seen;
        EXPECT_EQ(summary.recordCount("PageEnd"), c.pages) << c.name << "\n" << seen;
        EXPECT_TRUE(result.failedCalls.empty()) << c.name << "\n" << seen;
        for (const char* record : c.records)
            EXPECT_GT(summary.recordCount(record), 0) << c.name << ": " << record << "\n" << seen;
    }
}

// The vector page (the heaviest): every line and curve is a path record, page after page.
TEST_F(QivsPrintTest, TheVectorPageRecordsItsLinesAndCurves) {
    const PrintResult result =
        printDocument(kPrinter, JobOptions{}, benchDocument(BenchPages::Page::kVector, 2));
    const StreamSummary summary = StreamSummary::of(result.stream);
    // Stops here on a stream that was not read whole, because the record counts below would then
    // be of a part of it.
    ASSERT_TRUE(summary.readWhole()) << describe(result, summary);
    EXPECT_EQ(summary.pages, 2);
    EXPECT_TRUE(result.failedCalls.empty()) << describe(result, summary);
    // The lines, and the dashed rectangles as the fills of their outlines, not as images.
    EXPECT_GE(summary.recordCount("PolyLine"), 2 * (1500 + 200));
    EXPECT_GE(summary.recordCount("PolyBezier"), 2 * 300);
    EXPECT_EQ(summary.recordCount("StretchBlt"), 0) << describe(result, summary);
}

// The application's choices in the public DEVMODE fields reach the DC and the page.
TEST_F(QivsPrintTest, TheJobOptionsReachThePage) {
    struct Case {
        const char* name;
        JobOptions options;
        int width;  // printable pixels at 600 dpi, roughly
        int height;
    };
    // The options are copies, duplex, paper and orientation, in that order. Sizes are paper sizes
    // at 600 dpi: A4 is 210 mm / 25.4 * 600 = 4960 pixels wide, Letter 8.5 * 600 = 5100. A3 in
    // landscape has its long side, 420 mm or 9921 pixels, as the width.
    const Case cases[] = {
        {"A4 portrait", {1, DMDUP_SIMPLEX, kPaperA4, DMORIENT_PORTRAIT, {}, {}, {}}, 4960, 7016},
        {"A3 landscape, two copies, long edge",
         {2, DMDUP_VERTICAL, kPaperA3, DMORIENT_LANDSCAPE, {}, {}, {}},
         9921,
         7016},
        {"Letter portrait",
         {1, DMDUP_SIMPLEX, kPaperLetter, DMORIENT_PORTRAIT, {}, {}, {}},
         5100,
         6600},
    };
    for (const Case& c : cases) {
        // This job is opened to read the DEVMODE and the page measures; the page start record of
        // the document printed below is then held against the same measures.
        PrintJob job(kPrinter, c.options);
        ASSERT_TRUE(job.isReady()) << c.name << ": " << job.error();
        EXPECT_EQ(job.devmode()->dmPaperSize, c.options.paperSize) << c.name;
        EXPECT_EQ(job.devmode()->dmOrientation, c.options.orientation) << c.name;
        EXPECT_EQ(job.devmode()->dmCopies, c.options.copies) << c.name;
        EXPECT_EQ(job.devmode()->dmDuplex, c.options.duplex) << c.name;
        // Two pixels of tolerance absorb the rounding from millimetres to device pixels.
        EXPECT_NEAR(job.page().physicalWidth, c.width, 2) << c.name;
        EXPECT_NEAR(job.page().physicalHeight, c.height, 2) << c.name;

        const PrintResult result = printDocument(kPrinter, c.options, textDocument(c.name));
        const auto stream = DisplayList::DisplayListDecoder::decodeStream(result.stream);
        ASSERT_TRUE(stream.ok()) << c.name << ": " << stream.error;
        // Keeps the first page start record in the stream; later ones are not looked at.
        const DisplayList::IdlPageStart* start = nullptr;
        for (const auto& item : stream.items)
            for (const auto& record : item.records)
                if (!start)
                    start = record.as<DisplayList::IdlPageStart>();
        ASSERT_NE(start, nullptr) << c.name;
        EXPECT_EQ(static_cast<int>(start->width), job.page().printableWidth) << c.name;
        EXPECT_EQ(static_cast<int>(start->height), job.page().printableHeight) << c.name;
        EXPECT_EQ(start->resolution, 600) << c.name;
    }
}

TEST_F(QivsPrintTest, TextIsWrappedToThePageAndBrokenAtFormFeeds) {
    // Pagination needs a ready job, as where a line is full depends on the printer's page.
    PrintJob job(kPrinter, JobOptions{});
    ASSERT_TRUE(job.isReady()) << job.error();
    const std::string longWord(400, 'w');
    TextDocument document("short line\n" + std::string(60, ' ') + "\t" +
                          "one two three four five six seven eight nine ten eleven twelve "
                          "thirteen fourteen fifteen sixteen seventeen eighteen nineteen twenty "
                          "twenty-one twenty-two twenty-three twenty-four twenty-five\n" +
                          longWord + "\nbefore\fafter\n");
    const auto pages = document.paginate(job, 10);
    ASSERT_EQ(pages.size(), 2u);
    const auto& first = pages[0];
    // Guards the indexing below: the short line, at least two lines for the wrapped sentence, the
    // long word and "before" make five.
    ASSERT_GE(first.size(), 5u);
    EXPECT_EQ(first[0], L"short line");
    EXPECT_EQ(first[1].find(L'\t'), std::wstring::npos) << "tabs become spaces";
    // The 60 spaces and the tab must reach at least column 64, the next multiple of eight after
    // 60.
    EXPECT_EQ(first[1].substr(0, 64), std::wstring(64, L' '));
    EXPECT_EQ(first[1].back(), L' ') << "wrapped after a space";
    // Joining the lines with nothing between them restores the 400-letter word only if cutting it
    // neither dropped nor added a character.
    std::wstring joined;
    for (const auto& line : first)
        joined += line;
    EXPECT_NE(joined.find(std::wstring(longWord.begin(), longWord.end())), std::wstring::npos)
        << "a word longer than a line is cut where the line is full";
    // The form feed ends the line as well as the page, with no newline before it.
    EXPECT_EQ(first.back(), L"before");
    // The newline at the end of the text adds no empty line after the last one.
    EXPECT_EQ(pages[1], std::vector<std::wstring>{L"after"});
}

TEST(DibImageTest, ReadsUncompressedImagesAndRefusesBrokenOnes) {
    DibImage image;
    // The negative height is accepted and comes back as 17, without its sign.
    ASSERT_TRUE(image.read(bmp(33, -17, 8))) << image.error();
    EXPECT_EQ(image.width(), 33);
    EXPECT_EQ(image.height(), 17);
    // The file says 0 colours used, so 256 is the count the reader filled in from the bit depth.
    EXPECT_EQ(image.info()->bmiHeader.biClrUsed, 256u);
    EXPECT_EQ(image.info()->bmiColors[255].rgbRed, 255);

    // Rows of 40 pixels at 24 bits are exactly 120 bytes with no padding, so the missing byte
    // belongs to a pixel.
    auto cut = bmp(40, 30, 24);
    cut.pop_back();
    auto compressed = bmp(8, 8, 8);
    // Byte 30 is the low byte of the compression field, 16 bytes into the info header; 1 means
    // 8-bit run-length encoding.
    compressed[30] = 1;
    auto palettePastPixels = bmp(8, 8, 8);
    palettePastPixels[10] = 60;  // pixels said to start inside the colour table
    auto hugeWidth = bmp(8, 8, 24);
    // Bytes 18 to 21 hold the width, which becomes 0x7FFFFFFF, the largest positive one. At 24
    // bits a pixel its row size in bits no longer fits in 32 bits, so a wrapped product must not
    // pass for a small row.
    hugeWidth[18] = hugeWidth[19] = hugeWidth[20] = 0xFF;
    hugeWidth[21] = 0x7F;
    // The 60 bytes of 'x' are longer than both headers together, so that file must be refused for
    // its content and not for its length. The 2-bit file is whole and consistent, and only its
    // depth is refused.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } broken[] = {
        {"empty", {}},
        {"not a BMP", std::vector<uint8_t>(60, 'x')},
        {"last row cut short", cut},
        {"RLE compressed", compressed},
        {"colour table past the pixels", palettePastPixels},
        {"width beyond the file", hugeWidth},
        {"no pixels", bmp(0, 5, 24)},
        {"2 bits a pixel", bmp(8, 8, 2)},
    };
    for (const auto& c : broken) {
        // A new image for each file, so an error text cannot be left over from the case before.
        DibImage refused;
        EXPECT_FALSE(refused.read(c.file)) << c.name;
        EXPECT_FALSE(refused.error().empty()) << c.name;
    }
}

}  // namespace
}  // namespace qivsprint
