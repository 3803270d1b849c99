// Merge and form files: the header's bytes and the texts that do not fit it, the merge file of a
// job with mixed paper sizes, a form saved by one job read back as the overlay of the next, and
// form files cut short or corrupt, which switch the overlay off and stay as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/editmodule/edt_job.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_merge.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_optimize_state.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/BareEditModule.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/EditFixture.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"

namespace {

using Bytes = EditFixture::Bytes;

// This text begins every header made here and has to fit a field of 32 bytes together with its
// NUL.
constexpr char kSignature[] = "QIVS Form File Header";

// Copies byte for byte, embedded NULs included, so that item bytes can be compared with file
// contents read as a std::string.
std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Calls the header function directly on a bare module, with no job and no file, so that each byte
// of the result can be checked.
class MergeHeader : public ::testing::Test {
  protected:
    BOOL make(const char* signature, const char* iqijl, const char* icdc, const char* driver,
              const char* jobName) {
        // The 0xEE filling exposes any byte the function leaves alone: the tests expect zeros
        // wherever no text lies, so it has to clear the whole header itself.
        header_.assign(EDT_FILE_HEADER_SIZE, 0xEE);
        return edt_iobj_set_mergeheader(&bare_.em, header_.data(), signature, iqijl, icdc, driver,
                                        &bare_.global, jobName);
    }
    BareEditModule bare_{nullptr};
    Bytes header_;
};

TEST_F(MergeHeader, FieldsAtTheirOffsets) {
    std::strcpy(bare_.global.MACHINEID, "QIVS-4536");
    ASSERT_TRUE(make(kSignature, "02.00", "03.10", "QIVS Mono", "Caf\xE9 menu"));
    // Starts as all zeros, so the comparison covers the gaps between the fields as well as the
    // fields.
    Bytes expected(EDT_FILE_HEADER_SIZE, 0);
    auto put = [&](size_t at, const std::string& s) {
        std::copy(s.begin(), s.end(), &expected[at]);
    };
    put(0, kSignature);
    put(32, "02.00");
    put(48, "03.10");
    put(64, "QIVS Mono");
    put(128, "QIVS-4536");
    // The explicit length of 18, nine characters of two bytes, is needed because the literal holds
    // NULs; without it the string would end after "C".
    put(192, std::string("C\0a\0f\0\xE9\0 \0m\0e\0n\0u\0", 18));  // UTF-16LE of "Café menu"
    EXPECT_EQ(header_, expected);
}

// The job name field takes 256 bytes from offset 192: 127 characters fill 192 to 445 and the
// two-byte terminator stands at 446 and 447. Unlike the other texts, a name that is too long is
// cut and the header still succeeds.
TEST_F(MergeHeader, JobNameIsCutTo127Characters) {
    const std::string name(200, 'n');
    ASSERT_TRUE(make(kSignature, "", "", "", name.c_str()));
    for (size_t i = 0; i < 127; ++i) {
        ASSERT_EQ(header_[192 + 2 * i], 'n') << i;
        ASSERT_EQ(header_[193 + 2 * i], 0) << i;
    }
    EXPECT_EQ(header_[446], 0);
    EXPECT_EQ(header_[447], 0);
    // The last eight bytes stay zero here; in the file of a finished merge job they hold the
    // mixed-size flag and the page count.
    EXPECT_EQ(Bytes(header_.begin() + 448, header_.end()), Bytes(8, 0));
}

// Each text needs room for its NUL, so a field of width w takes at most w - 1 characters: a
// signature of 31 is accepted and one of 32 fails the header. Both lengths are tried for each
// field while the others hold short texts, so a failure can only come from the field under test.
TEST_F(MergeHeader, ATextThatDoesNotFitFailsTheHeader) {
    struct Case {
        const char* field;
        size_t width;
    } cases[] = {{"signature", 32},
                 {"IQIJLVER", 16},
                 {"ICDCVER", 16},
                 {"QIVSDRIVERNAME", 64},
                 {"MACHINEID", 64}};
    for (const Case& c : cases) {
        for (size_t length : {c.width - 1, c.width}) {
            const std::string value(length, 'x');
            const bool fits = length < c.width;
            const std::string f = c.field;
            // Set anew on each pass, so that a machine ID from an earlier pass cannot decide the
            // result. With 63 characters and its NUL the value just fills the 64 bytes.
            std::strcpy(bare_.global.MACHINEID, f == "MACHINEID" && fits ? value.c_str() : "");
            if (f == "MACHINEID" && !fits)
                std::memcpy(bare_.global.MACHINEID, value.data(), 64);  // no room for its NUL
            const BOOL made = make(f == "signature" ? value.c_str() : kSignature,
                                   f == "IQIJLVER" ? value.c_str() : "02.00",
                                   f == "ICDCVER" ? value.c_str() : "02.00",
                                   f == "QIVSDRIVERNAME" ? value.c_str() : "QIVS", "job");
            EXPECT_EQ(made, fits ? TRUE : FALSE) << c.field << " of " << length;
        }
    }
    // A null text fails the header just as one that is too long does, whereas empty texts are
    // accepted.
    EXPECT_FALSE(edt_iobj_set_mergeheader(&bare_.em, header_.data(), kSignature, nullptr, "", "",
                                          &bare_.global, "job"));
}

// A path passes only with a drive letter, a colon, a backslash and a file name at its end. Doubled
// backslashes and ".." are accepted. Device names are refused in either case and even with an
// extension, as in lpt1.txt, and so are a second colon, which would name a stream of the file, and
// control characters.
TEST(LocalFilePath, OnlyFullPathsOfLocalFiles) {
    struct Case {
        const char* path;
        bool local;
    } cases[] = {{"C:\\forms\\letter.qff", true},
                 {"d:\\a\\\\b.qff", true},
                 {"C:\\forms\\..\\letter.qff", true},
                 {"forms\\letter.qff", false},
                 {"\\forms\\letter.qff", false},
                 {"\\\\server\\share\\letter.qff", false},
                 {"\\\\.\\COM1", false},
                 {"C:\\forms\\CON", false},
                 {"C:\\forms\\lpt1.txt", false},
                 {"C:\\forms\\letter.qff:hidden", false},
                 {"C:\\forms\\let\x01ter.qff", false},
                 {"C:\\forms\\", false},
                 {"C:forms", false},
                 {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(edt_is_local_file_path(c.path), c.local) << c.path;
}

// Runs whole jobs against files in C:\forms. The tests look at `em` between run() and
// edit_job_end(), while the state of the job is still there.
class MergeForm : public EditFixture {
  protected:
    void SetUp() override {
        EditFixture::SetUp();
        CreateDirectoryA("C:\\forms", nullptr);
        em = edit_enable(printer, EDT_BIND_CLIENT);
        ASSERT_TRUE(edit_is_valid(em));
    }
    void TearDown() override {
        // A failed run() can leave `em` invalid, hence the check. The module goes before the base
        // class tears down, because it was enabled on the fixture's printer.
        if (edit_is_valid(em))
            edit_disable(em);
        EditFixture::TearDown();
    }
    // A job on an object of its own, as each document gets one.
    bool run(const Bytes& bytes, DWORD jobId = 12) {
        // The old object goes first, so pointers taken from `em` before a call of run() must not
        // be used after it.
        edit_disable(em);
        em = edit_enable(printer, EDT_BIND_CLIENT);
        if (!edit_is_valid(em) || !edit_job_start(em, jobId))
            return false;
        // A short write counts as failure. The job is left open on success, and the caller ends it
        // once it has looked at the module's state.
        return edit_write(em, bytes.data(), static_cast<DWORD>(bytes.size())) == bytes.size();
    }
    static std::string hostOf(const std::string& windowsPath) {
        // Widens each char on its own, which is right for ASCII paths only.
        return platform::hostPath(std::wstring(windowsPath.begin(), windowsPath.end()));
    }
    static std::string fileBytes(const std::string& windowsPath) {
        return platform::testing::readFile(hostOf(windowsPath));
    }
    static void makeFile(const std::string& windowsPath, const std::string& bytes) {
        platform::testing::writeFile(hostOf(windowsPath), bytes);
    }
    static bool exists(const std::string& windowsPath) {
        return GetFileAttributesA(windowsPath.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    // Saves a one-page form with drawing data `data` into `path` and returns the file.
    std::string saveForm(const std::string& path, const Bytes& data) {
        // The path goes through escaped() because a quoted value of the job language writes each
        // backslash twice.
        const std::string settings =
            "@PJL SET SAVEFORMDATA = ON\n@PJL SET SAVEFORMPAGE = PAGE\n"
            "@PJL SET FORMFILENAME = \"" +
            escaped(path) + "\"\n";
        // Job 11, so that files named after the job ID differ from those of the later job, which
        // runs as 12 by default.
        EXPECT_TRUE(run(document({data}, settings), 11));
        // The job has to end before the form file is read back.
        EXPECT_TRUE(edit_job_end(em));
        return fileBytes(path);
    }
    // A job of one page that prints with the form of `path` as its overlay.
    Bytes overlayJob(const std::string& path) {
        // The offsets 30 and 40 are set by this job and not by saveForm(), so finding them in the
        // form's settings shows that they come from the printing job.
        return document({drawing(50, 9)}, "@PJL SET FORMOVERLAY = ON\n@PJL SET FORMFILENAME = \"" +
                                              escaped(path) +
                                              "\"\n@PJL SET FORMXOFFSET = 30\n"
                                              "@PJL SET FORMYOFFSET = 40\n");
    }
    // Doubles each backslash and leaves the rest alone: C:\forms becomes C:\\forms.
    static std::string escaped(const std::string& path) {
        std::string out;
        for (char c : path)
            out += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return out;
    }
    // A page of the given source size.
    static Bytes sizedPage(LONG width, LONG length, const Bytes& data) {
        // At 600 dots per inch, 4960 by 7016 dots are a page of about 210 by 297 mm.
        const std::string page = "@PJL SET SRCPAPERWIDTHDOT = " + std::to_string(width) +
                                 "\n@PJL SET SRCPAPERLENGTHDOT = " + std::to_string(length) +
                                 "\n@PJL SET SRCRESOLUTIONW = 600\n@PJL SET SRCRESOLUTIONH = 600\n";
        Bytes bytes = item(IOBJ_PAGE_TEXT, page);
        // The order matters: page text, page start, drawing data, page end. Drawing data without a
        // page start before it fails the job.
        append(bytes, item(IOBJ_PAGE_START, Bytes(8, 0)));
        append(bytes, item(IOBJ_DRAWING_DATA, data));
        append(bytes, item(IOBJ_PAGE_END, Bytes()));
        return bytes;
    }

    EDITMODULE* em = nullptr;
};

TEST_F(MergeForm, MergeFileOfMixedSizesHoldsTheJobAsWritten) {
    Bytes bytes = jobText(
        "@PJL SET FILEMERGEPRINT = ON\n@PJL SET MERGEFILEPATH = \"C:\\\\forms\"\n"
        "@PJL SET MERGEFILENAME = \"mixed.qmf\"\n");
    // The expected file body is built by hand: one job text item that begins with kSelection, then
    // the same page bytes as are sent to the job.
    Bytes items =
        item(IOBJ_JOB_TEXT, kSelection +
                                "@PJL SET FILEMERGEPRINT = ON\n@PJL SET MERGEFILEPATH = "
                                "\"C:\\\\forms\"\n@PJL SET MERGEFILENAME = \"mixed.qmf\"\n");
    // Pages 3 and 4 are pages 1 and 2 turned, and page 5 repeats page 2. That makes four different
    // sizes on five pages, so the 5 expected in the header can only be the page count.
    const LONG sizes[5][2] = {{4960, 7016}, {7016, 9921}, {7016, 4960}, {9921, 7016}, {7016, 9921}};
    for (int i = 0; i < 5; ++i) {
        const Bytes page =
            sizedPage(sizes[i][0], sizes[i][1], drawing(20, static_cast<uint8_t>(i)));
        append(bytes, page);
        append(items, page);
    }
    ASSERT_TRUE(run(bytes));
    ASSERT_TRUE(edit_job_end(em));
    const std::string file = fileBytes("C:\\forms\\mixed.qmf");
    ASSERT_EQ(file.size(), EDT_FILE_HEADER_SIZE + items.size());
    EXPECT_EQ(file.substr(EDT_FILE_HEADER_SIZE), text(items));
    // Two 32-bit numbers, low byte first: 1 at offset 448 and 5 at 452. The length 8 keeps the
    // NULs of the literal.
    EXPECT_EQ(file.substr(448, 8), std::string("\1\0\0\0\5\0\0\0", 8));  // mixed, 5 pages
    EXPECT_FALSE(exists("C:\\forms\\mixed.qmf.~wr"));
}

// The job text alone is accepted, so the job is already under way when the next write fails. The
// older file must still hold its old contents afterwards.
TEST_F(MergeForm, AFailedMergeJobKeepsTheFileThereWas) {
    makeFile("C:\\forms\\kept.qmf", "a good merge file");
    ASSERT_TRUE(
        run(jobText("@PJL SET FILEMERGEPRINT = ON\n@PJL SET MERGEFILEPATH = "
                    "\"C:\\\\forms\"\n@PJL SET MERGEFILENAME = \"kept.qmf\"\n")));
    Bytes bytes = pageText();
    append(bytes, item(IOBJ_DRAWING_DATA, drawing(10, 1)));  // no page start: the job fails
    // A failed write returns 0, not the number of bytes handled before the error.
    EXPECT_EQ(edit_write(em, bytes.data(), static_cast<DWORD>(bytes.size())), 0u);
    // The result does not matter here; ending the job must leave the old file in place and no .~wr
    // file beside it.
    edit_job_end(em);
    EXPECT_EQ(fileBytes("C:\\forms\\kept.qmf"), "a good merge file");
    EXPECT_FALSE(exists("C:\\forms\\kept.qmf.~wr"));
}

// The folder is not refused with the job text, which is written in full, but at the first page:
// that write returns 0 and no merge file is open.
TEST_F(MergeForm, MergeFilesOnlyInLocalFolders) {
    // Escaped twice, once for C++ and once for the job language: the first one reaches the module
    // as \\server\share.
    for (const char* folder : {"\\\\\\\\server\\\\share", "C:\\\\forms\\\\NUL", "forms"}) {
        ASSERT_TRUE(run(jobText("@PJL SET FILEMERGEPRINT = ON\n@PJL SET MERGEFILEPATH = \"" +
                                std::string(folder) + "\"\n")))
            << folder;
        const Bytes page = pageText();
        EXPECT_EQ(edit_write(em, page.data(), static_cast<DWORD>(page.size())), 0u) << folder;
        EXPECT_EQ(em->mergeFile, nullptr);
        edit_job_end(em);
    }
}

TEST_F(MergeForm, ASavedFormIsTheOverlayOfTheNextJob) {
    const Bytes formData = drawing(300, 5);
    const std::string form = saveForm("C:\\forms\\letter.qff", formData);
    ASSERT_GT(form.size(), EDT_FILE_HEADER_SIZE);
    // Forgets the calls of the job that saved the form, so that the page ends counted below belong
    // to the overlay job alone.
    EditDoubles::resetDoubles();

    ASSERT_TRUE(run(overlayJob("C:\\forms\\letter.qff")));
    ASSERT_NE(em->formData, nullptr);
    const EDTFORMDATA* read = em->formData;
    ASSERT_NE(read->settings, nullptr);
    EXPECT_EQ(read->settings->formPage, 1);
    EXPECT_EQ(read->settings->xOffset, 30);
    EXPECT_EQ(read->settings->yOffset, 40);
    EXPECT_EQ(read->settings->SRCRESOLUTIONW, 600);
    EXPECT_GT(VSTOR_GetDataSize(read->pageText), 0u);
    // The form's drawing data, through the optimiser, are in its page data file.
    ASSERT_TRUE(VSTOR_SetPosition(read->pageData, 0, VSTOR_FROM_START));
    Bytes stored(VSTOR_GetDataSize(read->pageData));
    // Asserted before the read, since the comparison below only means something for equal sizes.
    ASSERT_EQ(stored.size(), formData.size());
    ASSERT_TRUE(VSTOR_Read(read->pageData, stored.data(), static_cast<DWORD>(stored.size())));
    EXPECT_EQ(stored, formData);
    // The digits 0012 are the job ID, 12 by default in run().
    EXPECT_STREQ(VSTOR_GetFileNamePtr(read->pageData),
                 (std::string(em->conf->spoolDir) + "\\QDFF0012.00000").c_str());
    // The form's end gave the optimiser back the page's set-up: printed at once, no data file.
    ASSERT_NE(em->optimizeState, nullptr);
    const OPTIMIZESETUP& setup = static_cast<OPTIMIZESTATE*>(em->optimizeState)->setup;
    EXPECT_EQ(setup.mode, 14);
    EXPECT_EQ(setup.store, 0);
    EXPECT_EQ(em->global->FORMOVERLAY, QIJL_ON);
    // One page end for the one page of the job: the page inside the form does not come out as a
    // page of its own.
    EXPECT_EQ(EditDoubles::callsStartingWith("ZOZEzoPageEnd").size(), 1u);
    ASSERT_TRUE(edit_job_end(em));
    EXPECT_EQ(fileBytes("C:\\forms\\letter.qff"), form);
    // Ending the job drops the form data, so whatever is looked at through `read` has to be
    // checked before that.
    EXPECT_EQ(em->formData, nullptr);
}

// Every way a form file can be unusable: the job prints without the overlay, which is switched
// off, and the file stays as it was.
TEST_F(MergeForm, UnusableFormFilesSwitchTheOverlayOff) {
    const std::string form = saveForm("C:\\forms\\letter.qff", drawing(40, 2));
    const size_t body = EDT_FILE_HEADER_SIZE;
    // Puts one well-formed item in at offset `at` and keeps all the other bytes. At `body` it
    // becomes the first item after the header, ahead of the form's own page start.
    auto withItem = [&](size_t at, BYTE type, const std::string& itemBody) {
        std::string f = form.substr(0, at);
        f += text(item(type, Bytes(itemBody.begin(), itemBody.end())));
        return f + form.substr(at);
    };
    // An item starts with eight bytes, its type in the first and its length in the last four. The
    // page end has no body, so it is exactly the last eight bytes of the file.
    const size_t tail = form.size() - 8;  // the page end item
    // `logged` is the text each case must leave in the log. The length case puts a header that
    // claims 255 bytes in place of the page end, with nothing after it.
    struct Case {
        const char* what;
        std::string file;
        const char* logged;
    } cases[] = {
        {"unknown item", withItem(body, 0xF6, "x"), "formdata tagID error."},
        {"length past the end", form.substr(0, tail) + std::string("\xF5\0\0\0\xFF\0\0\0", 8),
         "edt_iobj_read_formdata"},
        {"drawing data before the page start", withItem(body, IOBJ_DRAWING_DATA, "draw"),
         "edt_iobj_read_formdata"},
        {"page end before the page start", withItem(body, IOBJ_PAGE_END, ""),
         "edt_iobj_read_formdata"},
        {"no page end", form.substr(0, tail), "edt_iobj_read_formdata"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeFile("C:\\forms\\bad.qff", c.file);
        // Emptied for each case, so that a message found below cannot come from an earlier one.
        platform::testing::writeFile(platform::hostPath(L"C:\\edit.log"), "");
        EditDoubles::resetDoubles();
        // The write still succeeds: an unusable form costs the overlay, not the job.
        ASSERT_TRUE(run(overlayJob("C:\\forms\\bad.qff")));
        EXPECT_EQ(em->formData, nullptr);
        EXPECT_EQ(em->global->FORMOVERLAY, QIJL_OFF);
        // The job's own page is printed all the same.
        EXPECT_EQ(EditDoubles::callsStartingWith("ZOZEzoPageEnd").size(), 1u);
        EXPECT_NE(log().find(c.logged), std::string::npos) << log();
        ASSERT_TRUE(edit_job_end(em));
        EXPECT_EQ(fileBytes("C:\\forms\\bad.qff"), c.file);
    }
}

// Cuts the file at every length from 0 up to one byte short, so inside the header, inside an item
// and between two items. A cut between items leaves only whole ones, so the reader also has to
// insist on the page end.
TEST_F(MergeForm, EveryTruncationOfAFormFileIsRefused) {
    const std::string form = saveForm("C:\\forms\\letter.qff", drawing(40, 2));
    for (size_t n = 0; n < form.size(); ++n) {
        makeFile("C:\\forms\\cut.qff", form.substr(0, n));
        platform::testing::writeFile(platform::hostPath(L"C:\\edit.log"), "");
        EditDoubles::resetDoubles();
        ASSERT_TRUE(run(overlayJob("C:\\forms\\cut.qff"))) << n;
        EXPECT_NE(log().find("edt_iobj_read_formdata"), std::string::npos) << n;
        EXPECT_EQ(em->formData, nullptr) << n;
        EXPECT_EQ(em->global->FORMOVERLAY, QIJL_OFF) << n;
        ASSERT_TRUE(edit_job_end(em)) << n;
        ASSERT_EQ(fileBytes("C:\\forms\\cut.qff"), form.substr(0, n)) << n;
    }
    // The whole file under the same name shows that the cuts alone caused the refusals. This job
    // is left open, and TearDown() disables the module.
    makeFile("C:\\forms\\cut.qff", form);
    ASSERT_TRUE(run(overlayJob("C:\\forms\\cut.qff")));
    EXPECT_NE(em->formData, nullptr);  // whole, it reads
}

// The three paths are a file that is not there, a device name and a relative path. Each job prints
// without its overlay, and looking for the form must not create a file of that name.
TEST_F(MergeForm, AMissingOrNonLocalFormIsNeitherReadNorMade) {
    for (const char* path : {"C:\\forms\\missing.qff", "C:\\forms\\AUX", "forms\\letter.qff"}) {
        ASSERT_TRUE(run(overlayJob(path))) << path;
        EXPECT_EQ(em->formData, nullptr) << path;
        EXPECT_EQ(em->global->FORMOVERLAY, QIJL_OFF) << path;
        ASSERT_TRUE(edit_job_end(em));
        EXPECT_FALSE(exists(path)) << path;
    }
}

}  // namespace
