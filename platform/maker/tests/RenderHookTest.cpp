// The render hook stand-in, loaded as the hook loader loads it and driven through its event
// table: the job and page text it writes for a job's settings text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/ProcCast.h"
#include "common/include/HookInterface.h"
#include "common/include/RenderHookRecords.h"
#include "platform/testing/MakerLibraries.h"

namespace {

// Installing and loading use the same path; they must agree for LoadLibraryW to find the hook.
const wchar_t kPath[] = L"C:\\Hooks\\renderhook.dll";

// What the writer received; the PDEV argument must come back unchanged.
struct Written {
    std::vector<std::string> texts;
    void* pdev = nullptr;
    // Returned to the hook as the outcome of each write; FALSE plays a writer that fails.
    BOOL answer = TRUE;
};
// The writer callback is a plain function without a context argument of its own, so it finds the
// current test's record through this pointer. It must be set before an event is fired.
Written* g_written = nullptr;

// The text is copied by its length, so it needs no terminating zero and outlives the hook's
// buffer. It is recorded before the answer is given, so a write that reports failure still counts
// as one text.
BOOL recordText(void* pdev, const char* text, ULONG length) {
    g_written->pdev = pdev;
    g_written->texts.emplace_back(text, length);
    return g_written->answer;
}

// Each test gets a freshly loaded and activated hook. A settings text goes in through fire(), the
// hook calls recordText with what it produces, and the test compares the recorded texts and the
// returned status. Activation has to precede the event calls, because the handle it returns is
// passed to each of them.
class RenderHookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_written = &written_;
        platform::testing::installRenderHook(kPath);
        module_ = LoadLibraryW(kPath);
        ASSERT_NE(module_, nullptr);
        auto activate = procCast<ActivateHookProc>(GetProcAddress(module_, "ActivateHook"));
        auto list =
            procCast<GetEventHookFuncListProc>(GetProcAddress(module_, "GetEventHookFuncList"));
        inactivate_ = procCast<InActivateHookProc>(GetProcAddress(module_, "InActivateHook"));
        ASSERT_TRUE(activate && list && inactivate_);
        int32_t status = kHookStatusNotDone;
        hook_ = activate(nullptr, nullptr, nullptr, nullptr, L"renderhook", L"en-US", &status);
        ASSERT_NE(hook_, nullptr);
        EventHookFuncList table{};
        ASSERT_EQ(list(0, &table), 1);
        // The render entry is found by its event id, so its position in the table does not matter.
        // Without a match event_ stays null and the assertion below stops the test.
        for (int32_t i = 0; i < table.count; ++i)
            if (table.entries[i].eventId == kHookRenderEvent)
                event_ = reinterpret_cast<HookEvent202>(table.entries[i].function);
        ASSERT_NE(event_, nullptr);
    }
    void TearDown() override {
        // The handle is given back while the library is still loaded, since inactivate_ points
        // into its code.
        inactivate_(hook_);
        FreeLibrary(module_);
        g_written = nullptr;
    }

    // Fires the event with the settings text; the status word it leaves.
    int32_t fire(const wchar_t* name, const char* settings) {
        RenderEvent_S event{nullptr, nullptr, nullptr, nullptr, settings};
        RenderTextWriter_S writer{&recordText};
        // Starting from "not done" means that a "done" result can come only from the hook.
        int32_t status = kHookStatusNotDone;
        event_(hook_, name, &event, pdev_, &writer, nullptr, &status);
        return status;
    }
    // Expects exactly one write. Any other number yields a text such as "(2 texts)", which matches
    // no expected output and shows the count in the failure message.
    std::string only() const {
        return written_.texts.size() == 1 ? written_.texts[0]
                                          : "(" + std::to_string(written_.texts.size()) + " texts)";
    }

    HMODULE module_ = nullptr;
    HookHandle hook_ = nullptr;
    InActivateHookProc inactivate_ = nullptr;
    HookEvent202 event_ = nullptr;
    Written written_;
    // Any recognisable non-null address would do; the tests compare the pointer and never read
    // through it.
    void* pdev_ = &written_;
};

TEST_F(RenderHookTest, JobTextHoldsEverySettingTheJobLanguageReads) {
    // The expected lines follow the hook's own order, not that of the settings: jobname comes
    // second here but is written near the end. One setting can give two lines, as
    // longedgeleftortop gives DUPLEX and BINDING, and 1200x600dpi gives a width and a height.
    // printjobid and orientation leave no line in the job text.
    const char* settings =
        "{ \"dmCollate\":\"1\", \"jobname\":\"Quarterly report\", \"printjobid\":\"7\", "
        "\"copies\":\"3\", \"collate\":\"on\", \"duplex\":\"longedgeleftortop\", "
        "\"documentsize\":\"a3\", \"standardpages_inputtray\":\"tray2\", "
        "\"standardpages_mediatype\":\"recycled\", \"orientation\":\"landscape\", "
        "\"resolution\":\"1200x600dpi\", \"staple\":\"topleft\", \"punch\":\"2holes\", "
        "\"outputtray\":\"internaltray\", \"usercode\":\"4711\", \"jobcode\":\"A-12\", "
        "\"memory\":\"512mb\" }";
    EXPECT_EQ(fire(kRenderEventStartJob, settings), kHookStatusDone);
    EXPECT_EQ(only(),
              "@PJL SET COPIES = 3\r\n"
              "@PJL SET COLLATE = SORT\r\n"
              "@PJL SET DUPLEX = ON\r\n"
              "@PJL SET BINDING = LEFT\r\n"
              "@PJL SET PAPER = A3\r\n"
              "@PJL SET TRAY = TRAY2\r\n"
              "@PJL SET MEDIATYPE = RECYCLED\r\n"
              "@PJL SET DSTRESOLUTIONW = 1200\r\n"
              "@PJL SET DSTRESOLUTIONH = 600\r\n"
              "@PJL SET STAPLE = LEFTTOP\r\n"
              "@PJL SET PUNCH = ON\r\n"
              "@PJL SET PUNCHHOLE = JP2\r\n"
              "@PJL SET OUTBIN = INNER\r\n"
              "@PJL SET MEMORYSIZE = 512\r\n"
              "@PJL SET JOBNAME = \"Quarterly report\"\r\n"
              "@PJL SET USERCODE = \"4711\"\r\n"
              "@PJL COMMENT JOBCODE = \"A-12\"\r\n");
    // The hook must hand the writer the very pointer that the event was fired with.
    EXPECT_EQ(written_.pdev, pdev_);
}

TEST_F(RenderHookTest, PageTextHoldsThePagesSizeAndOrientation) {
    // The job-wide settings copies, duplex, tray and jobname are present on purpose: a page event
    // must leave them out. The size also uses its page keyword, APLPAGESIZE, where a job event
    // writes PAPER.
    fire(kRenderEventStartPage,
         "{ \"copies\":\"2\", \"duplex\":\"off\", \"documentsize\":\"b4jis\", "
         "\"standardpages_inputtray\":\"tray1\", \"orientation\":\"portrait\", "
         "\"jobname\":\"x\" }");
    EXPECT_EQ(only(),
              "@PJL SET APLPAGESIZE = JISB4\r\n"
              "@PJL SET APLPAGELAYOUT = PORTRAIT\r\n");
}

// The rules beyond a plain keyword list: the binding edge, the hole pattern of the punch unit,
// the resolution's two numbers, the pages per sheet, the booklet staple, toner saving, and the job
// name cut to its field.
TEST_F(RenderHookTest, DerivedValues) {
    const std::string longName(300, 'n');
    // The name field holds 259 bytes. The 300 byte name is cut to 259, but here byte 259 is the
    // first half of a two-byte UTF-8 character, so the cut moves back to 258 rather than leave
    // half a character.
    const std::string accented = std::string(258, 'a') + "\xc3\xa9";  // 260 bytes
    // An empty expected text means that nothing is written: an unknown keyword such as "sideways",
    // "5holes" or "6pagespersheet" gives no line, not a default. The hole pattern depends on the
    // punch unit as well: 2holes gives US2 with punch2_3, but JP2 with punch2_4 or with no unit
    // named. A log file name is written only while logging is on, and a single resolution number
    // such as 300dpi serves for both width and height.
    struct Case {
        std::string settings;
        std::string text;
    } cases[] = {
        {"{ \"duplex\":\"off\" }", "@PJL SET DUPLEX = OFF\r\n"},
        {"{ \"duplex\":\"longedgerightortop\" }",
         "@PJL SET DUPLEX = ON\r\n@PJL SET BINDING = RIGHT\r\n"},
        {"{ \"duplex\":\"shortedgetoporleft\" }",
         "@PJL SET DUPLEX = ON\r\n@PJL SET BINDING = TOP\r\n"},
        {"{ \"duplex\":\"shortedgetoporright\" }",
         "@PJL SET DUPLEX = ON\r\n@PJL SET BINDING = TOP\r\n"},
        {"{ \"duplex\":\"sideways\" }", ""},
        {"{ \"punch\":\"off\" }", "@PJL SET PUNCH = OFF\r\n"},
        {"{ \"punch\":\"2holes\", \"option_punchunit\":\"punch2_3\" }",
         "@PJL SET PUNCH = ON\r\n@PJL SET PUNCHHOLE = US2\r\n"},
        {"{ \"punch\":\"3holes\", \"option_punchunit\":\"punch2_3\" }",
         "@PJL SET PUNCH = ON\r\n@PJL SET PUNCHHOLE = US3\r\n"},
        {"{ \"punch\":\"2holes\", \"option_punchunit\":\"punch2_4\" }",
         "@PJL SET PUNCH = ON\r\n@PJL SET PUNCHHOLE = JP2\r\n"},
        {"{ \"punch\":\"4holes\", \"option_punchunit\":\"punch2_4\" }",
         "@PJL SET PUNCH = ON\r\n@PJL SET PUNCHHOLE = EU4\r\n"},
        {"{ \"punch\":\"3holes\" }", "@PJL SET PUNCH = ON\r\n@PJL SET PUNCHHOLE = US3\r\n"},
        {"{ \"punch\":\"5holes\" }", ""},
        {"{ \"resolution\":\"600x600dpi\" }",
         "@PJL SET DSTRESOLUTIONW = 600\r\n@PJL SET DSTRESOLUTIONH = 600\r\n"},
        {"{ \"resolution\":\"300dpi\" }",
         "@PJL SET DSTRESOLUTIONW = 300\r\n@PJL SET DSTRESOLUTIONH = 300\r\n"},
        {"{ \"resolution\":\"high\" }", ""},
        {"{ \"layout\":\"1pagepersheet\" }", "@PJL SET NUP = OFF\r\n"},
        {"{ \"layout\":\"2pagespersheet\" }", "@PJL SET NUP = 2IN1P1\r\n"},
        {"{ \"layout\":\"4pagespersheet\" }", "@PJL SET NUP = 4IN1P1\r\n"},
        {"{ \"layout\":\"9pagespersheet\" }", "@PJL SET NUP = 9IN1P1\r\n"},
        {"{ \"layout\":\"16pagespersheet\" }", "@PJL SET NUP = 16IN1P1\r\n"},
        {"{ \"layout\":\"6pagespersheet\" }", ""},
        {"{ \"staple\":\"saddle\" }", "@PJL SET STAPLE = BOOKLET\r\n"},
        {"{ \"tonersaving\":\"on\" }", "@PJL SET ECONOMODE = ON\r\n"},
        {"{ \"tonersaving\":\"off\" }", "@PJL SET ECONOMODE = OFF\r\n"},
        {"{ \"tonersaving\":\"auto\" }", ""},
        {"{ \"reverseorder\":\"on\" }", "@PJL SET ORDERLY = REVERSE\r\n"},
        {"{ \"reverseorder\":\"off\" }", "@PJL SET ORDERLY = NORMAL\r\n"},
        {"{ \"memory\":\"2048mb\" }", "@PJL SET MEMORYSIZE = 2048\r\n"},
        {"{ \"memory\":\"mb\" }", ""},
        {"{ \"memory\":\"1gb\" }", ""},
        {"{ \"loggingmode\":\"on\", \"loggingfilename\":\"CoreDrvLog.log\" }",
         "@PJL SET LOGGING = ON\r\n@PJL SET LOGFILENAME = \"CoreDrvLog.log\"\r\n"},
        {"{ \"loggingmode\":\"off\", \"loggingfilename\":\"CoreDrvLog.log\" }",
         "@PJL SET LOGGING = OFF\r\n"},
        {"{ \"loggingmode\":\"\", \"loggingfilename\":\"\" }", ""},
        {"{ \"jobname\":\"" + longName + "\" }",
         "@PJL SET JOBNAME = \"" + longName.substr(0, 259) + "\"\r\n"},
        {"{ \"jobname\":\"" + accented + "\" }",
         "@PJL SET JOBNAME = \"" + accented.substr(0, 258) + "\"\r\n"},
    };
    for (const Case& c : cases) {
        // All cases run on one activated hook, so earlier texts must go first; otherwise only()
        // would report a count from the second written case on.
        written_.texts.clear();
        fire(kRenderEventStartJob, c.settings.c_str());
        // The empty case is handled apart because only() would answer "(0 texts)" for it.
        EXPECT_EQ(written_.texts.empty() ? "" : only(), c.text) << c.settings;
    }
}

TEST_F(RenderHookTest, ValuesNeverStartANewLine) {
    // Free text keeps its length: each control character or quote becomes one space, so a\r\n@PJL
    // turns into "a", two spaces and "@PJL" on the same line. The doubled backslashes leave the
    // escapes for the JSON reader, so the hook meets the decoded characters. Keywords and numbers
    // are not repaired in this way: "a4" or "2" followed by a line break matches nothing, and the
    // whole setting is dropped.
    struct Case {
        const char* settings;
        const char* text;
    } cases[] = {
        {"{ \"jobname\":\"a\\r\\n@PJL ENTER LANGUAGE = X\" }",
         "@PJL SET JOBNAME = \"a  @PJL ENTER LANGUAGE = X\"\r\n"},
        {"{ \"jobname\":\"say \\\"hi\\\"\" }", "@PJL SET JOBNAME = \"say  hi \"\r\n"},
        {"{ \"usercode\":\"1\\n2\", \"jobcode\":\"\\u0001x\\u007f\" }",
         "@PJL SET USERCODE = \"1 2\"\r\n@PJL COMMENT JOBCODE = \" x \"\r\n"},
        {"{ \"documentsize\":\"a4\\r\\n@PJL SET COPIES = 99\" }", ""},
        {"{ \"copies\":\"2\\r\\n\" }", ""},
    };
    for (const Case& c : cases) {
        written_.texts.clear();
        fire(kRenderEventStartJob, c.settings);
        EXPECT_EQ(written_.texts.empty() ? "" : only(), c.text) << c.settings;
    }
}

TEST_F(RenderHookTest, CollatesUnlessTheFeatureOrThePublicFieldSaysNot) {
    // Either field can switch collating off, and a missing field leaves the decision to the other.
    // So on with 0 gives OFF, off with 1 gives OFF, and dmCollate 1 alone gives SORT. A dmCollate
    // of 7 is neither value and writes no line.
    struct Case {
        const char* settings;
        const char* text;
    } cases[] = {
        {"{ \"collate\":\"on\", \"dmCollate\":\"1\" }", "@PJL SET COLLATE = SORT\r\n"},
        {"{ \"collate\":\"on\", \"dmCollate\":\"0\" }", "@PJL SET COLLATE = OFF\r\n"},
        {"{ \"collate\":\"off\", \"dmCollate\":\"1\" }", "@PJL SET COLLATE = OFF\r\n"},
        {"{ \"dmCollate\":\"0\" }", "@PJL SET COLLATE = OFF\r\n"},
        {"{ \"dmCollate\":\"1\" }", "@PJL SET COLLATE = SORT\r\n"},
        {"{ \"collate\":\"on\" }", "@PJL SET COLLATE = SORT\r\n"},
        {"{ \"dmCollate\":\"7\" }", ""},
    };
    for (const Case& c : cases) {
        written_.texts.clear();
        fire(kRenderEventStartJob, c.settings);
        EXPECT_EQ(written_.texts.empty() ? "" : only(), c.text) << c.settings;
    }
}

// Pages of one job hand the same text again and again; each write still follows the text it was
// handed and the scope of its event, also when the caller rewrites its buffer in place.
TEST_F(RenderHookTest, EachTextFollowsItsOwnSettingsAndScope) {
    const std::string a4 = "@PJL SET APLPAGESIZE = A4\r\n@PJL SET APLPAGELAYOUT = PORTRAIT\r\n";
    const std::string a3 = "@PJL SET APLPAGESIZE = A3\r\n@PJL SET APLPAGELAYOUT = PORTRAIT\r\n";
    char settings[] = "{ \"documentsize\":\"a4\", \"orientation\":\"portrait\" }";
    // Points at "a4" inside the buffer, so that size[1] is the digit. Overwriting it turns a4 into
    // a3 while the address and length of the text stay the same.
    char* size = settings + std::string(settings).find("a4");
    struct Step {
        const wchar_t* event;
        char sizeDigit;
        std::string text;
    };
    // The steps cover an exact repeat, the same text under the other event, and a changed digit
    // under the same event. A result remembered by address alone would fail at step 3, where a3
    // replaces a4 in place; one remembered without its event would fail at step 2, where PAPER
    // must replace the page lines.
    const Step steps[] = {
        {kRenderEventStartPage, '4', a4},
        {kRenderEventStartPage, '4', a4},
        {kRenderEventStartJob, '4', "@PJL SET PAPER = A4\r\n"},
        {kRenderEventStartPage, '3', a3},
        {kRenderEventStartPage, '4', a4},
        {kRenderEventStartJob, '3', "@PJL SET PAPER = A3\r\n"},
    };
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
        written_.texts.clear();
        size[1] = steps[i].sizeDigit;
        EXPECT_EQ(fire(steps[i].event, settings), kHookStatusDone) << "step " << i;
        EXPECT_EQ(only(), steps[i].text) << "step " << i << ": " << settings;
    }
}

TEST_F(RenderHookTest, WritesNothingWithoutSettingsToWrite) {
    // A numeric value counts like its text; none of these gives a line.
    const char* none[] = {"",
                          "not json",
                          "[1, 2]",
                          "{ }",
                          "{ \"memory\":\"1gb\" }",
                          "{ \"copies\":\"many\", \"duplex\":\"\" }",
                          "{ \"jobname\":7.5 }"};
    for (const char* settings : none) {
        EXPECT_EQ(fire(kRenderEventStartJob, settings), kHookStatusNotDone) << settings;
        EXPECT_TRUE(written_.texts.empty()) << settings;
    }
    // The whole number 4 works without quotes, whereas 7.5 above gave no job name.
    fire(kRenderEventStartJob, "{ \"copies\":4 }");
    EXPECT_EQ(only(), "@PJL SET COPIES = 4\r\n");
}

TEST_F(RenderHookTest, IgnoresOtherEventsAndMissingRecords) {
    // These settings would give a line under a start event, so silence below can be due only to
    // the event name or the missing record.
    const char* settings = "{ \"copies\":\"2\" }";
    EXPECT_EQ(fire(L"grpre_enddoc", settings), kHookStatusNotDone);
    EXPECT_EQ(fire(nullptr, settings), kHookStatusNotDone);
    EXPECT_EQ(fire(kRenderEventStartJob, nullptr), kHookStatusNotDone);
    int32_t status = kHookStatusNotDone;
    RenderEvent_S event{nullptr, nullptr, nullptr, nullptr, settings};
    RenderTextWriter_S noWriter{nullptr};
    // The calls take away one more piece at a time: no event record and no writer, then a record
    // without a writer, then a writer whose function is null. The last also passes a null status
    // pointer, which the hook must not write through.
    event_(hook_, kRenderEventStartJob, nullptr, pdev_, nullptr, nullptr, &status);
    event_(hook_, kRenderEventStartJob, &event, pdev_, nullptr, nullptr, &status);
    event_(hook_, kRenderEventStartJob, &event, pdev_, &noWriter, nullptr, &status);
    event_(hook_, kRenderEventStartJob, &event, pdev_, &noWriter, nullptr, nullptr);
    EXPECT_EQ(status, kHookStatusNotDone);
    EXPECT_TRUE(written_.texts.empty());
}

TEST_F(RenderHookTest, AFailedWriteLeavesTheStatus) {
    written_.answer = FALSE;
    EXPECT_EQ(fire(kRenderEventStartJob, "{ \"copies\":\"2\" }"), kHookStatusNotDone);
    // The text reached the writer exactly once: the hook neither retries after a failure nor
    // reports the event as done.
    EXPECT_EQ(written_.texts.size(), 1u);
}

}  // namespace
