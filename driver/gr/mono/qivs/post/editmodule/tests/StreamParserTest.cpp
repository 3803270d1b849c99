// The stream parser through a whole edit-module object: item order, items split at any byte,
// bodies buffered as they arrive, job parts and pages opened by their texts, and the failure
// that refuses every later write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/editmodule/edt_conf.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_job.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_optimize_state.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_page.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/EditFixture.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "platform/testing/Faults.h"

namespace {

using Bytes = EditFixture::Bytes;

// Holds one edit-module object at a time in em. A test that disables it itself sets em to null, so
// that TearDown does not disable it a second time.
class StreamParser : public EditFixture {
  protected:
    void TearDown() override {
        if (edit_is_valid(em))
            edit_disable(em);
        EditFixture::TearDown();
    }
    // Enables the module and starts a job, which is the state a write needs. It returns void
    // because the ASSERT macros can only be used in such functions.
    void start(DWORD jobId = 12) {
        em = edit_enable(printer, EDT_BIND_CLIENT);
        ASSERT_TRUE(edit_is_valid(em));
        ASSERT_TRUE(edit_job_start(em, jobId));
    }
    // True when edit_write took all the bytes; a refusal returns 0. An empty vector would compare
    // 0 with 0 and count as taken, so zero counts are tested with edit_write directly.
    bool write(const Bytes& bytes) {
        return edit_write(em, bytes.data(), static_cast<DWORD>(bytes.size())) == bytes.size();
    }
    // Reads the storage from its start and leaves its position behind the bytes read, so the
    // position the module had is not kept.
    static std::string contents(VSTOR* storage) {
        std::string bytes(VSTOR_GetDataSize(storage), '\0');
        VSTOR_SetPosition(storage, 0, VSTOR_FROM_START);
        if (!bytes.empty())
            VSTOR_Read(storage, &bytes[0], static_cast<DWORD>(bytes.size()));
        return bytes;
    }

    // The items of a well-formed job, by type.
    static Bytes itemOf(BYTE type) {
        switch (type) {
            case IOBJ_JOB_TEXT:
            case IOBJ_JOB_TEXT_ALT:
                return item(type, kSelection);
            case IOBJ_PAGE_TEXT:
                return pageText();
            case IOBJ_DEVMODE:
                return item(type, Bytes(220, 0x11));
            case IOBJ_DRAWING_DATA:
                return item(type, drawing(300, 9));
            default:
                // A page start gets 8 zero bytes. Page ends and types the parser does not know get
                // an empty body, so an unknown item can only be refused for its type.
                return item(type, Bytes(type == IOBJ_PAGE_START ? 8 : 0, 0));
        }
    }

    EDITMODULE* em = nullptr;
};

struct OrderCase {
    const char* name;
    std::vector<BYTE> items;
    size_t refused;  // index of the first refused item; items.size() when all are taken
};

// The types are F3 job text, F2 the alternate job text, F7 DEVMODE, F4 page text, F0 page start,
// F5 drawing data and F1 page end. In "page end without drawing data" F3, F4 and F0 are taken and
// F1, at index 3, is refused.
const OrderCase kOrderCases[] = {
    {"whole job", {0xF3, 0xF7, 0xF4, 0xF0, 0xF5, 0xF5, 0xF1}, 7},
    {"two job parts", {0xF3, 0xF4, 0xF0, 0xF5, 0xF1, 0xF3, 0xF7, 0xF4, 0xF0, 0xF5, 0xF1}, 11},
    {"two texts each", {0xF3, 0xF3, 0xF4, 0xF4, 0xF0, 0xF5, 0xF1}, 7},
    {"page text first", {0xF4}, 0},
    {"page start first", {0xF0}, 0},
    {"drawing data after page text", {0xF3, 0xF4, 0xF5}, 2},
    {"page start after job text", {0xF3, 0xF0}, 1},
    {"page end without drawing data", {0xF3, 0xF4, 0xF0, 0xF1}, 3},
    {"DEVMODE twice", {0xF3, 0xF7, 0xF7}, 2},
    {"DEVMODE after a page", {0xF3, 0xF4, 0xF0, 0xF5, 0xF1, 0xF7}, 5},
    {"job text inside a page", {0xF3, 0xF4, 0xF3}, 2},
    {"nothing follows job text F2", {0xF2, 0xF4}, 1},
    {"unknown type", {0xF3, 0xF6}, 1},
};

TEST_F(StreamParser, ItemOrder) {
    for (const OrderCase& c : kOrderCases) {
        // Each case gets fresh doubles and a new object, because a failed stream cannot be used
        // again.
        EditDoubles::resetDoubles();
        start();
        size_t taken = 0;
        // Counts the items taken and stops at the first refusal, so taken ends as the index of the
        // refused item, or as the list's size when there is none.
        while (taken < c.items.size() && write(itemOf(c.items[taken])))
            ++taken;
        EXPECT_EQ(taken, c.refused) << c.name;
        if (taken < c.items.size()) {
            EXPECT_LT(em->status, 0) << c.name;
            // Every later write is refused, however well-formed.
            EXPECT_FALSE(write(itemOf(IOBJ_JOB_TEXT))) << c.name;
        }
        edit_disable(em);
        em = nullptr;
    }
}

// A text item that directly follows one of its own kind is appended to the open job part or page;
// it opens nothing new. The second page text must not start the post-processor's job again either.
TEST_F(StreamParser, TwoTextsInARowMakeOneJobPartAndOnePage) {
    start();
    ASSERT_TRUE(write(item(IOBJ_JOB_TEXT, kSelection)));
    ASSERT_TRUE(write(item(IOBJ_JOB_TEXT, std::string("@PJL SET COPIES = 2\n"))));
    ASSERT_TRUE(write(item(IOBJ_PAGE_TEXT, kSourcePage)));
    ASSERT_TRUE(write(item(IOBJ_PAGE_TEXT, std::string("@PJL SET ROTATE = 0\n"))));
    EXPECT_EQ(em->jobCount, 1);
    EXPECT_EQ(em->pageCount, 1);
    EXPECT_EQ(contents(em->currJob->jobText), kSelection + "@PJL SET COPIES = 2\n");
    EXPECT_EQ(contents(em->currPage->pageText), kSourcePage + "@PJL SET ROTATE = 0\n");
    EXPECT_EQ(EditDoubles::callsStartingWith("ZOZEzoJobStart").size(), 1u);
}

TEST_F(StreamParser, JobTextAfterAPageEndOpensASecondJobPart) {
    start();
    Bytes bytes = document({drawing(100, 1)});
    // The second document begins with its own job text, which arrives right after a page end and
    // so opens job part 2.
    append(bytes, document({drawing(100, 2)}));
    ASSERT_TRUE(write(bytes));
    EXPECT_EQ(em->jobCount, 2);
    EXPECT_EQ(em->pageCount, 2);
    ASSERT_NE(em->firstJob, nullptr);
    EXPECT_EQ(em->firstJob->next, em->currJob);
    EXPECT_EQ(em->currJob->number, 2);
    // The settings exist because the second part's page text has already had its job text read.
    EXPECT_NE(em->currJob->settings, nullptr);
}

TEST_F(StreamParser, SplitAtEveryByteGivesTheSameCalls) {
    // The drawings are small because the loop below runs a complete job for each possible cut.
    const Bytes bytes = document({drawing(40, 1), drawing(24, 2)});
    start();
    ASSERT_TRUE(write(bytes));
    edit_job_end(em);
    edit_disable(em);
    em = nullptr;
    // A copy, since the recorded calls are cleared before each round.
    const std::vector<std::string> whole = EditDoubles::post().calls;
    // Cuts run from 1 to size - 1, so both halves hold at least one byte and neither write has a
    // count of 0.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        EditDoubles::resetDoubles();
        start();
        ASSERT_TRUE(write(Bytes(bytes.begin(), bytes.begin() + cut))) << cut;
        ASSERT_TRUE(write(Bytes(bytes.begin() + cut, bytes.end()))) << cut;
        edit_job_end(em);
        edit_disable(em);
        em = nullptr;
        EXPECT_EQ(EditDoubles::post().calls, whole) << cut;
    }
}

// An item of length 0 is complete with its eighth header byte. It has to be handled then, as no
// body byte follows to set it off.
TEST_F(StreamParser, EmptyBodiesAreItems) {
    start();
    ASSERT_TRUE(write(jobText()));
    ASSERT_TRUE(write(pageText()));
    ASSERT_TRUE(write(item(IOBJ_PAGE_START, Bytes())));
    ASSERT_TRUE(write(item(IOBJ_DRAWING_DATA, Bytes())));
    ASSERT_TRUE(write(item(IOBJ_PAGE_END, Bytes())));
    // The last header seen is the page end's, so all the items before it were passed.
    EXPECT_EQ(em->acc->lastHeader[0], IOBJ_PAGE_END);
}

TEST_F(StreamParser, BodyIsBufferedAsItArrivesNotFromItsHeader) {
    start();
    ASSERT_TRUE(write(jobText()));
    ASSERT_TRUE(write(pageText()));
    ASSERT_TRUE(write(item(IOBJ_PAGE_START, Bytes(8, 0))));
    // A header announcing almost 2 GB, then 100 bytes of it.
    Bytes head = {IOBJ_DRAWING_DATA, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    append(head, Bytes(100, 0x42));
    ASSERT_TRUE(write(head));
    // The count covers body bytes only; the 8 header bytes are not in it.
    EXPECT_EQ(em->acc->bodyCount, 100u);
    EXPECT_LE(em->acc->bodyCapacity, 64u * 1024);
    ASSERT_TRUE(write(Bytes(200000, 0x43)));
    // 100 bytes from the first write and 200000 from this one. The capacity may be at most twice
    // that, 400200, so memory follows what has arrived and not what the header promised.
    EXPECT_EQ(em->acc->bodyCount, 200100u);
    EXPECT_LE(em->acc->bodyCapacity, 2u * 200100);
}

// The next item's body goes into the buffer the last one grew; a buffer beyond a few megabytes
// is given back once its item is handled.
TEST_F(StreamParser, TheBodyBufferIsKeptForTheNextItemUpToItsLimit) {
    start();
    ASSERT_TRUE(write(jobText()));
    ASSERT_TRUE(write(pageText()));
    ASSERT_TRUE(write(item(IOBJ_PAGE_START, Bytes(8, 0))));
    ASSERT_TRUE(write(item(IOBJ_DRAWING_DATA, drawing(300000, 3))));
    // Remembered to show below that the next item reuses this very buffer. The comparison holds
    // because 200000 bytes fit where 300000 were, so there is no need to grow.
    const BYTE* kept = em->acc->body;
    ASSERT_NE(kept, nullptr);
    EXPECT_GE(em->acc->bodyCapacity, 300000u);
    const Bytes next = item(IOBJ_DRAWING_DATA, drawing(200000, 4));
    ASSERT_TRUE(write(Bytes(next.begin(), next.begin() + 5000)));
    EXPECT_EQ(em->acc->body, kept);
    // Of the 5000 bytes written, 8 are the header, which leaves 4992 of body.
    EXPECT_EQ(em->acc->bodyCount, 5000u - 8);
    ASSERT_TRUE(write(Bytes(next.begin() + 5000, next.end())));
    EXPECT_EQ(em->acc->body, kept);

    // 5u << 20 is 5242880 bytes, above the limit for keeping a buffer. The stream itself goes on:
    // the page end is still taken and the status is no failure.
    ASSERT_TRUE(write(item(IOBJ_DRAWING_DATA, drawing(5u << 20, 5))));
    EXPECT_EQ(em->acc->body, nullptr);
    EXPECT_EQ(em->acc->bodyCapacity, 0u);
    ASSERT_TRUE(write(item(IOBJ_PAGE_END, Bytes())));
    EXPECT_GE(em->status, 0);
}

TEST_F(StreamParser, LengthsFrom2To31AreRefused) {
    // The last header byte is the highest of the length: 0x80 gives 2147483648 and 0xFF gives
    // 4278190080.
    for (uint8_t top : {0x80, 0xFF}) {
        EditDoubles::resetDoubles();
        start();
        ASSERT_TRUE(write(jobText()));
        const Bytes head = {IOBJ_PAGE_TEXT, 0, 0, 0, 0, 0, 0, top};
        // Refused on the header alone, before any body byte is offered, and with no body buffer
        // left behind.
        EXPECT_FALSE(write(head)) << int(top);
        EXPECT_LT(em->status, 0);
        EXPECT_EQ(em->acc->body, nullptr);
        edit_disable(em);
        em = nullptr;
    }
}

TEST_F(StreamParser, RefusesWritesWithoutARunningJob) {
    em = edit_enable(printer, EDT_BIND_CLIENT);
    ASSERT_TRUE(edit_is_valid(em));
    const Bytes bytes = jobText();
    // The object is enabled but has no job yet, so even a good item is refused.
    EXPECT_EQ(edit_write(em, bytes.data(), static_cast<DWORD>(bytes.size())), 0u);
    ASSERT_TRUE(edit_job_start(em, 12));
    // Missing data, a zero count and a missing or invalid object are each refused with 0. Unlike
    // an error in the stream, they leave the status alone.
    EXPECT_EQ(edit_write(em, nullptr, 8), 0u);
    EXPECT_EQ(edit_write(em, bytes.data(), 0), 0u);
    EXPECT_EQ(edit_write(nullptr, bytes.data(), 8), 0u);
    EXPECT_EQ(edit_write(EDITMODULE_INVALID, bytes.data(), 8), 0u);
    // None of these failed the job.
    EXPECT_TRUE(write(bytes));
}

TEST_F(StreamParser, NumberedSortWatermarkStartsWithItsNumber) {
    start();
    ASSERT_TRUE(
        write(jobText("@PJL SET WATERMARK = ON\n@PJL SET WMKKIND = TEXT\n"
                      "@PJL SET WMKTEXT = NUMSORT\n@PJL SET WMKINITNUM = 7\n")));
    ASSERT_TRUE(write(pageText()));
    // The text NUMSORT is replaced by the initial number 7, followed by five blanks to make six
    // characters.
    EXPECT_STREQ(em->currJob->settings->WMKINFO.WMKCHAR, "7     ");
}

TEST_F(StreamParser, FirstPageTextReadsTheJobAndStartsThePostProcessorJob) {
    start();
    ASSERT_TRUE(write(jobText("@PJL SET COPIES = 3\n")));
    // The job text alone is only stored: there are no settings and no post-processor job until the
    // first page text arrives.
    EXPECT_TRUE(EditDoubles::callsStartingWith("ZOZEzoJobStart").empty());
    EXPECT_EQ(em->currJob->settings, nullptr);
    ASSERT_TRUE(write(pageText()));
    ASSERT_NE(em->currJob->settings, nullptr);
    EXPECT_EQ(em->global->COPIES, 3u);
    EXPECT_STREQ(em->global->HOSTPORTNAME, em->conf->portName);
    EXPECT_EQ(EditDoubles::callsStartingWith("ZOZEzoJobStart"),
              std::vector<std::string>{"ZOZEzoJobStart 1"});
    EXPECT_TRUE(em->status & EDT_STATUS_JOB_STARTED);
}

TEST_F(StreamParser, UnreadableJobTextFailsThePage) {
    start();
    // The quote after JOBNAME is never closed. The item is still taken, because its text is not
    // read until the page text comes, and it is that later item which is refused.
    ASSERT_TRUE(write(item(IOBJ_JOB_TEXT, kSelection + "@PJL SET JOBNAME = \"open\n")));
    EXPECT_FALSE(write(pageText()));
    EXPECT_EQ(em->currJob->settings, nullptr);
    EXPECT_TRUE(EditDoubles::callsStartingWith("ZOZEzoJobStart").empty());
}

TEST_F(StreamParser, ImmediatePagesGoStraightToThePostProcessor) {
    start();
    ASSERT_TRUE(write(document({drawing(100, 1)})));
    EXPECT_EQ(em->storeMode, 0);
    // With store mode 0 a page has no data storage of its own, unlike the pages in the reverse
    // order test.
    EXPECT_EQ(em->currPage->data, nullptr);
    ASSERT_NE(em->optimizeState, nullptr);
    const OPTIMIZESETUP& setup = static_cast<OPTIMIZESTATE*>(em->optimizeState)->setup;
    EXPECT_EQ(setup.mode, 14);
    EXPECT_EQ(setup.store, 0);
    EXPECT_EQ(setup.resolution, 600);
}

TEST_F(StreamParser, ReverseOrderStoresPagesInDataFiles) {
    start();
    ASSERT_TRUE(write(document({drawing(100, 1), drawing(50, 2)}, "@PJL SET ORDERLY = REVERSE\n")));
    EXPECT_EQ(em->storeMode, 1);
    ASSERT_NE(em->optimizeState, nullptr);
    EXPECT_EQ(static_cast<OPTIMIZESTATE*>(em->optimizeState)->setup.mode, 15);
    // Stored, not printed: each page is put on a paper of its own for the job end.
    EXPECT_EQ(em->paperCount, 2);
    EXPECT_TRUE(EditDoubles::callsStartingWith("ZOZEzoWrite").empty());
    EXPECT_TRUE(EditDoubles::callsStartingWith("ZOZEzoPageStart").empty());
    ASSERT_NE(em->currPage->data, nullptr);
    // The current page is the last one, so its storage holds the 50 bytes of the second drawing
    // and its file name ends in 00002.
    EXPECT_EQ(VSTOR_GetDataSize(em->currPage->data), 50u);
    EXPECT_STREQ(VSTOR_GetFileNamePtr(em->currPage->data),
                 (std::string(em->conf->spoolDir) + "\\QDF03051407_00012.00002").c_str());
    // Nothing has been written to the post-processor up to here; the job end is what prints the
    // stored pages.
    ASSERT_TRUE(edit_job_end(em));
    // The last paper first, each page from its data file.
    EXPECT_EQ(EditDoubles::callsStartingWith("ZOZEzoWrite"),
              (std::vector<std::string>{"ZOZEzoWrite 2 50", "ZOZEzoWrite 1 100"}));
}

TEST_F(StreamParser, JobPartsWithOtherDuplexStartANewPaper) {
    start();
    Bytes bytes = document({drawing(10, 1), drawing(10, 2)});
    append(bytes, document({drawing(10, 3)}, "@PJL SET DUPLEX = ON\n"));
    ASSERT_TRUE(write(bytes));
    // Page 3 would go on the back of paper 2; the change of duplex gives it a paper of its own.
    std::vector<LONG> firstPages;
    // Collects the first page of each paper. Papers without pages are passed over, so the result
    // does not depend on whether the module keeps an empty one in the list.
    for (const EDTPAPER* paper = em->firstPaper; paper != nullptr; paper = paper->next) {
        EXPECT_EQ(paper->reverse, nullptr) << "paper " << paper->number;
        if (paper->pageCount != 0)
            firstPages.push_back(paper->pages[0]->number);
    }
    EXPECT_EQ(firstPages, (std::vector<LONG>{1, 2, 3}));
}

TEST_F(StreamParser, PreviewPagesGoToTheMergeFileWithTheDevmode) {
    start();
    const std::string preview = "@PJL SET PREVIEWPRINT = ON\n@PJL SET NUP = 2IN1P1\n";
    ASSERT_TRUE(write(document({drawing(10, 1), drawing(20, 2)}, preview)));
    EXPECT_EQ(em->previewPages, 2);
    EXPECT_EQ(em->global->previewMark, 1);
    EXPECT_TRUE(EditDoubles::callsStartingWith("ZOZEzoPageStart").empty());
    // Preview pages are not turned on their sheets: no sheet orientation is taken.
    EXPECT_EQ(em->global->sheetOrientation, 0);
    // Copied before the job end, so the name does not depend on what the module holds afterwards.
    const std::string name = em->mergeFileName;
    ASSERT_TRUE(edit_job_end(em));
    const std::string file =
        platform::testing::readFile(platform::hostPath(std::wstring(name.begin(), name.end())));
    // Stops the test if the file is too short, before substr and file[452] reach into it.
    ASSERT_GT(file.size(), EDT_FILE_HEADER_SIZE + 8);
    // Skips the file header, the 8-byte header of the job text item and its body, which is
    // kSelection followed by the preview lines. The next 8 bytes are the header of the item after
    // it.
    const std::string afterJobText =
        file.substr(EDT_FILE_HEADER_SIZE + 8 + kSelection.size() + preview.size(), 8);
    // Type F7 with length DC, which is 220. The explicit 8 is needed because the literal contains
    // null bytes, at the first of which the string would otherwise end.
    EXPECT_EQ(afterJobText, std::string("\xF7\0\0\0\xDC\0\0\0", 8));
    EXPECT_EQ(file[452], 2);  // the preview pages
}

TEST_F(StreamParser, ChapterEntriesLinkPagesAndBreakPapers) {
    start();
    // The number in a setting's name is one above its index: the entry numbered 1 is
    // chapterPages[0] and covers pages 2 to 3, the entry numbered 2 is chapterPages[1] and names
    // page 1 alone.
    const std::string chapters =
        "@PJL SET CHAPTERPRINT = ON\n@PJL SET CHAPTERPAGESTART1 = 2\n"
        "@PJL SET CHAPTERPAGEEND1 = 3\n@PJL SET CHAPTERPAGENUMBER2 = 1\n@PJL SET NUP = 2IN1P1\n";
    ASSERT_TRUE(write(document({drawing(10, 1), drawing(10, 2), drawing(10, 3)}, chapters)));
    const CHAPTERPAGEENTRY* range = &em->global->chapterPages[0];
    const CHAPTERPAGEENTRY* single = &em->global->chapterPages[1];
    const EDTPAGE* first = em->firstPage;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    ASSERT_NE(first->next->next, nullptr);
    EXPECT_EQ(first->settings->chapterEntry, single);
    EXPECT_EQ(first->next->settings->chapterEntry, range);
    EXPECT_EQ(first->next->next->settings->chapterEntry, range);
    EXPECT_EQ(first->settings->chapterFlag, 1);
    // A range match copies pages; the page-number entry keeps its kind.
    EXPECT_EQ(range->CHAPTERPAGE, 4);
    EXPECT_NE(single->CHAPTERPAGE, 4);
    // Page 2 changes its chapter and starts a paper; page 3 shares it.
    ASSERT_NE(em->firstPaper, nullptr);
    // Two pages to a side would let pages 1 and 2 share a paper. The change of chapter at page 2
    // leaves page 1 alone, and pages 2 and 3 follow together.
    EXPECT_EQ(em->firstPaper->pageCount, 1);
    ASSERT_NE(em->firstPaper->next, nullptr);
    EXPECT_EQ(em->firstPaper->next->pageCount, 2);
}

TEST_F(StreamParser, BodyThatCannotBeBufferedFailsTheJob) {
    start();
    ASSERT_TRUE(write(jobText()));
    ASSERT_TRUE(write(pageText()));
    ASSERT_TRUE(write(item(IOBJ_PAGE_START, Bytes(8, 0))));
    // Larger than the body buffer the earlier items left, so it must be grown.
    platform::faults::arm("HeapAlloc");
    // The fault must hit exactly one allocation, the growth of the body buffer, which the next
    // line confirms by the fired count.
    EXPECT_FALSE(write(item(IOBJ_DRAWING_DATA, drawing(100000, 1))));
    EXPECT_EQ(platform::faults::firedCount("HeapAlloc"), 1u);
    // Disarmed before the remaining checks, so the refusal of the page end and the job end below
    // are not caused by the fault itself.
    platform::faults::disarmAll();
    EXPECT_LT(em->status, 0);
    EXPECT_EQ(em->acc->body, nullptr);
    EXPECT_FALSE(write(item(IOBJ_PAGE_END, Bytes())));
    // Ending a failed job still succeeds, but it reaches the post-processor as one abort.
    EXPECT_TRUE(edit_job_end(em));
    EXPECT_EQ(EditDoubles::callsStartingWith("ZOZEzoAbort").size(), 1u);
}

}  // namespace
