// Job parts and the spool files of a job: the file names, which files stay and which go, the
// post-processor job's start and end, the merge file's end and abort, and the spool-folder
// housekeeping before a job's stream file is made.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_job.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/BareEditModule.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/SpoolPrinter.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/doubles/EditDoubles.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "platform/testing/Clock.h"
#include "platform/testing/Machine.h"

namespace {

using SpoolPrinter::files;

const char kSpoolDir[] = "C:\\spool";

// The bytes are stored by the string's length, so no closing zero is added and a file made from
// the storage compares equal to the text. The returned object is handed to a job part or form,
// whose delete call releases it.
VSTOR* memoryWith(const std::string& bytes) {
    VSTOR* storage = VSTOR_CreateMemory(0, 1);
    VSTOR_Write(storage, bytes.data(), static_cast<DWORD>(bytes.size()));
    return storage;
}

// Runs the job functions on a bare module, without a real start-up. Job id 12 and the start time
// are fixed, so the tests can spell out whole file names such as QJF03051407_00012.00001.
class EditJob : public ::testing::Test {
  protected:
    // The order matters: the doubles record calls in state shared by the tests, so they are reset
    // first, and the clock is fixed before the start time is read from it.
    void SetUp() override {
        EditDoubles::resetDoubles();
        CreateDirectoryA(kSpoolDir, nullptr);
        // 5 March, 14:07.
        platform::clock::fix(SYSTEMTIME{2026, 3, 4, 5, 14, 7, 31, 250});
        bare_.setSpoolDir(kSpoolDir);
        bare_.em.jobId = 12;
        // Reads the clock fixed above. Read any earlier, the stamp in the file names would not be
        // 03051407.
        GetLocalTime(&bare_.em.jobStartTime);
        // Gives the module a post-processor pointer that is not null. The target is a plain int,
        // so code run by these tests must not read through it as a DRIVERCTX.
        bare_.em.post = reinterpret_cast<DRIVERCTX*>(&postStandIn_);
    }

    // A job part whose three texts are in memory.
    EDTJOB* jobPart(QIJLDATA* settings = nullptr) {
        // The module numbers its parts from 1 in the order they are added, so a second call in the
        // same test gives part 2 and other file names.
        EDTJOB* job = edt_job_add_job(&bare_.em);
        job->jobText = memoryWith("@PJL JOB\n");
        job->keptLines = memoryWith("@PJL SET QTY=1\n");
        job->devmode = memoryWith(std::string(220, 'D'));
        // Keeps the pointer, not a copy, so the part sees later changes the test makes to its
        // settings. Null stands for a part without settings.
        job->settings = settings;
        return job;
    }

    // Adds a new part on each call and makes it the current one, since a start without a current
    // part or its settings is refused.
    void startPostJob(QIJLDATA* settings) {
        bare_.em.currJob = jobPart(settings);
        ASSERT_TRUE(edt_job_start(&bare_.em));
        // Forgets the recorded start, so a test can compare the whole call list with what the
        // job's end alone sends.
        EditDoubles::post().calls.clear();
    }

    BareEditModule bare_{nullptr};
    int postStandIn_ = 0;
};

// A part's file name is a three-letter prefix, the start as month, day, hour and minute, the job
// id in five digits and the part number in five digits. 5 March 14:07, job 12, part 3 gives
// 03051407_00012.00003.
TEST_F(EditJob, FileNamesFollowTheJobStartJobIdAndPartNumber) {
    edt_job_add_job(&bare_.em);
    edt_job_add_job(&bare_.em);
    EDTJOB* third = edt_job_add_job(&bare_.em);
    ASSERT_EQ(third->number, 3);
    EXPECT_EQ(bare_.em.jobCount, 3);
    struct Case {
        BOOL (*build)(EDITMODULE*, const EDTJOB*, char*);
        const char* name;
    } cases[] = {{edt_job_set_iqijl_file_name, "C:\\spool\\QJF03051407_00012.00003"},
                 {edt_job_set_uel_file_name, "C:\\spool\\QJU03051407_00012.00003"},
                 {edt_job_set_devmode_file_name, "C:\\spool\\QDM03051407_00012.00003"}};
    for (const Case& c : cases) {
        char name[MAX_PATH] = {};
        EXPECT_TRUE(c.build(&bare_.em, third, name)) << c.name;
        EXPECT_STREQ(name, c.name);
        // Either pointer missing is a plain refusal, because the part supplies the number and the
        // module the folder, time and job id.
        EXPECT_FALSE(c.build(&bare_.em, nullptr, name)) << c.name;
        EXPECT_FALSE(c.build(nullptr, third, name)) << c.name;
    }
    char name[MAX_PATH] = {};
    // Form names carry no start time: the job id follows the prefix in four digits, and the
    // extension is 00000 here whether the second argument is 0 or 1.
    EXPECT_TRUE(edt_job_set_form_iqijl_file_name(&bare_.em, 0, name));
    EXPECT_STREQ(name, "C:\\spool\\QPFF0012.00000");
    EXPECT_TRUE(edt_job_set_form_icdc_file_name(&bare_.em, 1, name));
    EXPECT_STREQ(name, "C:\\spool\\QDFF0012.00000");
    // The spool folder is held in conf, so without it no path can be built.
    bare_.em.conf = nullptr;
    EXPECT_FALSE(edt_job_set_form_icdc_file_name(&bare_.em, 0, name));
}

// The folder is 3 + 240 = 243 characters. A backslash and the 23 characters of the file name bring
// the path to 267, more than MAX_PATH (260) can hold.
TEST_F(EditJob, ANameThatWouldNotFitIsRefused) {
    const std::string deep = "C:\\" + std::string(240, 's');
    bare_.setSpoolDir(deep.c_str());
    EDTJOB* job = edt_job_add_job(&bare_.em);
    char name[MAX_PATH] = {};
    EXPECT_FALSE(edt_job_set_iqijl_file_name(&bare_.em, job, name));
    // The buffer stays empty instead of holding a cut-off path, which could name some other file.
    EXPECT_STREQ(name, "");
    job->jobText = memoryWith("@PJL JOB\n");
    EXPECT_FALSE(edt_job_iqijl_convert_file(&bare_.em, job));
    // A conversion that gets no file name leaves the text in memory, so nothing is lost.
    EXPECT_EQ(VSTOR_GetStorageType(job->jobText), VSTOR_TYPE_MEMORY);
    edt_job_file_delete(&bare_.em, job);
}

// Converting moves a part's text from memory to a file, and the delete call then removes that file
// unless a switch keeps it. Both switches are left alone here.
TEST_F(EditJob, NoJobPartFileStaysWithoutSaveIcdcOrQdfSave) {
    EDTJOB* job = jobPart();
    ASSERT_TRUE(edt_job_iqijl_convert_file(&bare_.em, job));
    ASSERT_TRUE(edt_job_uel_convert_file(&bare_.em, job));
    EXPECT_EQ(VSTOR_GetStorageType(job->jobText), VSTOR_TYPE_FILE);
    // Converting again leaves the file as it is.
    EXPECT_TRUE(edt_job_iqijl_convert_file(&bare_.em, job));
    // The devmode was not converted, so it has no file yet. The expected names are in alphabetical
    // order here and in the other folder checks.
    EXPECT_EQ(files(kSpoolDir),
              (std::vector<std::string>{"QJF03051407_00012.00001", "QJU03051407_00012.00001"}));
    edt_job_file_delete(&bare_.em, job);
    // The delete call also releases the three storages and clears their pointers, whether they
    // were in a file or still in memory like the devmode.
    EXPECT_EQ(job->jobText, nullptr);
    EXPECT_EQ(job->keptLines, nullptr);
    EXPECT_EQ(job->devmode, nullptr);
    EXPECT_TRUE(files(kSpoolDir).empty());
}

// Round 0 sets SAVEICDC alone and round 1 QDFSave alone, which shows that either switch is enough
// by itself.
TEST_F(EditJob, SaveIcdcOrQdfSaveKeepsTheJobPartFiles) {
    for (int keep = 0; keep < 2; ++keep) {
        bare_.options.option.SAVEICDC = keep == 0 ? QIJL_ON : QIJL_OFF;
        bare_.conf.QDFSave = keep == 1 ? 1 : 0;
        EDTJOB* job = jobPart();
        // Just the job text is converted beforehand. The kept lines and the devmode are still in
        // memory, so it is the delete call that writes their files.
        ASSERT_TRUE(edt_job_iqijl_convert_file(&bare_.em, job));
        edt_job_file_delete(&bare_.em, job);
        // The second round adds part 2 to the same module, so the suffix follows the part's
        // number: .00001, then .00002.
        const std::string part = "_00012.0000" + std::to_string(job->number);
        EXPECT_EQ(files(kSpoolDir),
                  (std::vector<std::string>{"QDM03051407" + part, "QJF03051407" + part,
                                            "QJU03051407" + part}))
            << keep;
        EXPECT_EQ(SpoolPrinter::read("C:\\spool\\QJF03051407" + part), "@PJL JOB\n");
        EXPECT_EQ(SpoolPrinter::read("C:\\spool\\QJU03051407" + part), "@PJL SET QTY=1\n");
        EXPECT_EQ(SpoolPrinter::read("C:\\spool\\QDM03051407" + part), std::string(220, 'D'));
        // Empties the folder, because the next round compares its whole content.
        for (const std::string& f : files(kSpoolDir))
            DeleteFileA((std::string(kSpoolDir) + "\\" + f).c_str());
    }
}

// With the switch off, a form page still in memory is dropped without a file. With QDFSave on, the
// same call writes the page text to the QPFF file and the page data to the QDFF file.
TEST_F(EditJob, FormPageFilesStayOnlyWithTheSwitches) {
    EDTFORMDATA form{memoryWith("@PJL FORM\n"), memoryWith("\x61\0\0\0"), 1, nullptr};
    edt_job_formpage_file_delete(&bare_.em, nullptr, &form);
    EXPECT_TRUE(files(kSpoolDir).empty());
    EXPECT_EQ(form.pageText, nullptr);

    bare_.conf.QDFSave = 1;
    EDTFORMDATA kept{memoryWith("@PJL FORM\n"), memoryWith("page data"), 1, nullptr};
    edt_job_formpage_file_delete(&bare_.em, nullptr, &kept);
    EXPECT_EQ(files(kSpoolDir), (std::vector<std::string>{"QDFF0012.00000", "QPFF0012.00000"}));
    EXPECT_EQ(SpoolPrinter::read("C:\\spool\\QPFF0012.00000"), "@PJL FORM\n");
    EXPECT_EQ(SpoolPrinter::read("C:\\spool\\QDFF0012.00000"), "page data");
}

// A start needs a current part with settings and a job that is not yet started. Of the first four
// attempts one meets all this, so one call reaches the post-processor.
TEST_F(EditJob, ThePostProcessorJobStartsOnceForTheCurrentPart) {
    QIJLDATA settings{};
    EXPECT_FALSE(edt_job_start(&bare_.em));  // no current job part
    bare_.em.currJob = jobPart(nullptr);
    EXPECT_FALSE(edt_job_start(&bare_.em));  // no settings yet
    bare_.em.currJob = jobPart(&settings);
    ASSERT_TRUE(edt_job_start(&bare_.em));
    EXPECT_EQ(bare_.em.status & EDT_STATUS_JOB_STARTED, EDT_STATUS_JOB_STARTED);
    EXPECT_FALSE(edt_job_start(&bare_.em));
    EXPECT_EQ(EditDoubles::post().calls, (std::vector<std::string>{"ZOZEzoJobStart 2"}));

    EditDoubles::post().failJobStart = true;
    // Clears the started flag by hand. Otherwise the next start would be refused for being the
    // second one, and the post-processor's failure would go untested.
    bare_.em.status = 0;
    EXPECT_FALSE(edt_job_start(&bare_.em));
    EXPECT_EQ(bare_.em.status, 0);
}

// With DUP1PFEED on, a page feed goes out before the job end when the job used one paper and is
// duplex. Two papers, or duplex off, give the job end alone.
TEST_F(EditJob, JobEndFeedsTheBlankSideOfAOnePaperDuplexJob) {
    QIJLDATA settings{};
    settings.DUPLEX = QIJL_ON;
    bare_.global.DUP1PFEED = QIJL_ON;
    struct Case {
        LONG papers;
        BYTE duplex;
        std::vector<std::string> calls;
    } cases[] = {{1, QIJL_ON, {"ZOZEzoPageFeed", "ZOZEzoJobEnd"}},
                 {2, QIJL_ON, {"ZOZEzoJobEnd"}},
                 {1, QIJL_OFF, {"ZOZEzoJobEnd"}}};
    for (const Case& c : cases) {
        settings.DUPLEX = c.duplex;
        bare_.em.paperCount = c.papers;
        startPostJob(&settings);
        EXPECT_TRUE(edt_job_end(&bare_.em)) << c.papers;
        EXPECT_EQ(EditDoubles::post().calls, c.calls) << c.papers;
        EXPECT_EQ(bare_.global.DUP1PFEED, QIJL_ON);
        // Clearing the flag is what lets the next round start again on the same module.
        EXPECT_EQ(bare_.em.status & EDT_STATUS_JOB_STARTED, 0);
    }
    // Not started: nothing happens.
    EditDoubles::post().calls.clear();
    EXPECT_FALSE(edt_job_end(&bare_.em));
    EXPECT_TRUE(EditDoubles::post().calls.empty());
}

// With RESETMETHOD on, the parameter returns to 0 at the job's end once it has reached 100, so 100
// and 150 are reset and 99 stays. API capture on, or a preview mark, leaves even 150 untouched.
TEST_F(EditJob, JobEndResetsTheResetMethodParameterAndEndsThePrintLog) {
    QIJLDATA settings{};
    struct Case {
        LONG param;
        BYTE apiCapture;
        BYTE preview;
        LONG after;
    } cases[] = {{150, QIJL_OFF, 0, 0},
                 {100, 0, 0, 0},
                 {99, QIJL_OFF, 0, 99},
                 {150, QIJL_ON, 0, 150},
                 {150, QIJL_OFF, 1, 150}};
    bare_.global.RESETMETHOD = QIJL_ON;
    for (const Case& c : cases) {
        bare_.global.RESETMETHODPARAM = c.param;
        bare_.global.APICAPTUREPRINT = c.apiCapture;
        bare_.global.previewMark = c.preview;
        startPostJob(&settings);
        EXPECT_TRUE(edt_job_end(&bare_.em));
        EXPECT_EQ(bare_.global.RESETMETHODPARAM, c.after) << c.param << " " << int(c.apiCapture);
    }
    // The print log's end runs with LOGGING; a log that was never started writes nothing (the
    // print-log tests follow a started one).
    bare_.global.LOGGING = QIJL_ON;
    startPostJob(&settings);
    EXPECT_TRUE(edt_job_end(&bare_.em));
    EXPECT_EQ(EditDoubles::post().calls, (std::vector<std::string>{"ZOZEzoJobEnd"}));
    // Ending the log does not create one.
    EXPECT_EQ(bare_.em.printLog, nullptr);
}

// The end rewrites the header at the start of the file and leaves the items behind it. The count
// written is pageCount, 3, except that SAVEFORMDATA on with SAVEFORMPAGE 1 gives 1.
TEST_F(EditJob, MergeEndWritesThePageCountAndKeepsTheFile) {
    const std::string path = "C:\\spool\\QIVSMergeFile";
    struct Case {
        BYTE saveFormData;
        BYTE saveFormPage;
        BYTE count;
    } cases[] = {{QIJL_OFF, 0, 3}, {QIJL_ON, 2, 3}, {QIJL_ON, 1, 1}};
    for (const Case& c : cases) {
        // Gives the header in memory a recognisable pattern. A byte wraps at 256, so position 300
        // holds 44.
        for (size_t i = 0; i < EDT_FILE_HEADER_SIZE; ++i)
            bare_.em.fileHeader[i] = static_cast<BYTE>(i);
        bare_.em.mergeFile = VSTOR_CreateFile(path.c_str());
        std::strcpy(bare_.em.mergeFileName, path.c_str());
        // Fills the header's place with 'h', so any byte the end fails to rewrite shows up in the
        // comparison.
        ASSERT_TRUE(VSTOR_Write(bare_.em.mergeFile, std::string(EDT_FILE_HEADER_SIZE, 'h').data(),
                                EDT_FILE_HEADER_SIZE));
        ASSERT_TRUE(VSTOR_Write(bare_.em.mergeFile, "items", 5));
        bare_.em.pageCount = 3;
        bare_.global.SAVEFORMDATA = c.saveFormData;
        bare_.global.SAVEFORMPAGE = c.saveFormPage;
        ASSERT_TRUE(edt_job_merge_end(&bare_.em));
        EXPECT_EQ(bare_.em.mergeFile, nullptr);
        EXPECT_STREQ(bare_.em.mergeFileName, "");
        const std::string bytes = SpoolPrinter::read(path);
        // An unchanged size proves that the header was written in place and not added at the end.
        // It also shows that nothing is left from the previous round, which used the same path.
        ASSERT_EQ(bytes.size(), EDT_FILE_HEADER_SIZE + 5);
        std::string header(EDT_FILE_HEADER_SIZE, '\0');
        // The first 452 bytes come from the module's header and byte 452 is the page count.
        // Anything after it is expected to be zero, although the header in memory holds the
        // pattern there too.
        for (size_t i = 0; i < 452; ++i)
            header[i] = static_cast<char>(i);
        header[452] = static_cast<char>(c.count);
        EXPECT_EQ(bytes.substr(0, EDT_FILE_HEADER_SIZE), header) << int(c.saveFormPage);
        EXPECT_EQ(bytes.substr(EDT_FILE_HEADER_SIZE), "items");
    }
}

// The end fails without an open merge file but still clears the name, so no stale name is left for
// a later job. The abort closes the file and deletes it, and a second abort finds nothing to do
// and fails.
TEST_F(EditJob, MergeEndWithoutAFileFailsAndAbortRemovesTheFile) {
    std::strcpy(bare_.em.mergeFileName, "C:\\spool\\QIVSMergeFile");
    EXPECT_FALSE(edt_job_merge_end(&bare_.em));
    EXPECT_STREQ(bare_.em.mergeFileName, "");

    bare_.em.mergeFile = VSTOR_CreateFile("C:\\spool\\QIVSMergeFile");
    std::strcpy(bare_.em.mergeFileName, "C:\\spool\\QIVSMergeFile");
    VSTOR_Write(bare_.em.mergeFile, "partial", 7);
    EXPECT_TRUE(edt_job_merge_abort(&bare_.em));
    EXPECT_EQ(bare_.em.mergeFile, nullptr);
    EXPECT_TRUE(files(kSpoolDir).empty());
    EXPECT_FALSE(edt_job_merge_abort(&bare_.em));
}

// Fills the folder with four files of job 3 from 28 February and two of job 7 from 1 March. The
// newer stream file is made first, so the order of creation does not match the age given in the
// names.
class SpoolHousekeeping : public EditJob {
  protected:
    void SetUp() override {
        EditJob::SetUp();
        for (const char* name :
             {"QMF03011000_00007.00000", "QMF02281000_00003.00000", "QDF02281000_00003.00001",
              "QJF02281000_00003.00001", "QPF02281000_00003.00002", "QDF03011000_00007.00001"})
            SpoolPrinter::touch(std::string(kSpoolDir) + "\\" + name);
        // The limit is in megabytes: the tests set the free bytes to 499 or 500 shifted left by
        // 20, one on each side of it.
        bare_.conf.DiskLimit = 500;
    }
    void TearDown() override {
        // No job end runs in these tests, so a stream file that edit_save_icdc opened is still
        // open and is released here. Without QMFSave there is none.
        if (bare_.em.streamFile != nullptr) {
            VSTOR_DetachFile(bare_.em.streamFile);
            VSTOR_DeleteObj(bare_.em.streamFile);
        }
        EditJob::TearDown();
    }
};

// At 499 MB, just under the limit, the stream file of 28 February goes. The other files of that
// job stay because QDFSave is off.
TEST_F(SpoolHousekeeping, TheOldestStreamFileGoesBeforeTheNewOneIsMade) {
    bare_.conf.QMFSave = 1;
    platform::setMachineSetting(L"DiskFreeBytes", std::to_wstring(499ull << 20));
    ASSERT_TRUE(edit_save_icdc(&bare_.em, 12));
    // The free space is still reported as 499 MB after the deletion, yet the stream file of 1
    // March stays: one call removes one old stream file.
    EXPECT_EQ(files(kSpoolDir),
              (std::vector<std::string>{"QDF02281000_00003.00001", "QDF03011000_00007.00001",
                                        "QJF02281000_00003.00001", "QMF03011000_00007.00000",
                                        "QMF03051407_00012.00000", "QPF02281000_00003.00002"}));
    EXPECT_STREQ(bare_.em.streamFileName, "C:\\spool\\QMF03051407_00012.00000");
}

// Free space equal to the limit is enough. The count is the six old files plus the new stream
// file.
TEST_F(SpoolHousekeeping, EnoughFreeSpaceDeletesNothing) {
    bare_.conf.QMFSave = 1;
    bare_.conf.QDFSave = 1;
    platform::setMachineSetting(L"DiskFreeBytes", std::to_wstring(500ull << 20));
    ASSERT_TRUE(edit_save_icdc(&bare_.em, 12));
    EXPECT_EQ(files(kSpoolDir).size(), 7u);
}

// The four files with stamp 02281000 and job id 00003 go together, whatever their prefix or part
// number. QMFSave is off, so no stream file is opened and the call still succeeds.
TEST_F(SpoolHousekeeping, QdfSaveRemovesEveryFileOfTheOldestJob) {
    bare_.conf.QDFSave = 1;
    platform::setMachineSetting(L"DiskFreeBytes", std::to_wstring(10ull << 20));
    ASSERT_TRUE(edit_save_icdc(&bare_.em, 12));
    EXPECT_EQ(files(kSpoolDir),
              (std::vector<std::string>{"QDF03011000_00007.00001", "QMF03011000_00007.00000"}));
    EXPECT_EQ(bare_.em.streamFile, nullptr);
}

}  // namespace
