// The whole print path on a stand-in machine with the sample package installed as it prints:
// documents go through the stand-in engine, the graphics module and the post-processor, and
// leave as QIVS jobs through the printer's port, which the reference decoder reads whole and
// draws.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/foundation/StorageFileAccess.h"
#include "driver/gr/mono/qivs/displaylist/DisplayListDecoder.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsPagePng.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsStreamDecoder.h"
#include "tools/qivsprint/JobSummary.h"
#include "tools/qivsprint/PrintCommand.h"
#include "tools/qivsprint/tests/DriverScreens.h"
#include "tools/sampleprinter/BuiltPackage.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace qivsprint {
namespace {

const std::wstring kPrinter = L"Office 4536";

class PrintPathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const sampleprinter::PackageFiles files = sampleprinter::builtPackageFiles();
        ASSERT_TRUE(sampleprinter::installSamplePackage(files, kPrinter)) << GetLastError();
    }
    static PrintResult print(const Document& document, const JobOptions& options = {}) {
        return printDocument(kPrinter, options, document, true, sampleprinter::kSamplePortFile);
    }
    static bool holds(const JobSummary& s, const std::string& line) {
        return std::find(s.header.begin(), s.header.end(), line) != s.header.end();
    }
};

Document textDocument(const std::string& text) {
    Document d;
    d.kind = Document::Kind::kText;
    d.content.assign(text.begin(), text.end());
    d.name = L"notes.txt";
    return d;
}

TEST_F(PrintPathTest, TheTestPageLeavesThroughThePortAsAJobThatDrawsThePage) {
    Document page;
    const PrintResult result = print(page);
    ASSERT_TRUE(result.printed) << result.error;
    const JobSummary job = JobSummary::of(result.stream);
    ASSERT_TRUE(job.readWhole()) << job.error;
    EXPECT_EQ(job.bytes, result.streamBytes);
    ASSERT_EQ(job.pages.size(), 1u);
    EXPECT_TRUE(holds(job, "@PJL JOB NAME = \"test page\"")) << "the job header names the job";
    EXPECT_TRUE(holds(job, "@PJL SET PAPER = A4"));
    EXPECT_TRUE(holds(job, "@PJL ENTER LANGUAGE = QIVS"));
    EXPECT_GT(job.bands, 0);
    // The page as the device draws it: its title line near the top of the printable area is
    // marked, the paper below the drawings is not.
    const QivsStream::PagePicture& p = job.pages[0];
    EXPECT_GT(p.markedIn(0, 0, p.width - 1, p.height / 16), 1000u);
    EXPECT_EQ(p.markedIn(0, p.height * 3 / 4, p.width - 1, p.height - 1), 0u);

    // Read without drawing: the same structure and page sizes, no pictures; a job cut short
    // inside its last band is still a fault.
    const JobSummary structure = JobSummary::of(result.stream, false);
    ASSERT_TRUE(structure.readWhole()) << structure.error;
    EXPECT_TRUE(structure.pages.empty());
    ASSERT_EQ(structure.pageSizes.size(), 1u);
    EXPECT_EQ(structure.pageSizes[0].width, p.width);
    EXPECT_EQ(structure.pageSizes[0].height, p.height);
    EXPECT_EQ(structure.commands, job.commands);
    const std::vector<uint8_t> cut(result.stream.begin(),
                                   result.stream.begin() + result.stream.size() * 9 / 10);
    EXPECT_FALSE(JobSummary::of(cut, false).readWhole());
}

TEST_F(PrintPathTest, EveryPageOfADocumentLeavesInOneJob) {
    const std::string text =
        "Page 1 of the notes.\n\fPage 2 of the notes.\n\fPage 3 of the notes.\n";
    JobOptions landscape;
    landscape.orientation = DMORIENT_LANDSCAPE;
    struct Case {
        const char* name;
        JobOptions options;
        size_t pages;
    };
    std::vector<QivsStream::PagePicture> firsts;
    for (const Case& c : {Case{"portrait", {}, 3}, Case{"landscape", landscape, 3}}) {
        const PrintResult result = print(textDocument(text), c.options);
        ASSERT_TRUE(result.printed) << c.name << ": " << result.error;
        const JobSummary job = JobSummary::of(result.stream);
        ASSERT_TRUE(job.readWhole()) << c.name << ": " << job.error;
        EXPECT_EQ(result.pages, static_cast<int>(c.pages)) << c.name;
        ASSERT_EQ(job.pages.size(), c.pages) << c.name;
        EXPECT_EQ(job.commands.at("page start"), static_cast<int>(c.pages)) << c.name;
        firsts.push_back(job.pages[0]);
    }
    // The paper is fed the same way for both: a landscape page is turned onto the sheet, its
    // first line running down one long edge instead of across the top.
    const QivsStream::PagePicture &portrait = firsts[0], &turned = firsts[1];
    EXPECT_EQ(turned.width, portrait.width);
    EXPECT_EQ(turned.height, portrait.height);
    const int64_t w = portrait.width, h = portrait.height;
    EXPECT_GT(portrait.markedIn(0, 0, w - 1, h / 8), 100u);
    EXPECT_GT(turned.markedIn(0, 0, w / 8, h - 1) + turned.markedIn(w - w / 8, 0, w - 1, h - 1),
              100u);
    EXPECT_EQ(turned.markedIn(w / 4, 0, w - w / 4, h / 8), 0u) << "nothing across the top";
}

// What one page of a job does with its glyphs, as the printer reads the commands: the glyphs
// it registers (font and character code) and how it puts characters.
struct PageGlyphs {
    std::vector<std::pair<int64_t, int64_t>> registered;
    int byCode = 0;        // put by the code of a glyph registered on the page
    int unregistered = 0;  // put by a code the page never registered in the selected font
    int asBitmap = 0;      // put with the glyph's rows
};

std::vector<PageGlyphs> glyphsByPage(const std::vector<QivsStream::Command>& commands) {
    namespace Op = QivsStream::Op;
    constexpr int64_t kSelectFont = 0x00;
    constexpr int64_t kByCode = 2, kByCodeRelative = 6;
    std::vector<PageGlyphs> pages;
    std::set<std::pair<int64_t, int64_t>> known;
    int64_t selected = -1;
    for (const QivsStream::Command& c : commands) {
        if (c.opcode == Op::kPageStart) {
            pages.emplace_back();
            known.clear();
            selected = -1;
        } else if (pages.empty()) {
            continue;
        } else if (c.opcode == Op::kDefineFont) {
            selected = c.args.at(1);
        } else if (c.opcode == Op::kFontControl && c.args.at(0) == kSelectFont) {
            selected = c.args.at(1);
        } else if (c.opcode == Op::kCharControl && c.args.at(0) != 0x02) {
            for (const QivsStream::RegisteredChar& r : c.characters) {
                pages.back().registered.emplace_back(c.args.at(1), r.id);
                known.emplace(c.args.at(1), r.id);
            }
        } else if (c.opcode == Op::kPutChar) {
            const int64_t flags = c.args.at(0);
            if (flags == kByCode || flags == kByCodeRelative)
                ++(known.count({selected, c.args.at(3)}) ? pages.back().byCode
                                                         : pages.back().unregistered);
            else
                ++pages.back().asBitmap;
        }
    }
    return pages;
}

// The text page uses a few dozen glyphs thousands of times: each page registers each of them
// once in the printer's character memory, before its first band, and puts every later use by
// its code, so the page stays small.
TEST_F(PrintPathTest, TheTextPageRegistersEachGlyphOncePerPageAndPutsItByCode) {
    Document document;
    document.kind = Document::Kind::kBenchPage;
    document.benchPage = BenchPages::Page::kText;
    document.repeats = 2;
    const PrintResult result = print(document);
    ASSERT_TRUE(result.printed) << result.error;
    const QivsStream::DecodedStream stream = QivsStream::decodeStream(result.stream);
    ASSERT_TRUE(stream.ok()) << stream.error << " at " << stream.errorOffset;
    const std::vector<PageGlyphs> pages = glyphsByPage(stream.commands());
    ASSERT_EQ(pages.size(), 2u);
    for (size_t i = 0; i < pages.size(); ++i) {
        const PageGlyphs& p = pages[i];
        const std::set<std::pair<int64_t, int64_t>> distinct(p.registered.begin(),
                                                             p.registered.end());
        EXPECT_GT(distinct.size(), 20u) << "page " << i + 1;
        EXPECT_EQ(distinct.size(), p.registered.size()) << "page " << i + 1 << ": a glyph twice";
        EXPECT_EQ(p.unregistered, 0) << "page " << i + 1;
        EXPECT_GT(p.byCode, 2000) << "page " << i + 1;
        EXPECT_LT(p.asBitmap * 20, p.byCode)
            << "page " << i + 1 << ": " << p.asBitmap << " glyphs sent as rows";
    }
    EXPECT_EQ(pages[0].registered, pages[1].registered) << "the second page registers anew";
    EXPECT_LT(result.streamBytes / 2, 100000u) << "bytes per page";
}

// The pictures are drawn one page at a time into their files, the same as the summary's.
TEST_F(PrintPathTest, APicturesFileIsWrittenForEachPageOfTheJob) {
    const PrintResult result =
        print(textDocument("Page 1 of the notes.\n\fPage 2 of the notes.\n"));
    ASSERT_TRUE(result.printed) << result.error;
    const JobSummary job = JobSummary::of(result.stream);
    ASSERT_EQ(job.pages.size(), 2u);
    char folder[] = "/tmp/qivs-pages-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(writePages(result.stream, folder, &written, &error)) << error;
    ASSERT_EQ(written.size(), 2u);
    for (size_t i = 0; i < written.size(); ++i) {
        QivsStream::PagePicture back;
        ASSERT_TRUE(QivsStream::readPagePng(written[i], back, &error)) << error;
        EXPECT_EQ(back.bits, job.pages[i].bits) << written[i];
        std::remove(written[i].c_str());
    }
    rmdir(folder);
    written.clear();
    EXPECT_FALSE(writePages(result.stream, std::string(folder) + "/gone", &written, &error));
    EXPECT_TRUE(written.empty());
}

// A photograph over the whole page is printed, not lost: its job sends it in every band and its
// picture shows it in grays.
TEST_F(PrintPathTest, TheImagePageLeavesWithItsImageInEveryBand) {
    Document document;
    document.kind = Document::Kind::kBenchPage;
    document.benchPage = BenchPages::Page::kImage;
    const PrintResult result = print(document);
    ASSERT_TRUE(result.printed) << result.error;
    const JobSummary job = JobSummary::of(result.stream);
    ASSERT_TRUE(job.readWhole()) << job.error;
    ASSERT_EQ(job.pages.size(), 1u);
    EXPECT_EQ(job.commands.count("stretched image") ? job.commands.at("stretched image") : 0,
              job.bands);
    const QivsStream::PagePicture& p = job.pages[0];
    const double density =
        double(p.markedIn(0, 0, p.width - 1, p.height - 1)) / (double(p.width) * p.height);
    EXPECT_GT(density, 0.2);
    EXPECT_LT(density, 0.8);
}

Document vectorPages(int pages) {
    Document document;
    document.kind = Document::Kind::kBenchPage;
    document.benchPage = BenchPages::Page::kVector;
    document.repeats = pages;
    return document;
}

// The QIVS commands of each page of a job the decoder read whole (the structure only: every
// command and length checked, the pages not drawn); the case names the job.
std::vector<std::vector<QivsStream::Command>> pagesOf(const PrintResult& result,
                                                      const std::string& name) {
    EXPECT_TRUE(result.printed) << name << ": " << result.error;
    const QivsStream::DecodedStream stream = QivsStream::decodeStream(result.stream);
    EXPECT_TRUE(stream.ok()) << name << ": byte " << stream.errorOffset << ": " << stream.error;
    EXPECT_EQ(result.stream.size(), result.streamBytes) << name;
    std::vector<std::vector<QivsStream::Command>> pages;
    bool inPage = false;
    for (const QivsStream::Command& c : stream.commands()) {
        if (c.opcode == QivsStream::Op::kPageStart) {
            pages.emplace_back();
            inPage = true;
        }
        if (inPage)
            pages.back().push_back(c);
        inPage = inPage && c.opcode != QivsStream::Op::kPageEnd;
    }
    EXPECT_FALSE(pages.empty()) << name;
    return pages;
}

// Vector pages print again and again in one process: two pages as one job, then one page as
// each of two jobs, with the post-processor copied into the driver folder again between the
// jobs as a benchmark does.
TEST_F(PrintPathTest, TheVectorPagePrintsTwiceAsOneJobAndAsTwoJobs) {
    const auto both = pagesOf(print(vectorPages(2)), "one job of two pages");
    ASSERT_EQ(both.size(), 2u);
    EXPECT_FALSE(both[0] == both[1]) << "the second page draws anew";

    const auto first = pagesOf(print(vectorPages(1)), "first job");
    const std::wstring module = sampleprinter::windowsPath(QIVS_QIVSED_MODULE);
    const std::wstring installed =
        sampleprinter::driverFolder() + module.substr(module.find_last_of(L'\\') + 1);
    // The module's image outlives the job in the process, so its file is not written over.
    if (!CopyFileW(module.c_str(), installed.c_str(), FALSE)) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    const auto second = pagesOf(print(vectorPages(1)), "second job");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_TRUE(first[0] == both[0]) << "a job starts at the first page";
    EXPECT_TRUE(second[0] == first[0]);
}

// Which cells of a sheet cut into columns x rows hold ink, row by row from the top.
std::vector<bool> inkedCells(const QivsStream::PagePicture& p, int columns, int rows) {
    std::vector<bool> inked;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            inked.push_back(p.markedIn(p.width * column / columns, p.height * row / rows,
                                       p.width * (column + 1) / columns - 1,
                                       p.height * (row + 1) / rows - 1) > 100);
    return inked;
}

std::string pagesOfText(int pages) {
    std::string text;
    for (int i = 1; i <= pages; ++i)
        text += (i > 1 ? "\f" : "") + std::string("Page ") + std::to_string(i) +
                " of the notes.\nA second line of the page.\n";
    return text;
}

// N-up is the printer's own layout feature, set as a print dialog sets it: the job asks the
// printer for it, and each sheet holds that many pages, the last one only those left.
TEST_F(PrintPathTest, PagesPerSheetPutsThatManyPagesOnEachSheet) {
    struct Case {
        int pagesPerSheet;
        int pages;
        const char* printInfo;
        int columns, rows;  // the cells on a portrait sheet
        std::vector<bool> lastSheet;
    } cases[] = {
        {2, 3, "DUPLEX_NUP=00010100", 1, 2, {true, false}},
        {4, 5, "DUPLEX_NUP=00020100", 2, 2, {true, false, false, false}},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.pagesPerSheet) + "-up";
        JobOptions options;
        options.deviceFeatures = {{"layout", pagesPerSheetOption(c.pagesPerSheet)}};
        const PrintResult result = print(textDocument(pagesOfText(c.pages)), options);
        ASSERT_TRUE(result.printed) << name << ": " << result.error;
        const JobSummary job = JobSummary::of(result.stream);
        ASSERT_TRUE(job.readWhole()) << name << ": " << job.error;
        EXPECT_EQ(result.pages, c.pages) << name << ": the application's pages";
        const size_t sheets =
            static_cast<size_t>((c.pages + c.pagesPerSheet - 1) / c.pagesPerSheet);
        ASSERT_EQ(job.pages.size(), sheets) << name;
        EXPECT_EQ(job.commands.at("page start"), static_cast<int>(sheets)) << name;
        EXPECT_TRUE(holds(job, std::string("@PJL SET PRINTINFO = \"") + c.printInfo +
                                   "/SCALING=3/OTHER=00000000\""))
            << name;
        EXPECT_EQ(inkedCells(job.pages[0], c.columns, c.rows),
                  std::vector<bool>(c.lastSheet.size(), true))
            << name << ": the first sheet is full";
        EXPECT_EQ(inkedCells(job.pages.back(), c.columns, c.rows), c.lastSheet)
            << name << ": the last sheet";
    }
}

// The row of a page's first ink.
int64_t firstInkRow(const QivsStream::PagePicture& p) {
    for (int64_t y = 0; y < p.height; y += 8)
        if (p.markedIn(0, y, p.width - 1, y + 7) > 0)
            return y;
    return -1;
}

// Reverse order, set in the driver's screens, has the printer receive the last page first.
TEST_F(PrintPathTest, ReverseOrderSendsTheLastPageFirst) {
    std::string text;  // each page's line lower than the one before
    for (size_t page = 1; page <= 3; ++page)
        text += (page > 1 ? "\f" : "") + std::string(page * 4, '\n') + "Page " +
                std::to_string(page) + "\n";
    std::vector<int64_t> rows[2];
    for (const wchar_t* order : {L"off", L"on"}) {
        DriverScreens screens(kPrinter);
        ASSERT_TRUE(screens.isReady()) << screens.error();
        JobOptions options;
        options.keptDevmode = screens.devmodeWith({{L"duplex", L"off"}, {L"reverseorder", order}});
        ASSERT_FALSE(options.keptDevmode.empty()) << screens.error();
        const PrintResult result = print(textDocument(text), options);
        ASSERT_TRUE(result.printed) << result.error;
        const JobSummary job = JobSummary::of(result.stream);
        ASSERT_TRUE(job.readWhole()) << job.error;
        for (const QivsStream::PagePicture& page : job.pages)
            rows[order[1] == L'n'].push_back(firstInkRow(page));
    }
    const std::vector<int64_t>& inOrder = rows[0];
    ASSERT_EQ(inOrder.size(), 3u);
    EXPECT_TRUE(inOrder[0] < inOrder[1] && inOrder[1] < inOrder[2]) << "pages 1, 2, 3";
    EXPECT_EQ(rows[1], std::vector<int64_t>(inOrder.rbegin(), inOrder.rend())) << "pages 3, 2, 1";
}

// The records of a display-list stream as (id, length) in order, and its item types.
struct StreamShape {
    std::vector<int> items;
    std::vector<std::pair<int, size_t>> records;
    bool operator==(const StreamShape& o) const { return items == o.items && records == o.records; }
};

StreamShape shapeOf(const std::vector<uint8_t>& stream) {
    const DisplayList::DecodedStream decoded =
        DisplayList::DisplayListDecoder::decodeStream(stream);
    EXPECT_TRUE(decoded.ok()) << decoded.error;
    StreamShape shape;
    for (const DisplayList::DecodedItem& item : decoded.items) {
        shape.items.push_back(item.type);
        for (const DisplayList::DecodedRecord& r : item.records)
            shape.records.push_back({static_cast<int>(r.id), r.length});
    }
    return shape;
}

bool setPrinterDword(const wchar_t* name, DWORD value) {
    std::wstring printerName = kPrinter;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(printerName.data(), &printer, &defaults))
        return false;
    std::wstring valueName = name;
    const DWORD result = SetPrinterDataW(printer, valueName.data(), REG_DWORD,
                                         reinterpret_cast<BYTE*>(&value), sizeof value);
    ClosePrinter(printer);
    return result == ERROR_SUCCESS;
}

// The post-processor module keeps the stream it was given when the printer's data asks it to
// (QMFSave): a page reaches it as the same items and records the recording stand-in receives.
// The package installs the maker's print log with the driver's logging on: a printed job
// adds its record to the log file, and nothing the print log does fails the job.
TEST_F(PrintPathTest, APrintedJobWritesItsPrintLogRecord) {
    const std::wstring logFile = L"C:\\Windows\\temp\\PrintLog\\CoreDrvLog.log";
    std::vector<uint8_t> before;
    StorageFileAccess::readFile(logFile, before);
    const PrintResult result = print(textDocument("A line to print.\n"));
    ASSERT_TRUE(result.printed) << result.error;
    std::vector<uint8_t> after;
    ASSERT_TRUE(StorageFileAccess::readFile(logFile, after)) << "no print log";
    ASSERT_GT(after.size(), before.size());
    const std::string added(after.begin() + before.size(), after.end());
    EXPECT_EQ(added.rfind("[record ", 0), 0u) << added;
    EXPECT_NE(added.find("job=notes.txt\r\n"), std::string::npos) << added;
    EXPECT_NE(added.find("pages=1\r\n"), std::string::npos) << added;
}

TEST_F(PrintPathTest, ThePostProcessorReceivesTheStreamTheRecordingStandInReceives) {
    ASSERT_TRUE(CreateDirectoryW(L"C:\\QivsSpool", nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(setPrinterDword(L"QMFSave", 1));
    ASSERT_TRUE(sampleprinter::setPrinterText(kPrinter, L"SpoolDirectory", L"C:\\QivsSpool"));
    Document page;
    ASSERT_TRUE(print(page).printed);
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(L"C:\\QivsSpool\\QMF*", &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE) << "no stream file kept";
    FindClose(search);
    std::vector<uint8_t> kept;
    std::wstring name = L"C:\\QivsSpool\\";
    for (const auto* c = found.cFileName; *c; ++c)
        name += static_cast<wchar_t>(*c);
    ASSERT_TRUE(StorageFileAccess::readFile(name, kept));

    // The same page through the recording stand-in.
    const std::wstring recorder = L"spoolcapture.dll";
    ASSERT_TRUE(CopyFileW(sampleprinter::windowsPath(QIVS_SPOOL_CAPTURE_MODULE).c_str(),
                          (sampleprinter::driverFolder() + recorder).c_str(), FALSE));
    ASSERT_TRUE(
        sampleprinter::writeSetting(L"qivscl.ini", L"gr_scope", L"GraphicsCore_DllName", recorder));
    const PrintResult recorded = printDocument(kPrinter, {}, page);
    ASSERT_TRUE(recorded.printed) << recorded.error;
    const StreamShape viaModule = shapeOf(kept), viaRecorder = shapeOf(recorded.stream);
    EXPECT_GT(viaModule.records.size(), 100u);
    EXPECT_TRUE(viaModule == viaRecorder)
        << viaModule.records.size() << " records against " << viaRecorder.records.size();
}

}  // namespace
}  // namespace qivsprint
