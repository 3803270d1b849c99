// The debug-log settings under HKLM "SOFTWARE\VELMO\QIVSDRV": what POSTLOG_ReadSettings reads,
// and how a document start switches the post-processor's log with them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/postlogset.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/SpoolPrinter.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

// C linkage keeps parameter types out of the linked name, so a signature that drifts from the
// definition would still link. Keep this line in step with it by hand.
extern "C" HANDLE DrvSplStartDocEx(HANDLE printer, DWORD jobId);

namespace {

const char kKey[] = "SOFTWARE\\VELMO\\QIVSDRV";

// TEMP and the post-processor's log flags and path belong to the whole process, so the fixture
// saves them before each test and puts them back afterwards.
class PostLogSettings : public ::testing::Test {
  protected:
    void SetUp() override {
        char old[MAX_PATH] = {};
        // A result of 0 means there was no TEMP to read. hadTemp_ remembers that, because an empty
        // oldTemp_ alone could not tell TearDown to remove the variable.
        hadTemp_ = GetEnvironmentVariableA("TEMP", old, sizeof old) != 0;
        oldTemp_ = old;
        // A fixed TEMP makes the expanded paths exact: the default path must come out as
        // C:\Temp\qivs.log on every machine.
        SetEnvironmentVariableA("TEMP", "C:\\Temp");
        savedFlags_ = POSTLOG_GetFlags();
        savedPath_ = POSTLOG_GetFilePath();
    }
    void TearDown() override {
        // Passing null deletes the variable, which restores a process that started without TEMP.
        SetEnvironmentVariableA("TEMP", hadTemp_ ? oldTemp_.c_str() : nullptr);
        POSTLOG_SetFlags(savedFlags_);
        POSTLOG_SetFilePath(savedPath_.c_str());
    }

    // The numbers start at 0xAAAA, so a 0 seen by a test was written by the call and is not left
    // over from here.
    struct Read {
        DWORD flags = 0xAAAA;
        DWORD time = 0xAAAA;
        std::string path;
    };
    static Read read() {
        Read r;
        char path[POSTLOG_PATH_SIZE];
        // The filler has no terminator, so the copy into r.path relies on the call ending the text
        // itself, even when the path is empty.
        std::memset(path, 'z', sizeof path);
        // The result is 1 whether the log is on or off, so only the outputs tell the two apart.
        // ASSERT_EQ cannot stand here because the function returns a value.
        EXPECT_EQ(POSTLOG_ReadSettings(&r.flags, &r.time, path), 1);
        r.path = path;
        return r;
    }

    bool hadTemp_ = false;
    std::string oldTemp_;
    DWORD savedFlags_ = 0;
    std::string savedPath_;
};

TEST_F(PostLogSettings, OffWithoutAPresentNonzeroDwordSwitch) {
    Read none = read();
    EXPECT_EQ(none.flags, 0u);
    EXPECT_EQ(none.time, 0u);
    EXPECT_EQ(none.path, "");

    // These three are valid settings. They would show up in the outputs if the switch were not
    // checked first.
    SpoolPrinter::setRegistryDword(kKey, "POSTLOGFLAGS", 7);
    SpoolPrinter::setRegistryDword(kKey, "POSTLOGTIME", 1);
    SpoolPrinter::setRegistryText(kKey, "POSTLOGFILEPATH", "C:\\logs\\qivs.log");
    // Without the switch, with it 0, and with it written as text.
    Read absent = read();
    SpoolPrinter::setRegistryDword(kKey, "POSTLOGFILEPRINT", 0);
    Read zero = read();
    SpoolPrinter::setRegistryText(kKey, "POSTLOGFILEPRINT", "1");
    Read text = read();
    for (const Read& r : {absent, zero, text}) {
        EXPECT_EQ(r.flags, 0u);
        EXPECT_EQ(r.time, 0u);
        EXPECT_EQ(r.path, "");
    }
}

TEST_F(PostLogSettings, SwitchAloneGivesTheDefaults) {
    SpoolPrinter::setRegistryDword(kKey, "POSTLOGFILEPRINT", 1);
    Read r = read();
    EXPECT_EQ(r.flags, 0u);
    EXPECT_EQ(r.time, 0u);
    // Only the path has a default that is not zero or empty, so it also tells "on with defaults"
    // from "off".
    EXPECT_EQ(r.path, "C:\\Temp\\qivs.log");
}

TEST_F(PostLogSettings, ValuesOfTheRightTypeAreTaken) {
    SpoolPrinter::setRegistryDword(kKey, "POSTLOGFILEPRINT", 1);
    SpoolPrinter::setRegistryDword(kKey, "POSTLOGFLAGS", 6);
    SpoolPrinter::setRegistryDword(kKey, "POSTLOGTIME", 1);
    // The stored text is expanded through the environment: %TEMP% becomes C:\Temp, giving
    // C:\Temp\debug\post.log.
    SpoolPrinter::setRegistryText(kKey, "POSTLOGFILEPATH", "%TEMP%\\debug\\post.log");
    Read r = read();
    EXPECT_EQ(r.flags, 6u);
    EXPECT_EQ(r.time, 1u);
    EXPECT_EQ(r.path, "C:\\Temp\\debug\\post.log");

    // Values of another type fall back one by one.
    SpoolPrinter::setRegistryText(kKey, "POSTLOGFLAGS", "6");
    SpoolPrinter::setRegistryText(kKey, "POSTLOGTIME", "1");
    const DWORD number = 5;
    // The raw setter stores a number under the name of a text value, which setRegistryText cannot
    // do.
    SpoolPrinter::setRegistry(kKey, "POSTLOGFILEPATH", REG_DWORD, &number, sizeof number);
    r = read();
    EXPECT_EQ(r.flags, 0u);
    EXPECT_EQ(r.time, 0u);
    EXPECT_EQ(r.path, "C:\\Temp\\qivs.log");
}

TEST_F(PostLogSettings, PathsThatDoNotFitStayOrFallBack) {
    SpoolPrinter::setRegistryDword(kKey, "POSTLOGFILEPRINT", 1);
    // The expansion would pass 260 characters: the text stays unexpanded.
    SetEnvironmentVariableA("TEMP", std::string(250, 'T').c_str());
    // 250 characters of TEMP plus the 14 of \qivs\post.log make 264, past the limit of 260.
    SpoolPrinter::setRegistryText(kKey, "POSTLOGFILEPATH", "%TEMP%\\qivs\\post.log");
    EXPECT_EQ(read().path, "%TEMP%\\qivs\\post.log");
    // A stored text longer than 260 bytes is not read: the default path, expanded as it fits.
    SetEnvironmentVariableA("TEMP", "C:\\Temp");
    // The text has 303 characters. It is neither cut short nor taken as "off"; the default
    // replaces it, which is why TEMP had to be short again first.
    SpoolPrinter::setRegistryText(kKey, "POSTLOGFILEPATH", "C:\\" + std::string(300, 'p'));
    EXPECT_EQ(read().path, "C:\\Temp\\qivs.log");
}

TEST_F(PostLogSettings, OutputsNotAskedForAreLeftAlone) {
    SpoolPrinter::setRegistryDword(kKey, "POSTLOGFILEPRINT", 1);
    SpoolPrinter::setRegistryDword(kKey, "POSTLOGTIME", 1);
    DWORD time = 0;
    // Each output pointer may be null on its own, and the remaining one is still filled.
    EXPECT_EQ(POSTLOG_ReadSettings(nullptr, &time, nullptr), 1);
    EXPECT_EQ(time, 1u);
    EXPECT_EQ(POSTLOG_ReadSettings(nullptr, nullptr, nullptr), 1);
}

TEST_F(PostLogSettings, EveryDocumentStartSwitchesThePostProcessorLog) {
    SpoolPrinter::setRegistryDword(kKey, "POSTLOGFILEPRINT", 1);
    SpoolPrinter::setRegistryDword(kKey, "POSTLOGFLAGS", 3);
    SpoolPrinter::setRegistryText(kKey, "POSTLOGFILEPATH", "C:\\logs\\post.log");
    CreateDirectoryA("C:\\logs", nullptr);
    // A start without a printer fails, but only after the settings were taken and its entry
    // and failure were logged.
    EXPECT_EQ(DrvSplStartDocEx(nullptr, 1), nullptr);
    // The null handle returned above does not undo the switch: flags and path already hold the
    // registry's values.
    EXPECT_EQ(POSTLOG_GetFlags(), 3u);
    EXPECT_STREQ(POSTLOG_GetFilePath(), "C:\\logs\\post.log");
    const std::string log = SpoolPrinter::read("C:\\logs\\post.log");
    EXPECT_NE(log.find("Entered. (DrvSplStartDocEx()"), std::string::npos) << log;
    EXPECT_NE(log.find("Exception was raised. Reason = NULL EXCEPTION"), std::string::npos) << log;

    // Switched off again: the next document start logs nothing.
    SpoolPrinter::setRegistryDword(kKey, "POSTLOGFILEPRINT", 0);
    EXPECT_EQ(DrvSplStartDocEx(nullptr, 2), nullptr);
    EXPECT_EQ(POSTLOG_GetFlags(), 0u);
    EXPECT_STREQ(POSTLOG_GetFilePath(), "");
    // Comparing with the whole earlier text shows that the second start, which fails like the
    // first, added no line at all.
    EXPECT_EQ(SpoolPrinter::read("C:\\logs\\post.log"), log);
}

}  // namespace
