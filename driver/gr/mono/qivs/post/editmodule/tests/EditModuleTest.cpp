// The edit-module object: its start-up (options block, option file, page description
// language), job start and end with the stream file and the spool folder's housekeeping, the
// abort after a failed stream, the merge file, and the error log.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RegistryAccess.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_conf.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_job.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/EditFixture.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"

namespace {

using Bytes = EditFixture::Bytes;

// Drives the module through its public calls in their required order: enable, job start, writes,
// job end, disable. The tests then look at the calls recorded by the doubles, the files left on
// disk and the log.
class EditModule : public EditFixture {
  protected:
    void TearDown() override {
        // Disables a module the test left running. A test that disables it itself must set em to
        // null, or this would use the old pointer.
        if (edit_is_valid(em))
            edit_disable(em);
        EditFixture::TearDown();
    }
    // Start-up is where the PDL value and the option file are read, so a test must put them in
    // place before this call.
    void enable() {
        em = edit_enable(printer, EDT_BIND_CLIENT);
        ASSERT_TRUE(edit_is_valid(em));
    }
    // The default job id 12 is the 00012 in the file names the tests expect.
    void start(DWORD jobId = 12) {
        enable();
        ASSERT_TRUE(edit_job_start(em, jobId));
    }
    // edit_write returns the number of bytes it took, so success means the full count and not just
    // a value other than zero.
    bool write(const Bytes& bytes) {
        return edit_write(em, bytes.data(), static_cast<DWORD>(bytes.size())) == bytes.size();
    }
    // Takes the folder from the module's own configuration, so the module must be enabled first.
    std::string spoolFile(const std::string& name) const {
        return std::string(em->conf->spoolDir) + "\\" + name;
    }
    // Widens the path one char at a time, which is right for plain ASCII paths like those used
    // here.
    static std::string hostOf(const std::string& windowsPath) {
        return platform::hostPath(std::wstring(windowsPath.begin(), windowsPath.end()));
    }
    static bool exists(const std::string& windowsPath) {
        return GetFileAttributesA(windowsPath.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    // Writes straight to the host file behind the Windows path, without going through the module's
    // own file code.
    static void makeFile(const std::string& windowsPath, const std::string& bytes = "old") {
        platform::testing::writeFile(hostOf(windowsPath), bytes);
    }
    static std::string fileBytes(const std::string& windowsPath) {
        return platform::testing::readFile(hostOf(windowsPath));
    }
    void setPdl(const std::wstring& value) {
        std::unique_ptr<PrinterHandle> handle(PrinterHandle::createFromHandle(printer));
        ASSERT_TRUE(handle);
        // Borrows the raw handle. It is declared after the owning pointer and so is destroyed
        // before it.
        RegistryAccess registry(handle.get(), nullptr, L"PrinterDriverData");
        ASSERT_TRUE(registry.setString(L"PDL", value, L"common_scope"));
    }
    static void setOptionFile(const std::string& text) { makeFile("C:\\TEMP\\qivsopt.pjl", text); }

    EDITMODULE* em = nullptr;
};

// The pointers themselves are compared: the post-processor must work on the module's own blocks,
// not on copies, to see later changes. A job is started as well because the temporary file base,
// QMM00012, contains the job id.
TEST_F(EditModule, StartUpCompletesTheOptionsBlock) {
    start();
    const OPTIONDATA& post = em->options->post;
    EXPECT_EQ(EditDoubles::post().options, &em->options->post);
    EXPECT_EQ(EditDoubles::post().global, em->global);
    EXPECT_EQ(post.memory_percentage, em->options->option.PHYSMEMRATIO);
    EXPECT_EQ(post.module_context, edit_module_lock());
    EXPECT_EQ(post.write_proc, em->conf->writeProc);
    EXPECT_EQ(std::string(post.temp_file_base), spoolFile("QMM00012"));
}

// A missing file is no error: start-up succeeds and the switches get an explicit QIJL_OFF.
TEST_F(EditModule, MissingOptionFileLeavesTheSwitchesOff) {
    enable();
    EXPECT_EQ(em->options->option.SAVEICDC, QIJL_OFF);
    EXPECT_EQ(em->options->option.PASSTHROUGH, QIJL_OFF);
    EXPECT_EQ(em->options->option.NOOPTIMIZE, QIJL_OFF);
}

// With both switches on, the stream goes to the QMF file byte for byte and the post-processor gets
// neither a job start nor data.
TEST_F(EditModule, PassThroughWithSaveIcdcOnlyRecordsTheStream) {
    setOptionFile("@PJL SET SAVEICDC = ON\n@PJL SET PASSTHROUGH = ON\n");
    start();
    EXPECT_EQ(em->options->option.PASSTHROUGH, QIJL_ON);
    const Bytes bytes = document({drawing(3000, 1)});
    ASSERT_TRUE(write(bytes));
    ASSERT_TRUE(edit_job_end(em));
    EXPECT_TRUE(EditDoubles::callsStartingWith("ZOZEzoJobStart").empty());
    EXPECT_TRUE(EditDoubles::callsStartingWith("ZOZEzoWrite").empty());
    EXPECT_TRUE(fileBytes(spoolFile("QMF03051407_00012.00000")) ==
                std::string(bytes.begin(), bytes.end()));
    // The option file is read, not consumed.
    EXPECT_TRUE(exists("C:\\TEMP\\qivsopt.pjl"));
}

// The value is read at start-up, so each round needs a new module. A name other than QIVS or ZUPL,
// here PCL, gives EDT_PDL_NONE.
TEST_F(EditModule, PageDescriptionLanguageKind) {
    const struct {
        const wchar_t* value;
        DWORD kind;
    } cases[] = {{L"QIVS", EDT_PDL_QIVS}, {L"ZUPL", EDT_PDL_ZUPL}, {L"PCL", EDT_PDL_NONE}};
    for (const auto& c : cases) {
        setPdl(c.value);
        enable();
        // Takes four characters of each value. For PCL the fourth is its closing zero, so the
        // range stays inside the literal.
        EXPECT_EQ(em->options->pdlKind, c.kind) << std::string(c.value, c.value + 4);
        edit_disable(em);
        em = nullptr;
    }
}

TEST_F(EditModule, MissingPdlIsAWarningNotAFailure) {
    // Must come before enable, since the warning is written during start-up.
    POSTLOG_SetFlags(POSTLOG_FLAG_ERROR);
    enable();
    EXPECT_EQ(em->options->pdlKind, EDT_PDL_NONE);
    EXPECT_NE(log().find("no PDL data[Warning] "), std::string::npos) << log();
}

// Job id 0 stands for no job, so it cannot be started and is what jobId returns to after the end.
// A start refused during job 12 leaves that job's id as it was.
TEST_F(EditModule, JobStartNeedsAJobIdAndNoRunningJob) {
    enable();
    EXPECT_FALSE(edit_job_start(em, 0));
    ASSERT_TRUE(edit_job_start(em, 12));
    EXPECT_FALSE(edit_job_start(em, 13));
    EXPECT_EQ(em->jobId, 12u);
    ASSERT_TRUE(edit_job_end(em));
    EXPECT_EQ(em->jobId, 0u);
    EXPECT_TRUE(edit_job_end(em));  // no job: nothing to do
    EXPECT_TRUE(edit_job_start(em, 13));
}

TEST_F(EditModule, InvalidObjectsAreRefused) {
    // A zeroed block of the right size and alignment: the pointer is usable, so the module can be
    // refused only by its content.
    alignas(EDITMODULE) char blank[sizeof(EDITMODULE)] = {};
    for (EDITMODULE* bad : {static_cast<EDITMODULE*>(nullptr), EDITMODULE_INVALID,
                            reinterpret_cast<EDITMODULE*>(blank)}) {
        EXPECT_FALSE(edit_job_start(bad, 12));
        EXPECT_FALSE(edit_job_end(bad));
        EXPECT_FALSE(edit_job_abort(bad));
        EXPECT_FALSE(edit_disable(bad));
        // A refused write reports 0 bytes taken, as it has no BOOL to return.
        EXPECT_EQ(edit_write(bad, reinterpret_cast<const BYTE*>("x"), 1), 0u);
    }
    // A failed start-up returns EDITMODULE_INVALID and not null, so a null check alone would miss
    // it.
    EXPECT_EQ(edit_enable(nullptr, EDT_BIND_CLIENT), EDITMODULE_INVALID);
}

// The job still runs normally. With neither QMFSave nor SAVEICDC set, no stream file is opened or
// left behind.
TEST_F(EditModule, NoStreamFileWithoutItsSwitches) {
    start();
    ASSERT_TRUE(write(document({drawing(100, 1)})));
    EXPECT_EQ(em->streamFile, nullptr);
    ASSERT_TRUE(edit_job_end(em));
    EXPECT_FALSE(exists(spoolFile("QMF03051407_00012.00000")));
}

TEST_F(EditModule, StreamFileKeepsTheStreamAsReceived) {
    setPrinterDword(L"QMFSave", 1);
    start();
    Bytes bytes = document({drawing(5000, 1), drawing(10, 2)});
    // Header bytes 1 to 3 are not the parser's, but the file keeps them.
    bytes[1] = 0x12, bytes[2] = 0x34, bytes[3] = 0x56;
    // Splits the stream inside the first item's header: bytes 0 to 2 come first, and byte 3 with
    // the second write. The file must still match the input, however the parser puts the header
    // together.
    ASSERT_TRUE(write(Bytes(bytes.begin(), bytes.begin() + 3)));
    ASSERT_TRUE(write(Bytes(bytes.begin() + 3, bytes.end())));
    ASSERT_TRUE(edit_job_end(em));
    const std::string file = fileBytes(spoolFile("QMF03051407_00012.00000"));
    // The size is compared separately for a readable failure. The content check uses EXPECT_TRUE
    // so that a mismatch does not print thousands of bytes.
    EXPECT_EQ(file.size(), bytes.size());
    EXPECT_TRUE(file == std::string(bytes.begin(), bytes.end()));
}

TEST_F(EditModule, LowDiskDeletesTheOldestStreamFileFirst) {
    setPrinterDword(L"QMFSave", 1);
    setPrinterDword(L"DiskLimit", 500);
    // Enabled without a job, because the old files must be in the spool folder before the job
    // start does its housekeeping.
    enable();
    makeFile(spoolFile("QMF01020304_00001.00000"));
    makeFile(spoolFile("QMF02020304_00002.00000"));
    // 600 MB free is above the limit of 500, so the first job start deletes nothing. At 100 MB the
    // second one deletes the file with the earliest stamp, 01020304, and keeps 02020304.
    platform::setMachineSetting(L"DiskFreeBytes", std::to_wstring(600ull << 20));
    ASSERT_TRUE(edit_job_start(em, 12));
    EXPECT_TRUE(exists(spoolFile("QMF01020304_00001.00000")));  // enough space: nothing goes
    ASSERT_TRUE(edit_job_end(em));

    platform::setMachineSetting(L"DiskFreeBytes", std::to_wstring(100ull << 20));
    ASSERT_TRUE(edit_job_start(em, 13));
    EXPECT_FALSE(exists(spoolFile("QMF01020304_00001.00000")));
    EXPECT_TRUE(exists(spoolFile("QMF02020304_00002.00000")));
    EXPECT_TRUE(exists(spoolFile("QMF03051407_00013.00000")));
    platform::clearMachineSetting(L"DiskFreeBytes");
}

TEST_F(EditModule, LowDiskWithQdfSaveDeletesEveryFileOfTheOldestJob) {
    setPrinterDword(L"QDFSave", 1);
    setPrinterDword(L"DiskLimit", 500);
    enable();
    // One job's files under three prefixes and two part numbers. What they share is the stamp and
    // job id, 01020304_00001, and that is what must select them.
    const std::vector<std::string> oldest = {"QDF01020304_00001.00001", "QDF01020304_00001.00002",
                                             "QJF01020304_00001.00001", "QPU01020304_00001.00002"};
    for (const std::string& name : oldest)
        makeFile(spoolFile(name));
    makeFile(spoolFile("QDF02020304_00002.00001"));
    platform::setMachineSetting(L"DiskFreeBytes", std::to_wstring(10ull << 20));
    ASSERT_TRUE(edit_job_start(em, 12));
    // The file stamped 02020304 survives although the free space is still reported as 10 MB, so
    // one job start removes one old job.
    for (const std::string& name : oldest)
        EXPECT_FALSE(exists(spoolFile(name))) << name;
    EXPECT_TRUE(exists(spoolFile("QDF02020304_00002.00001")));
    platform::clearMachineSetting(L"DiskFreeBytes");
}

// A failed write deletes the recorded stream at once, and the job end then sends an abort to the
// post-processor in place of a job end.
TEST_F(EditModule, FailedStreamDeletesTheStreamFileAndTheEndAborts) {
    setPrinterDword(L"QMFSave", 1);
    start();
    Bytes bytes = jobText();
    append(bytes, pageText());
    ASSERT_TRUE(write(bytes));
    ASSERT_TRUE(exists(spoolFile("QMF03051407_00012.00000")));
    // The drawing data comes before any page start. A valid stream has job text, page text, page
    // start, data and page end in that order, so this write is refused.
    EXPECT_FALSE(write(item(IOBJ_DRAWING_DATA, drawing(10, 1))));
    EXPECT_FALSE(exists(spoolFile("QMF03051407_00012.00000")));
    EXPECT_TRUE(edit_job_end(em));  // the abort's result
    EXPECT_EQ(EditDoubles::callsStartingWith("ZOZEzoAbort").size(), 1u);
    EXPECT_TRUE(EditDoubles::callsStartingWith("ZOZEzoJobEnd").empty());
    EXPECT_TRUE(EditDoubles::callsStartingWith("edt_out_page").empty());
    // The mark stays: a later job on the same object is refused its writes.
    ASSERT_TRUE(edit_job_start(em, 13));
    EXPECT_FALSE(write(jobText()));
}

TEST_F(EditModule, AnEndAfterAFailedStreamWhoseAbortCannotBeWrittenFails) {
    start();
    Bytes bytes = jobText();
    append(bytes, pageText());
    ASSERT_TRUE(write(bytes));
    EXPECT_FALSE(write(item(IOBJ_DRAWING_DATA, drawing(10, 1))));
    // Set after the stream has failed, so that it is the abort made by edit_job_end that goes
    // wrong.
    EditDoubles::post().failAbort = true;
    EXPECT_FALSE(edit_job_end(em));
    EXPECT_EQ(EditDoubles::callsStartingWith("ZOZEzoAbort").size(), 1u);
    EXPECT_EQ(em->jobId, 0u) << "the job is over all the same";
}

// Disabling with a job open must first end the job and then release the post-processor, which is
// why ZOZEzoDisable comes last.
TEST_F(EditModule, DisableEndsARunningJob) {
    start();
    ASSERT_TRUE(write(document({drawing(100, 1)})));
    ASSERT_TRUE(edit_disable(em));
    em = nullptr;
    const std::vector<std::string> tail = {"ZOZEzoPageEnd", "ZOZEzoJobEnd", "ZOZEzoDisable"};
    const std::vector<std::string> calls = postCalls();
    // Guards the next check, which steps back three entries from the end of the list.
    ASSERT_GE(calls.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()), tail);
    // Every post-processor context that was opened has been released.
    EXPECT_EQ(EditDoubles::post().live, 0);
}

// Nothing was written, so there is no job part to abort. The result says so, but the job id is
// still cleared and a new job can start.
TEST_F(EditModule, AbortWithoutAJobPartReportsFailureButEndsTheJob) {
    start();
    EXPECT_FALSE(edit_job_abort(em));
    EXPECT_EQ(em->jobId, 0u);
    EXPECT_TRUE(edit_job_start(em, 13));
}

// In merge mode the items go to the merge file in the spool folder and nothing is printed: the
// post-processor sees no page start and no data.
TEST_F(EditModule, MergeModeCopiesTheItemsIntoTheMergeFile) {
    start();
    const Bytes data = drawing(700, 4);
    ASSERT_TRUE(write(document({data}, "@PJL SET FILEMERGEPRINT = ON\n")));
    EXPECT_TRUE(EditDoubles::callsStartingWith("ZOZEzoPageStart").empty());
    EXPECT_TRUE(EditDoubles::callsStartingWith("ZOZEzoWrite").empty());
    const std::string name = spoolFile("QIVSMergeFile");
    EXPECT_STREQ(em->mergeFileName, name.c_str());
    // The file is read after the job end, because that is when the header gets its page count.
    ASSERT_TRUE(edit_job_end(em));
    const std::string file = fileBytes(name);
    ASSERT_GE(file.size(), EDT_FILE_HEADER_SIZE);
    // The title has 21 characters. The length of 22 makes the comparison include its closing zero.
    EXPECT_EQ(file.substr(0, 22), std::string("QIVS Form File Header\0", 22));
    // Rebuilds the items the file must hold, in stream order: job text, page text, a page start of
    // eight zero bytes, the data and an empty page end.
    Bytes items = item(IOBJ_JOB_TEXT, kSelection + "@PJL SET FILEMERGEPRINT = ON\n");
    append(items, item(IOBJ_PAGE_TEXT, kSourcePage));
    append(items, item(IOBJ_PAGE_START, Bytes(8, 0)));
    append(items, item(IOBJ_DRAWING_DATA, data));
    append(items, item(IOBJ_PAGE_END, Bytes()));
    EXPECT_EQ(file.size(), EDT_FILE_HEADER_SIZE + items.size());
    EXPECT_TRUE(file.substr(EDT_FILE_HEADER_SIZE) == std::string(items.begin(), items.end()));
    EXPECT_EQ(file[452], 1);  // the page count
}

// The job text with the folder path is still accepted. The refusal comes with the page text, and
// no merge file has been opened by then.
TEST_F(EditModule, MergeFileNameMustNotNameAnotherFolder) {
    start();
    ASSERT_TRUE(
        write(jobText("@PJL SET FILEMERGEPRINT = ON\n"
                      "@PJL SET MERGEFILENAME = \"..\\\\..\\\\Windows\\\\win.ini\"\n")));
    EXPECT_FALSE(write(pageText()));
    EXPECT_EQ(em->mergeFile, nullptr);
}

struct ErrlogCase {
    int kind;
    DWORD timeSwitch;
    const char* expected;  // null: nothing written
};

TEST_F(EditModule, ErrorLogKindsAndMarks) {
    enable();
    POSTLOG_SetFlags(POSTLOG_FLAG_ERROR);
    const ErrlogCase cases[] = {
        {EDT_LOG_INFO, 1, nullptr},
        {EDT_LOG_TRACE, 1, nullptr},
        {EDT_LOG_TIME, 0, nullptr},
        {EDT_LOG_TIME, 1, "line 1: 16"},
        {EDT_LOG_WARNING, 0, "line 1: 2[Warning] "},
        {EDT_LOG_ERROR, 0, "line 1: 4[Error] "},
    };
    for (const ErrlogCase& c : cases) {
        // Empties the log, so a line from an earlier round cannot satisfy this round's check.
        platform::testing::writeFile(platform::hostPath(L"C:\\edit.log"), "");
        em->options->option.logSwitch = static_cast<LONG>(c.timeSwitch);
        edit_errlog(em, c.kind, "line %d: %d", 1, c.kind);
        if (c.expected == nullptr) {
            EXPECT_EQ(log(), "") << c.kind;
        } else {
            // Searches for the message together with the text that follows it, so a missing or
            // extra mark is noticed while the rest of the line may vary.
            EXPECT_NE(log().find(std::string(c.expected) + " (edit_errlog()"), std::string::npos)
                << c.kind << ": " << log();
        }
    }
    // A message that leaves no room for its mark goes without it.
    platform::testing::writeFile(platform::hostPath(L"C:\\edit.log"), "");
    const std::string longText(255, 'x');
    edit_errlog(em, EDT_LOG_ERROR, "%s", longText.c_str());
    // The closing text follows the 255 characters directly, so the mark was left out and the
    // message was not cut to make room for it.
    EXPECT_NE(log().find(longText + " (edit_errlog()"), std::string::npos);
    // Without flag 4 nothing is written.
    platform::testing::writeFile(platform::hostPath(L"C:\\edit.log"), "");
    POSTLOG_SetFlags(POSTLOG_FLAG_EXCEPTION);
    edit_errlog(em, EDT_LOG_ERROR, "hidden");
    EXPECT_EQ(log(), "");
}

TEST_F(EditModule, FormFileTakesTheFirstPageWithItsKeptLines) {
    CreateDirectoryA("C:\\forms", nullptr);
    // An existing file under the same name, to show that saving the form replaces its content.
    makeFile("C:\\forms\\letter.qff", "an older form");
    start();
    const std::string form =
        "@PJL SET SAVEFORMDATA = ON\n@PJL SET SAVEFORMPAGE = PAGE\n"
        "@PJL SET FORMFILENAME = \"C:\\forms\\letter.qff\"\n";
    const Bytes first = drawing(30, 1);
    // Sends two pages, of 30 and 40 data bytes. With SAVEFORMPAGE set to PAGE just the first may
    // reach the form file.
    ASSERT_TRUE(write(document({first, drawing(40, 2)}, form)));
    // Saving a form prints nothing: no page is started in the post-processor.
    EXPECT_TRUE(EditDoubles::callsStartingWith("ZOZEzoPageStart").empty());
    ASSERT_TRUE(edit_job_end(em));
    const std::string file = fileBytes("C:\\forms\\letter.qff");
    ASSERT_GT(file.size(), EDT_FILE_HEADER_SIZE);
    EXPECT_EQ(file.substr(0, 21), "QIVS Form File Header");
    // Job text, then page 1 only: its kept lines as page text, page start, data, page end.
    const std::string jobItem = std::string(1, '\xF3');
    EXPECT_EQ(file.substr(EDT_FILE_HEADER_SIZE, 1), jobItem);
    const Bytes tail = [&] {
        Bytes t = item(IOBJ_PAGE_START, Bytes(8, 0));
        append(t, item(IOBJ_DRAWING_DATA, first));
        append(t, item(IOBJ_PAGE_END, Bytes()));
        return t;
    }();
    ASSERT_GE(file.size(), tail.size());
    // The file must end with page 1's items, which leaves no room for the second page after them.
    EXPECT_TRUE(file.substr(file.size() - tail.size()) == std::string(tail.begin(), tail.end()));
    // The page text as sent must be absent: the file holds the page's kept lines in its place.
    EXPECT_EQ(file.find(std::string(kSourcePage)), std::string::npos);
    EXPECT_EQ(file[452], 1);  // SAVEFORMPAGE PAGE: one page
}

}  // namespace
