// The page store through a whole edit-module object: which pages go on which paper side, at
// which position, and in which order the sides reach the post-processor, for every output mode;
// the spool files of stored pages; and failures of the output, which the job end reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_conf.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_page.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/EditFixture.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/SpoolPrinter.h"

namespace {

using Bytes = EditFixture::Bytes;
using Sides = std::vector<std::string>;

// Has to name the same directory as the SpoolDirectory text that SetUp stores, because pageFiles()
// and the file reads look here for what the module spooled.
const char kSpoolDir[] = "C:\\spool\\qivs";

// Each test runs start(), then one or more write() calls, then edit_job_end or edit_job_abort, and
// judges the result from the calls the post-processor double recorded and from the files in the
// spool directory. Printer settings such as QDFSave go through admin_ before start().
class PageStore : public EditFixture {
  protected:
    void SetUp() override {
        EditFixture::SetUp();
        // Full access gives this handle the right to administer the printer, apart from the handle
        // the module under test prints with.
        PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &admin_, &d));
        SpoolPrinter::setText(admin_, L"SpoolDirectory", u"C:\\spool\\qivs");
    }
    void TearDown() override {
        // A test that stops at a failed ASSERT leaves its module enabled. It is disabled here
        // while the printer and the base fixture still exist.
        if (edit_is_valid(em))
            edit_disable(em);
        ClosePrinter(admin_);
        EditFixture::TearDown();
    }
    // The ASSERTs leave only this function, so a caller carries on after a failure here. Job
    // number 12 comes back in the spool file names as _00012.
    void start() {
        em = edit_enable(printer, EDT_BIND_CLIENT);
        ASSERT_TRUE(edit_is_valid(em));
        ASSERT_TRUE(edit_job_start(em, 12));
    }
    // True only if the module took the whole buffer; a short count reads as a failure too.
    bool write(const Bytes& bytes) {
        return edit_write(em, bytes.data(), static_cast<DWORD>(bytes.size())) == bytes.size();
    }
    // A document of `pages` pages of the job settings `extra`, each with its own drawing data.
    static Bytes pages(int count, const std::string& extra) {
        std::vector<Bytes> data;
        // The length doubles as a page mark: page 1 has 40 bytes, page 2 has 41, page 3 has 42. A
        // recorded "ZOZEzoWrite 3 42" therefore shows that page 3 was sent with its own data.
        for (int i = 0; i < count; ++i)
            data.push_back(drawing(40 + i, static_cast<uint8_t>(i)));
        return document(data, extra);
    }
    // The printed sides in order: "paper: page@position ..." per post-processor page, and
    // "feed" for a blank side.
    static Sides sides() {
        Sides printed;
        // Rebuilds the sides from the flat call list. "ZOZEzoPageStart 2" opens the entry "2:",
        // and a following "ZOZEzoPageReset 3 0" makes it "2: 3@0". The first number is that of the
        // paper side, the one before the @ that of the document page. A side started without any
        // page stays as a bare "3:".
        for (const std::string& call : EditDoubles::post().calls) {
            long a = 0, b = 0;
            if (sscanf(call.c_str(), "ZOZEzoPageStart %ld", &a) == 1) {
                printed.push_back(std::to_string(a) + ":");
            } else if (sscanf(call.c_str(), "ZOZEzoPageReset %ld %ld", &a, &b) == 2 &&
                       !printed.empty()) {
                // A reset goes to the latest entry; the check in the condition above keeps back()
                // off an empty list.
                printed.back() += " " + std::to_string(a) + "@" + std::to_string(b);
            } else if (call == "ZOZEzoPageFeed") {
                printed.push_back("feed");
            }
        }
        return printed;
    }
    // Files of stored pages, told by the first three letters of the name; whatever else lies in
    // the directory is left out. A stored page has one file of each kind, so two waiting pages
    // give six names.
    static std::vector<std::string> pageFiles() {
        std::vector<std::string> found;
        for (const std::string& name : SpoolPrinter::files(kSpoolDir)) {
            const std::string kind = name.substr(0, 3);
            if (kind == "QDF" || kind == "QPF" || kind == "QPU")
                found.push_back(name);
        }
        return found;
    }

    // Tests that run several jobs disable the module themselves and then clear this, so that
    // TearDown does not meet a pointer already given up.
    EDITMODULE* em = nullptr;
    HANDLE admin_ = nullptr;
};

// One job and the sides expected of it, with printed in the notation of sides().
struct OrderCase {
    const char* name;
    int pages;
    std::string settings;
    Sides printed;
};

// Stands before kOrderCases because that table builds strings from it during static
// initialisation, which runs in order of definition within a source file.
const std::string kDriverCopies = "@PJL SET COPIES = 2\n@PJL SET COLLATE = DRIVERSORT\n";

// In the saddle-stitched booklet the two pages of a side add up to one more than the places: 8
// pages give 1+8, 2+7, 3+6 and 4+5. Five pages also take 8 places, so pages 1 to 3 have no partner
// and only 4 and 5 share a side. Sheets folded alone restart the count every 4 pages: 1+4, 2+3,
// then 5+8, 6+7. Speed n-up splits the job in halves, the first rounded up: of 5 pages, 1 goes
// with 4 and 2 with 5. With duplex, an odd side count gets a feed, so the next copy begins on a
// front.
const OrderCase kOrderCases[] = {
    {"normal, one page per sheet", 3, "", {"1: 1@0", "2: 2@0", "3: 3@0"}},
    {"reverse order", 3, "@PJL SET ORDERLY = REVERSE\n", {"3: 3@0", "2: 2@0", "1: 1@0"}},
    {"2-up, the last sheet half full", 3, "@PJL SET NUP = 2IN1P1\n", {"1: 1@0 2@1", "2: 3@0"}},
    {"2-up order 2, reverse order",
     3,
     "@PJL SET NUP = 2IN1P2\n@PJL SET ORDERLY = REVERSE\n",
     {"2: 3@1", "1: 1@1 2@0"}},
    {"4-up order 3", 5, "@PJL SET NUP = 4IN1P3\n", {"1: 1@1 2@0 3@3 4@2", "2: 5@1"}},
    {"booklet, saddle stitched, left binding",
     8,
     "@PJL SET BOOKLET = BOOKLETC\n@PJL SET BINDING = LEFT\n",
     {"1: 1@1 8@0", "2: 2@0 7@1", "3: 3@1 6@0", "4: 4@0 5@1"}},
    {"booklet of 5 pages, right binding",
     5,
     "@PJL SET BOOKLET = BOOKLETC\n@PJL SET BINDING = RIGHT\n",
     {"1: 1@0", "2: 2@1", "3: 3@0", "4: 4@1 5@0"}},
    {"booklet, every sheet folded alone",
     8,
     "@PJL SET BOOKLET = BOOKLETF\n@PJL SET BINDING = LEFT\n",
     {"1: 1@1 4@0", "2: 2@0 3@1", "3: 5@1 8@0", "4: 6@0 7@1"}},
    {"poster of 4 pieces",
     1,
     "@PJL SET POSTERPRINT = 4\n",
     {"1: 1@0", "1: 1@1", "1: 1@2", "1: 1@3"}},
    {"repeat 2", 2, "@PJL SET NUP = 2IN1R\n", {"1: 1@0 1@1", "2: 2@0 2@1"}},
    {"speed n-up of 5 pages",
     5,
     "@PJL SET NUP = SPEEDP1\n",
     {"1: 1@0 4@1", "2: 2@0 5@1", "3: 3@0"}},
    {"speed n-up 2 turns the halves", 3, "@PJL SET NUP = SPEEDP2\n", {"1: 1@1 3@0", "2: 2@1"}},
    {"driver copies", 2, kDriverCopies, {"1: 1@0", "2: 2@0", "1: 1@0", "2: 2@0"}},
    {"driver copies in reverse order",
     2,
     kDriverCopies + "@PJL SET ORDERLY = REVERSE\n",
     {"2: 2@0", "1: 1@0", "2: 2@0", "1: 1@0"}},
    {"duplex, 3 pages, 2 driver copies",
     3,
     kDriverCopies + "@PJL SET DUPLEX = ON\n",
     {"1: 1@0", "2: 2@0", "3: 3@0", "feed", "1: 1@0", "2: 2@0", "3: 3@0", "feed"}},
    {"2-up duplex, the job ends on a back",
     3,
     "@PJL SET NUP = 2IN1P1\n@PJL SET DUPLEX = ON\n",
     {"1: 1@0 2@1", "2: 3@0"}},
    {"duplex, backs first",
     3,
     "@PJL SET DUPLEX = ON\n@PJL SET DUPLEXORDERLY = REVERSE\n",
     {"2: 2@0", "1: 1@0", "3:", "feed", "3: 3@0"}},
};

TEST_F(PageStore, OutputOrderOfEachMode) {
    for (const OrderCase& c : kOrderCases) {
        SCOPED_TRACE(c.name);
        // The recorded calls pile up across jobs, so without the reset sides() would still show
        // those of the previous case.
        EditDoubles::resetDoubles();
        start();
        ASSERT_TRUE(write(pages(c.pages, c.settings))) << log();
        ASSERT_TRUE(edit_job_end(em)) << log();
        EXPECT_EQ(sides(), c.printed);
        ASSERT_TRUE(edit_disable(em));
        em = nullptr;
    }
}

// Reverse order holds the pages back until the job end, so the bytes sent there come from storage
// and not from the stream. Both the call order and the joined bytes are compared.
TEST_F(PageStore, EveryStoredPageIsSentFromItsDataFile) {
    start();
    ASSERT_TRUE(write(pages(3, "@PJL SET ORDERLY = REVERSE\n")));
    ASSERT_TRUE(edit_job_end(em));
    const std::vector<std::string> writes = EditDoubles::callsStartingWith("ZOZEzoWrite");
    EXPECT_EQ(writes, (std::vector<std::string>{"ZOZEzoWrite 3 42", "ZOZEzoWrite 2 41",
                                                "ZOZEzoWrite 1 40"}));
    // Joined in printing order, last page first, with the length and seed that pages() gave each
    // page.
    Bytes expected = drawing(42, 2);
    append(expected, drawing(41, 1));
    append(expected, drawing(40, 0));
    EXPECT_EQ(EditDoubles::post().written, expected);
}

// Five pages need two sheets of four places each, hence 2 * 2 = 4 sides, although the last places
// stay empty.
TEST_F(PageStore, BookletSideCountIsTwiceTheSheets) {
    start();
    ASSERT_TRUE(write(pages(5, "@PJL SET BOOKLET = BOOKLETC\n")));
    ASSERT_TRUE(edit_job_end(em));
    EXPECT_EQ(em->global->bookletSideCount, 4);
}

TEST_F(PageStore, NumberedWatermarkCountsTheCopies) {
    const std::string numbered =
        "@PJL SET WATERMARK = ON\n@PJL SET WMKKIND = TEXT\n@PJL SET WMKTEXT = NUMSORT\n"
        "@PJL SET WMKINITNUM = 1\n" +
        kDriverCopies;
    // One page in two copies gives two sheets numbered from 1. In reverse order the numbers run
    // down with the sheets, so the first one out carries 2. The marks are compared with their
    // trailing blanks.
    const struct {
        const char* order;
        std::vector<std::string> marks;  // of the one sheet of each copy
    } cases[] = {{"NORMAL", {"1     ", "2     "}}, {"REVERSE", {"2     ", "1     "}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        EditDoubles::resetDoubles();
        start();
        ASSERT_TRUE(write(pages(1, numbered + "@PJL SET ORDERLY = " + c.order + "\n")));
        ASSERT_TRUE(edit_job_end(em));
        EXPECT_EQ(EditDoubles::post().watermarks, c.marks);
        ASSERT_TRUE(edit_disable(em));
        em = nullptr;
    }
}

TEST_F(PageStore, AnotherPaperSizeStartsAPaperAndPrintsTheOldOneAtOnce) {
    start();
    Bytes bytes = pages(1, "@PJL SET NUP = 2IN1P1\n");
    // The settings are sent again between the pages and differ from the first ones in PAPER alone,
    // so the break can only come from the size.
    append(bytes, jobText("@PJL SET NUP = 2IN1P1\n@PJL SET PAPER = A3\n"));
    append(bytes, page(drawing(30, 5)));
    ASSERT_TRUE(write(bytes)) << log();
    // Paper 1 had room for page 2, but page 2 asks for A3: paper 1 goes out first.
    const std::vector<std::string> calls = postCalls();
    // Both searches run over the one list copied above, since iterators can be compared only
    // within the same container. The sides checked at the end show that each paper came out once.
    const auto end = std::find(calls.begin(), calls.end(), "ZOZEzoPageEnd");
    const auto second = std::find(calls.begin(), calls.end(), "ZOZEzoPageStart 2");
    EXPECT_LT(end, second);
    ASSERT_TRUE(edit_job_end(em));
    EXPECT_EQ(sides(), (Sides{"1: 1@0", "2: 2@0"}));
}

TEST_F(PageStore, ASideWaitingForTheJobEndIsNotPrintedAtThePaperChangeAsWell) {
    start();
    // Backs first makes the sides wait for the job end, while a paper change by itself would print
    // the old paper at once. The two rules meet here, and paper 1 must still come out a single
    // time.
    const std::string backsFirst = "@PJL SET NUP = 2IN1P1\n@PJL SET DUPLEXORDERLY = REVERSE\n";
    Bytes bytes = pages(1, backsFirst);
    append(bytes, jobText(backsFirst + "@PJL SET PAPER = A3\n"));
    append(bytes, page(drawing(30, 5)));
    ASSERT_TRUE(write(bytes)) << log();
    // The paper change has already been read at this point, yet nothing may have gone out.
    EXPECT_TRUE(sides().empty());
    ASSERT_TRUE(edit_job_end(em));
    EXPECT_EQ(sides(), (Sides{"1: 1@0", "2: 2@0"}));
}

TEST_F(PageStore, TheFormPageIsDrawnWithEachPageOrOncePerPaper) {
    // Reverse order: paper 2 (page 3), then paper 1 (pages 1 and 2); the form has 4 bytes.
    const struct {
        // Form writes are the ones of length 4. With PAGE one follows each page; with PAPER one
        // follows the last page of a paper, so paper 1 gives 40, 41, 4.
        const char* order;
        std::vector<std::string> writes;
    } cases[] = {
        {"PAGE",
         {"ZOZEzoWrite 3 42", "ZOZEzoWrite 3 4", "ZOZEzoWrite 1 40", "ZOZEzoWrite 1 4",
          "ZOZEzoWrite 2 41", "ZOZEzoWrite 2 4"}},
        {"PAPER",
         {"ZOZEzoWrite 3 42", "ZOZEzoWrite 3 4", "ZOZEzoWrite 1 40", "ZOZEzoWrite 2 41",
          "ZOZEzoWrite 2 4"}},
    };
    // A form of one page whose drawing data are 4 bytes, saved by a job of its own.
    CreateDirectoryA("C:\\forms", nullptr);
    // The doubled escapes leave two backslashes at each separator in the PJL text itself.
    const std::string formFile = "@PJL SET FORMFILENAME = \"C:\\\\forms\\\\page.qff\"\n";
    start();
    ASSERT_TRUE(write(document({drawing(4, 9)},
                               "@PJL SET SAVEFORMDATA = ON\n"
                               "@PJL SET SAVEFORMPAGE = PAGE\n" +
                                   formFile)));
    // The saving job is ended and its module disabled before a later job names the form file.
    ASSERT_TRUE(edit_job_end(em));
    ASSERT_TRUE(edit_disable(em));
    em = nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        EditDoubles::resetDoubles();
        start();
        ASSERT_TRUE(write(pages(3, std::string("@PJL SET NUP = 2IN1P2\n@PJL SET ORDERLY = "
                                               "REVERSE\n@PJL SET FORMOVERLAY = ON\n") +
                                       formFile + "@PJL SET FORMORDER = " + c.order + "\n")));
        ASSERT_TRUE(edit_job_end(em));
        EXPECT_EQ(EditDoubles::callsStartingWith("ZOZEzoWrite"), c.writes);
        ASSERT_TRUE(edit_disable(em));
        em = nullptr;
    }
}

// A form whose drawing data are empty or refused by the post-processor is dropped, logged and
// switched off; every page of the job and the job end still print.
TEST_F(PageStore, AFormThatCannotBeDrawnIsDroppedAndThePagesPrint) {
    // In the refused case the form is tried once, after page 3, and not again for pages 1 and 2.
    // Empty data cause no form write at all.
    const struct {
        const char* what;
        size_t formBytes;
        uint64_t refused;
        std::vector<std::string> writes;
    } cases[] = {
        {"empty drawing data", 0, 0, {"ZOZEzoWrite 3 42", "ZOZEzoWrite 1 40", "ZOZEzoWrite 2 41"}},
        {"refused drawing data",
         4,
         4,
         {"ZOZEzoWrite 3 42", "ZOZEzoWrite 3 4", "ZOZEzoWrite 1 40", "ZOZEzoWrite 2 41"}},
    };
    CreateDirectoryA("C:\\forms", nullptr);
    const std::string formFile = "@PJL SET FORMFILENAME = \"C:\\\\forms\\\\page.qff\"\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditDoubles::resetDoubles();
        start();
        ASSERT_TRUE(write(document({drawing(c.formBytes, 9)},
                                   "@PJL SET SAVEFORMDATA = ON\n"
                                   "@PJL SET SAVEFORMPAGE = PAGE\n" +
                                       formFile)));
        ASSERT_TRUE(edit_job_end(em));
        ASSERT_TRUE(edit_disable(em));
        EditDoubles::resetDoubles();
        // Refuses writes of this length only. At 4 it hits the form but not the pages, which have
        // 40 to 42 bytes. It is set after the reset, and after the job that saved the form.
        EditDoubles::post().refusedWriteLength = c.refused;
        // Emptied so that the message looked for below can only come from the printing job.
        platform::testing::writeFile(platform::hostPath(L"C:\\edit.log"), "");
        start();
        ASSERT_TRUE(write(pages(3,
                                "@PJL SET NUP = 2IN1P2\n@PJL SET ORDERLY = REVERSE\n"
                                "@PJL SET FORMOVERLAY = ON\n@PJL SET FORMORDER = PAGE\n" +
                                    formFile)));
        // The form is loaded while the stream is read. It is dropped only at the job end, when
        // reverse order first prints a page.
        ASSERT_NE(em->formData, nullptr) << "the form's framing reads";
        ASSERT_TRUE(edit_job_end(em)) << log();
        EXPECT_EQ(EditDoubles::callsStartingWith("ZOZEzoWrite"), c.writes);
        // Three pages at two per paper make two papers, and both have to be ended despite the lost
        // form.
        EXPECT_EQ(EditDoubles::callsStartingWith("ZOZEzoPageEnd").size(), 2u);
        EXPECT_EQ(EditDoubles::callsStartingWith("ZOZEzoJobEnd").size(), 1u);
        EXPECT_EQ(em->global->FORMOVERLAY, QIJL_OFF);
        EXPECT_NE(log().find("form overlay dropped"), std::string::npos) << log();
        ASSERT_TRUE(edit_disable(em));
        em = nullptr;
    }
}

TEST_F(PageStore, WithoutAFormTheOverlayIsSwitchedOff) {
    start();
    ASSERT_TRUE(write(pages(1, "@PJL SET ORDERLY = REVERSE\n@PJL SET FORMOVERLAY = ON\n")));
    // Already off before the job end, because no form file was named in the settings.
    EXPECT_EQ(em->global->FORMOVERLAY, QIJL_OFF);
    ASSERT_TRUE(edit_job_end(em));
    EXPECT_EQ(EditDoubles::callsStartingWith("ZOZEzoWrite").size(), 1u);
}

TEST_F(PageStore, APaperBreakPrintsAHalfFilledStoredPaper) {
    SpoolPrinter::setDword(admin_, L"QDFSave", 1);  // stored pages, printed in order
    start();
    Bytes bytes = pages(1, "@PJL SET NUP = 2IN1P1\n");
    // Turning duplex on between the pages forces a new paper, although paper 1 still has a free
    // place.
    append(bytes, jobText("@PJL SET NUP = 2IN1P1\n@PJL SET DUPLEX = ON\n"));
    append(bytes, page(drawing(30, 5)));
    ASSERT_TRUE(write(bytes)) << log();
    // Storing alone does not hold a paper back: the break sends paper 1 at once, and the
    // half-filled paper 2 follows at the job end.
    EXPECT_EQ(sides(), (Sides{"1: 1@0"}));
    ASSERT_TRUE(edit_job_end(em));
    EXPECT_EQ(sides(), (Sides{"1: 1@0", "2: 2@0"}));
}

TEST_F(PageStore, PrintedPagesGiveUpTheirSpoolFiles) {
    start();
    ASSERT_TRUE(write(pages(2, "@PJL SET POSTERPRINT = 2\n")));
    // Printed at each page end, for the last time: nothing of the pages is left.
    EXPECT_EQ(sides().size(), 4u);
    EXPECT_TRUE(pageFiles().empty());
    ASSERT_TRUE(edit_job_end(em));
    EXPECT_TRUE(pageFiles().empty());
}

TEST_F(PageStore, PagesWaitingForTheJobEndKeepTheirFilesUntilItAndNoLonger) {
    start();
    ASSERT_TRUE(write(pages(2, "@PJL SET ORDERLY = REVERSE\n")));
    // The name ends with the job number from start() and the page number. The list is in the order
    // pageFiles() returns, by kind and then by page.
    const std::vector<std::string> waiting = {"QDF03051407_00012.00001", "QDF03051407_00012.00002",
                                              "QPF03051407_00012.00001", "QPF03051407_00012.00002",
                                              "QPU03051407_00012.00001", "QPU03051407_00012.00002"};
    EXPECT_EQ(pageFiles(), waiting);
    ASSERT_TRUE(edit_job_end(em));
    EXPECT_TRUE(pageFiles().empty());
}

TEST_F(PageStore, AbortRemovesTheStoredPagesFiles) {
    start();
    ASSERT_TRUE(write(pages(2, "@PJL SET ORDERLY = REVERSE\n")));
    // Three files for each of the two pages, all present before the abort. The abort has to remove
    // them without printing a side.
    EXPECT_EQ(pageFiles().size(), 6u);
    ASSERT_TRUE(edit_job_abort(em));
    EXPECT_TRUE(pageFiles().empty());
    EXPECT_TRUE(sides().empty());
}

TEST_F(PageStore, QdfSaveKeepsThePagesFiles) {
    // Set before start(), so that it is in place when the module is enabled.
    SpoolPrinter::setDword(admin_, L"QDFSave", 1);
    start();
    ASSERT_TRUE(write(pages(1, "@PJL SET ORDERLY = REVERSE\n")));
    ASSERT_TRUE(edit_job_end(em));
    EXPECT_EQ(pageFiles(),
              (std::vector<std::string>{"QDF03051407_00012.00001", "QPF03051407_00012.00001",
                                        "QPU03051407_00012.00001"}));
    const Bytes data = drawing(40, 0);
    // The QDF file holds the drawing data of the page byte for byte, and the QPF file the source
    // page settings.
    EXPECT_EQ(SpoolPrinter::read(std::string(kSpoolDir) + "\\QDF03051407_00012.00001"),
              std::string(data.begin(), data.end()));
    EXPECT_EQ(SpoolPrinter::read(std::string(kSpoolDir) + "\\QPF03051407_00012.00001"),
              kSourcePage);
}

struct FailureCase {
    const char* name;
    std::string settings;
    bool failWrite;
    bool failFeed;
};

TEST_F(PageStore, AFailingOutputFailsTheJobEnd) {
    // The first two cases fail while sending a held page, the third while feeding the back that
    // three duplex sides leave blank.
    const FailureCase cases[] = {
        {"stored page not taken", "@PJL SET ORDERLY = REVERSE\n", true, false},
        {"booklet page not taken", "@PJL SET BOOKLET = BOOKLETC\n", true, false},
        {"blank back not fed", kDriverCopies + "@PJL SET DUPLEX = ON\n", false, true},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        EditDoubles::resetDoubles();
        start();
        ASSERT_TRUE(write(pages(3, c.settings)));
        // Switched on only after the stream was taken: these failures belong to output made at the
        // job end, so write() above must still succeed.
        EditDoubles::post().failWrite = c.failWrite;
        EditDoubles::post().failPageFeed = c.failFeed;
        EXPECT_FALSE(edit_job_end(em));
        // The job ends on the printer as an aborted one.
        EXPECT_EQ(EditDoubles::callsStartingWith("ZOZEzoAbort").size(), 1u);
        EXPECT_TRUE(EditDoubles::callsStartingWith("ZOZEzoJobEnd").empty());
        // The page that failed was ended; nothing was left open.
        EXPECT_EQ(em->status & EDT_STATUS_PAGE_OPEN, 0);
        // The spool files go even though their pages were not all printed.
        EXPECT_TRUE(pageFiles().empty());
        ASSERT_TRUE(edit_disable(em));
        em = nullptr;
    }
}

TEST_F(PageStore, AFailingPrintAtAPageEndFailsTheStream) {
    start();
    // Sent on its own before the failure is switched on. A poster prints at each page end, so the
    // error already shows in the write of the page and not first at the job end.
    ASSERT_TRUE(write(jobText("@PJL SET POSTERPRINT = 2\n")));
    EditDoubles::post().failWrite = true;
    EXPECT_FALSE(write(page(drawing(20, 1))));
    // The failure also stays in the module as a negative status.
    EXPECT_LT(em->status, 0);
}

}  // namespace
