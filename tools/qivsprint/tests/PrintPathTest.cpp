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
#include <string>
#include <utility>
#include <vector>

#include "common/foundation/StorageFileAccess.h"
#include "driver/gr/mono/qivs/displaylist/DisplayListDecoder.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsPagePng.h"
#include "tools/qivsprint/JobSummary.h"
#include "tools/qivsprint/PrintCommand.h"
#include "tools/sampleprinter/SamplePackage.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace qivsprint {
namespace {

const std::wstring kPrinter = L"Office 4536";

class PrintPathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const sampleprinter::PackageFiles files{QIVS_QIVSGR_MODULE,
                                                QIVS_TONVEXUI_MODULE,
                                                QIVS_CAPSDB_MODULE,
                                                QIVS_JOBCODE_MODULE,
                                                QIVS_RENDERHOOK_MODULE,
                                                QIVS_QIVSED_MODULE,
                                                sampleprinter::kSamplePortFile};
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
