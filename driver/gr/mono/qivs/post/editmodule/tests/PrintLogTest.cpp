// The print log: one record per printed job through the print-log library, the fields the job
// settings give it, the sheets counted by paper size, and the paths that lose only the record
// (no library, a refused version, a failing call, no log file name, an aborted job).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RegistryAccess.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_job.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_page.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_printlog.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/BareEditModule.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/EditFixture.h"
#include "driver/gr/mono/qivs/post/qijllib/qijlcmd.h"
#include "platform/testing/MakerLibraries.h"

namespace {

using Bytes = EditFixture::Bytes;
using Record = std::map<std::string, std::string>;

// The records of a log file the stand-in library wrote, in order.
std::vector<Record> parseLog(const std::string& text) {
    // A "[record N]" line opens a new record and the key=value lines after it fill the newest one.
    // Lines before the first header are skipped, and a repeated key keeps its last value.
    std::vector<Record> records;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // getline removes only the line feed. A carriage return left behind would end up in the
        // last character of each value and break the comparisons.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("[record ", 0) == 0) {
            records.emplace_back();
            // The prefix takes 8 characters and the closing bracket 1, so "[record 9]" with its 10
            // characters leaves "9".
            records.back()["version"] = line.substr(8, line.size() - 9);
        } else if (!line.empty() && !records.empty()) {
            // The split is at the first '=', so a value may contain more of them. Without one, eq
            // + 1 wraps to 0 and the line becomes both key and value.
            const size_t eq = line.find('=');
            records.back()[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return records;
}

// The code of a job-language keyword.
BYTE code(const char* variable, const char* keyword) {
    // The keyword list ends at an entry with a null keyword. A null list, for an unknown variable,
    // skips the loop and ends in the failure below.
    for (const PJLKEYWORD* k = PJL_KeywordsOf(variable); k != nullptr && k->keyword; ++k) {
        if (std::string(k->keyword) == keyword)
            return static_cast<BYTE>(k->code);
    }
    // This marks the test as failed and goes on with code 0, since a fatal assertion cannot be
    // used in a function that returns a value.
    ADD_FAILURE() << variable << " has no keyword " << keyword;
    return 0;
}

// The log folder expected when the registry names none; FolderAndSizeComeFromTheRegistry checks
// that a registry folder takes its place.
constexpr const char* kLogFolder = "C:\\Windows\\temp\\PrintLog";

// These tests drive whole jobs through the edit module and then read back both the library calls
// and the log file, so they cover the print log from job start to job end.
class PrintLog : public EditFixture {
  protected:
    void SetUp() override {
        EditFixture::SetUp();
        platform::testing::installPrintLogLibrary();
        // The language has to be in the printer data before edit_enable; the first test finds it
        // in the record as language 2.
        setPdl(L"QIVS");
    }
    void TearDown() override {
        // The module is disabled while the base fixture still stands. Tests that disable it
        // themselves set em to null, and the validity check then skips it here.
        if (edit_is_valid(em))
            edit_disable(em);
        EditFixture::TearDown();
    }
    void start() {
        em = edit_enable(printer, EDT_BIND_CLIENT);
        ASSERT_TRUE(edit_is_valid(em));
        ASSERT_TRUE(edit_job_start(em, 12));
    }
    bool write(const Bytes& bytes) {
        // A partly taken buffer counts as failure, because the result must equal the full size.
        return edit_write(em, bytes.data(), static_cast<DWORD>(bytes.size())) == bytes.size();
    }
    void setPdl(const std::wstring& value) {
        std::unique_ptr<PrinterHandle> handle(PrinterHandle::createFromHandle(printer));
        ASSERT_TRUE(handle);
        RegistryAccess registry(handle.get(), nullptr, L"PrinterDriverData");
        ASSERT_TRUE(registry.setString(L"PDL", value, L"common_scope"));
    }
    // Prints a job of `pages` one-page sheets and ends it.
    void printJob(int pages, const std::string& settings) {
        start();
        // The extra settings follow kLogging, so a later line for the same variable replaces the
        // earlier one. The cases with another LOGFILENAME depend on this order.
        ASSERT_TRUE(write(document(std::vector<Bytes>(static_cast<size_t>(pages), drawing(64, 3)),
                                   kLogging + settings)));
        ASSERT_TRUE(edit_job_end(em));
    }
    static std::vector<Record> records(const std::string& folder = kLogFolder,
                                       const std::string& name = "jobs.log") {
        // The path is widened character by character below, which is right only for plain ASCII
        // folder and file names.
        const std::string path = folder + "\\" + name;
        return parseLog(platform::testing::readFile(
            platform::hostPath(std::wstring(path.begin(), path.end()))));
    }
    static std::vector<std::wstring> calls() { return platform::testing::printLogCalls(); }

    // Tests that call write() themselves must add these lines to their document; printJob does it
    // for them.
    static inline const std::string kLogging =
        "@PJL SET LOGGING = ON\n@PJL SET LOGFILENAME = \"jobs.log\"\n";

    EDITMODULE* em = nullptr;
};

TEST_F(PrintLog, APrintedJobIsRecordedOnceWithItsSettingsAndSheets) {
    printJob(5,
             "@PJL SET DATE = \"2026/3/5\"\n@PJL SET TIME = \"14:07:09\"\n"
             "@PJL SET USERID = \"u1234\"\n@PJL SET USERCODE = \"4711\"\n"
             "@PJL SET AUTHENTICATIONUSERNAME = \"jdoe\"\n@PJL SET STAPLE = LEFT2\n"
             "@PJL SET QIVSDRIVERNAME = \"QIVS Mono\"\n@PJL SET APLNAME = \"Writer\"\n");
    // The record is formatted in two calls, one asking for the size and one filling the buffer.
    // The 64 in the write call is the size limit used when the registry gives none.
    EXPECT_EQ(calls(), (std::vector<std::wstring>{
                           L"QDrvLogInitializeInfo 3", L"QDrvLogFormatRecord 9 3 size",
                           L"QDrvLogFormatRecord 9 3 buffer", L"QDrvLogWriteRecord 9 64"}));
    const std::vector<Record> written = records();
    ASSERT_EQ(written.size(), 1u);
    const Record& r = written[0];
    // Several values are converted on the way: the date 2026/3/5 is padded to 2026-03-05, LEFT2
    // becomes 2 staples, and a job without a poster has poster 1, not 0.
    const Record expected = {{"version", "9"},
                             {"mask1", "FFFFFFFF"},
                             {"mask2", "FF"},
                             {"mask3", "FFFFFFFF"},
                             {"mask4", "1FFFFFFF"},
                             {"time", "2026-03-05 14:07:09"},
                             {"job", "report"},
                             {"paper", "[A4]"},
                             {"pages", "5"},
                             {"copies", "1"},
                             {"sheets", "5"},
                             {"duplex", "0"},
                             {"nup", "0"},
                             {"staple", "2"},
                             {"slipsheet", "0"},
                             {"tray", "1"},
                             {"media1", "1"},
                             {"media2", "0"},
                             {"userid", "u1234"},
                             {"usercode", "4711"},
                             {"authuser", "jdoe"},
                             {"driver", "QIVS Mono"},
                             {"application", "Writer"},
                             {"poster", "1"},
                             {"booklet", "0"},
                             {"language", "2"},
                             {"jobkind", "0"},
                             {"remote", "0"},
                             {"color", "1"}};
    for (const auto& field : expected) {
        // The presence check must be fatal, because at() throws on a missing key. Fields outside
        // the expected list are not compared here.
        ASSERT_TRUE(r.count(field.first)) << field.first;
        EXPECT_EQ(r.at(field.first), field.second) << field.first;
    }
    // Slot 4, counted from 0, is the A4 slot, the same one that PrintLogSheets reads as
    // sheets1[4].
    EXPECT_EQ(r.at("table1"), "0,0,0,0,5,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(r.count("telno"), 0u);  // only for remote jobs
    // Ending the job also releases the log object, although the module itself stays enabled.
    EXPECT_EQ(em->printLog, nullptr);
    // The job's user and codes reach the print log, never the debug log.
    for (const char* secret : {"u1234", "4711", "jdoe"})
        EXPECT_EQ(log().find(secret), std::string::npos) << secret;
}

// The page store counts each printed side of the current paper, fronts before and backs after
// printing, in either output order: two duplex pages are one sheet.
TEST_F(PrintLog, DuplexSidesInEitherOrderCountOneSheet) {
    for (const char* order :
         {"@PJL SET ORDERLY = REVERSE\n", "@PJL SET DUPLEXORDERLY = REVERSE\n"}) {
        SCOPED_TRACE(order);
        // The log of the previous pass is removed, so that exactly one record can be expected in
        // each pass.
        DeleteFileA((std::string(kLogFolder) + "\\jobs.log").c_str());
        printJob(2, std::string("@PJL SET DUPLEX = ON\n") + order);
        const std::vector<Record> written = records();
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].at("pages"), "2");
        EXPECT_EQ(written[0].at("sheets"), "1");
        // Each printJob enables a new module, so the old one is closed before the next pass
        // overwrites em.
        ASSERT_TRUE(edit_disable(em));
        em = nullptr;
    }
}

TEST_F(PrintLog, FolderAndSizeComeFromTheRegistry) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\VELMO\\PrintLog", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // As an array, its sizeof includes the terminating zero, which a REG_SZ value should be stored
    // with.
    const char folder[] = "C:\\Logs\\Print";
    ASSERT_EQ(RegSetValueExA(key, "LogFileDirectory", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(folder), sizeof folder),
              ERROR_SUCCESS);
    const DWORD size = 512;
    ASSERT_EQ(RegSetValueExA(key, "MaxLogFileSize", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&size), sizeof size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    printJob(1, "");
    // The registry's 512 reaches the library in place of the 64 seen in the other tests.
    EXPECT_EQ(calls().back(), L"QDrvLogWriteRecord 9 512");
    EXPECT_EQ(records(folder).size(), 1u);
    // The record is written to the registry's folder instead of the default one, not to both.
    EXPECT_TRUE(records().empty());
}

TEST_F(PrintLog, ALibraryWithoutTheNewerInformationGetsTheOlderRecord) {
    // With only information version 2 accepted, the first call with 3 is refused and repeated with
    // 2. The record version then drops to 2 as well, instead of starting at 9.
    platform::testing::setPrintLogInfoVersions(L"2");
    printJob(2, "");
    EXPECT_EQ(calls(), (std::vector<std::wstring>{
                           L"QDrvLogInitializeInfo 3", L"QDrvLogInitializeInfo 2",
                           L"QDrvLogFormatRecord 2 2 size", L"QDrvLogFormatRecord 2 2 buffer",
                           L"QDrvLogWriteRecord 2 64"}));
    const std::vector<Record> written = records();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].at("version"), "2");
    EXPECT_EQ(written[0].at("mask1"), "FFFFFFFF");
    EXPECT_EQ(written[0].at("mask2"), "1");
    EXPECT_EQ(written[0].at("mask3"), "3FFFFFF");
    // The older record has narrower masks and no fourth one, so the key must be absent and not
    // merely zero.
    EXPECT_EQ(written[0].count("mask4"), 0u);
}

TEST_F(PrintLog, TheFirstRecordVersionTheLibraryFormatsIsUsed) {
    // The versions are tried downwards from 9: 9, 8 and 7 fail at the size call, 6 is accepted,
    // and 3 is never asked for. The information version stays 3 throughout.
    platform::testing::setPrintLogRecordVersions(L"6,3");
    printJob(1, "");
    EXPECT_EQ(calls(), (std::vector<std::wstring>{
                           L"QDrvLogInitializeInfo 3", L"QDrvLogFormatRecord 9 3 size",
                           L"QDrvLogFormatRecord 8 3 size", L"QDrvLogFormatRecord 7 3 size",
                           L"QDrvLogFormatRecord 6 3 size", L"QDrvLogFormatRecord 6 3 buffer",
                           L"QDrvLogWriteRecord 6 64"}));
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].at("version"), "6");
}

// Each way of losing the record: the job still prints all its pages.
TEST_F(PrintLog, FailuresLoseOnlyTheRecord) {
    struct Case {
        const char* what;
        const wchar_t* failing;  // export answering 5, or null
        std::string settings;
        const char* logged;  // in the debug log
    } cases[] = {
        {"initialisation refused", L"QDrvLogInitializeInfo", "", "ERROR. Error code = 5"},
        {"format refused", L"QDrvLogFormatRecord", "", "ERROR. Error code = 5"},
        {"write refused", L"QDrvLogWriteRecord", "", "ERROR. Error code = 5"},
        {"no log file name", nullptr, "@PJL SET LOGFILENAME = \"\"\n", "FALSE EXCEPTION"},
        {"log file name with a folder", nullptr, "@PJL SET LOGFILENAME = \"..\\\\..\\\\win.ini\"\n",
         "TRUE EXCEPTION"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The debug log is emptied for each case, as the same error text from an earlier case
        // would otherwise satisfy the search below.
        platform::testing::writeFile(platform::hostPath(L"C:\\edit.log"), "");
        // The chosen export answers 5 until it is set back to 0 further down. Without that reset
        // the failure would carry over into the following cases.
        if (c.failing != nullptr)
            platform::testing::setPrintLogResult(c.failing, 5);
        printJob(3, c.settings);
        // Three finished pages show that the job printed in full although its record was lost.
        EXPECT_EQ(EditDoubles::callsStartingWith("ZOZEzoPageEnd").size(), 3u);
        EXPECT_TRUE(records().empty());
        EXPECT_NE(log().find(c.logged), std::string::npos) << log();
        EXPECT_EQ(em->printLog, nullptr);
        if (c.failing != nullptr)
            platform::testing::setPrintLogResult(c.failing, 0);
        edit_disable(em);
        em = nullptr;
        // Clearing the recorded calls keeps the count of page ends at 3 per case; otherwise the
        // second case would find 6.
        EditDoubles::resetDoubles();
    }
}

TEST_F(PrintLog, WithoutTheLibraryTheJobPrintsUnrecorded) {
    // The file has to go before the job starts, since the library is loaded while the job runs.
    DeleteFileA("C:\\Windows\\System32\\qdrvlg64.dll");
    printJob(2, "");
    EXPECT_EQ(EditDoubles::callsStartingWith("ZOZEzoPageEnd").size(), 2u);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(records().empty());
    // The entry names logInit(), so the failure is met while the log is being set up and before
    // any library function is called.
    EXPECT_NE(log().find("Exception was raised. Reason = NULL EXCEPTION (logInit()"),
              std::string::npos)
        << log();
}

TEST_F(PrintLog, AnAbortedJobWritesNoRecordAndLetsTheLibraryGo) {
    start();
    ASSERT_TRUE(write(document({drawing(10, 1)}, kLogging)));
    // The log exists once the first page has been written, before the job ends, so the abort
    // really has something to release.
    ASSERT_NE(em->printLog, nullptr);
    // The handle is read before the abort, which drops em->printLog. It serves only as text in the
    // failure message.
    const HMODULE library = em->printLog->library;
    ASSERT_TRUE(edit_job_abort(em));
    EXPECT_EQ(em->printLog, nullptr);
    EXPECT_TRUE(records().empty());
    // A null module handle means the last reference to the library is gone, not just the pointer
    // to the log object.
    EXPECT_EQ(GetModuleHandleA("qdrvlg64.dll"), nullptr) << library;
}

TEST_F(PrintLog, MergeJobsAndLaterPagesStartNoLog) {
    start();
    ASSERT_TRUE(write(
        document({drawing(10, 1), drawing(10, 2)}, kLogging + "@PJL SET FILEMERGEPRINT = ON\n")));
    // Checked before the job ends, because a normal job also has a null printLog afterwards.
    EXPECT_EQ(em->printLog, nullptr);
    ASSERT_TRUE(edit_job_end(em));
    EXPECT_TRUE(calls().empty());
}

// The log-start fields whose values are coded, on a hand-made object.
class PrintLogFields : public ::testing::Test {
  protected:
    void SetUp() override {
        // One job is both the first and the current one, so the settings in first_ are found
        // whichever of the two is followed.
        bare_.em.firstJob = bare_.em.currJob = &job_;
        job_.settings = &first_;
        bare_.options.pdlKind = EDT_PDL_QIVS;
        // BOOKLET, PRINTERTYPE and ECONOMODE get real codes from the keyword table as a neutral
        // start, from which each test changes what it needs.
        bare_.global.BOOKLET = code("BOOKLET", "OFF");
        bare_.global.PRINTERTYPE = code("PRINTERTYPE", "LASER");
        first_.ECONOMODE = code("ECONOMODE", "OFF");
    }
    const QDRVLOGRECORD& fill() {
        // The previous record's strings are freed before the record is zeroed; the other way round
        // their pointers would be lost. The returned reference is to log_.record, so the next
        // fill() changes what it shows.
        FreeRLOG(&bare_.em, &log_.record);
        log_.record = QDRVLOGRECORD{};
        EXPECT_TRUE(fillLog1(&bare_.em, &log_));
        return log_.record;
    }

    BareEditModule bare_{nullptr};
    EDTJOB job_{};
    QIJLDATA first_{};
    EDTPRINTLOG log_{};
};

TEST_F(PrintLogFields, CodedValues) {
    struct Case {
        const char* variable;
        const char* keyword;
        // A pointer to member lets one table check different fields, so a keyword can appear
        // twice: COATED must leave media1 at 0 and set 0x4 in media2.
        DWORD QDRVLOGRECORD::*field;
        DWORD expected;
    } cases[] = {
        {"STAPLE", "BOOKLET", &QDRVLOGRECORD::staple, 2},
        {"STAPLE", "TOP2", &QDRVLOGRECORD::staple, 2},
        {"STAPLE", "RIGHTTOPSLANT", &QDRVLOGRECORD::staple, 1},
        {"STAPLE", "OFF", &QDRVLOGRECORD::staple, 0},
        {"TRAY", "TRAY7", &QDRVLOGRECORD::tray, 7},
        {"TRAY", "TRAY8", &QDRVLOGRECORD::tray, 0},
        {"TRAY", "MULTI", &QDRVLOGRECORD::tray, 255},
        {"TRAY", "MANUAL", &QDRVLOGRECORD::tray, 254},
        {"TRAY", "LCT2", &QDRVLOGRECORD::tray, 100},
        {"TRAY", "ROLL3", &QDRVLOGRECORD::tray, 33},
        {"TRAY", "CUTTRAY2", &QDRVLOGRECORD::tray, 22},
        {"TRAY", "CUTTRAY3", &QDRVLOGRECORD::tray, 0},
        {"MEDIATYPE", "PLAINORRECYCLED", &QDRVLOGRECORD::media1, 0x1},
        {"MEDIATYPE", "YELLOW", &QDRVLOGRECORD::media1, 0x1200000},
        {"MEDIATYPE", "THICKDUPLEXBACKSIDE2", &QDRVLOGRECORD::media1, 0x2000100},
        {"MEDIATYPE", "COATED", &QDRVLOGRECORD::media1, 0},
        {"MEDIATYPE", "COATED", &QDRVLOGRECORD::media2, 0x4},
        {"MEDIATYPE", "THICKDUPLEXBACKSIDE4", &QDRVLOGRECORD::media2, 0x100100},
        {"MEDIATYPE", "WATERPROOF", &QDRVLOGRECORD::media2, 0x200000},
        {"RINGBINDMODE", "PUNCH", &QDRVLOGRECORD::ringBind, 1},
        {"RINGBINDMODE", "RING", &QDRVLOGRECORD::ringBind, 2},
        {"ECONOMODE", "ON", &QDRVLOGRECORD::economy, 1},
        {"ECONOMODE", "LEVELCOLOR", &QDRVLOGRECORD::economy, 2},
        {"NUP", "DOUBLE", &QDRVLOGRECORD::nupKind, 1},
        {"NUP", "4IN1P1", &QDRVLOGRECORD::nupKind, 0},
    };
    for (const Case& c : cases) {
        const std::string v = c.variable;
        const BYTE value = code(c.variable, c.keyword);
        // Both structures are copied and put back after the case, so one keyword cannot influence
        // the next.
        QIJLDATA saved = first_;
        GLOBALQIJL savedGlobal = bare_.global;
        // STAPLE and RINGBINDMODE are set in the global data, the others in the job's own
        // settings. A new variable in the table needs a branch here, or its case would test only
        // the defaults.
        if (v == "STAPLE")
            bare_.global.STAPLE = value;
        else if (v == "RINGBINDMODE")
            bare_.global.RINGBINDMODE = value;
        else if (v == "TRAY")
            first_.TRAY = value;
        else if (v == "MEDIATYPE")
            first_.MEDIATYPE = value;
        else if (v == "ECONOMODE")
            first_.ECONOMODE = value;
        else if (v == "NUP")
            first_.NUPPARAM.NUP = value;
        EXPECT_EQ(fill().*c.field, c.expected) << c.variable << " " << c.keyword;
        first_ = saved;
        bare_.global = savedGlobal;
    }
}

// The slip-sheet field says whether slip sheets print: any mode of the list but OFF.
TEST_F(PrintLogFields, TheSlipSheetFieldSaysWhetherSlipSheetsPrint) {
    const struct {
        const char* keyword;
        DWORD expected;
    } cases[] = {{"OFF", 0}, {"BLANK", 1}, {"COPY", 1}, {"OUTERCOPY", 1}};
    for (const auto& c : cases) {
        bare_.global.SLIPSHEETPRINT = code("SLIPSHEETPRINT", c.keyword);
        EXPECT_EQ(fill().slipSheet, c.expected) << c.keyword;
    }
    // A value of 0, which stands for no setting, must count like OFF and not as one of the
    // printing modes.
    bare_.global.SLIPSHEETPRINT = 0;
    EXPECT_EQ(fill().slipSheet, 0u) << "no value";
    // fill() frees only the record before it, so the last one is released by hand.
    FreeRLOG(&bare_.em, &log_.record);
}

TEST_F(PrintLogFields, JobKindBookletPosterAndSwitches) {
    GLOBALQIJL& g = bare_.global;
    g.SAVEMODE = QIJL_ON;
    EXPECT_EQ(fill().jobKind, 8u);
    // SAVEMODE is still on, so the 6 shows that PAUSEDJOB outranks it.
    g.PAUSEDJOB = QIJL_ON;
    EXPECT_EQ(fill().jobKind, 6u);
    g.SECUREPRINT = QIJL_ON;
    g.PAUSEDJOB = g.SAVEMODE = QIJL_OFF;
    EXPECT_EQ(fill().jobKind, 3u);
    // Switches stay on from here to show rank: FORMJOB wins over SECUREPRINT with 7, then
    // REUSABLESTOREDJOB wins over both with 9.
    g.FORMJOB = QIJL_ON;
    EXPECT_EQ(fill().jobKind, 7u);
    g.REUSABLESTOREDJOB = QIJL_ON;
    EXPECT_EQ(fill().jobKind, 9u);

    g.BINDING = code("BINDING", "RIGHT");
    g.BOOKLET = code("BOOKLET", "BOOKLETC");
    // DUPLEX stays on through the booklet steps, so the duplex field is 0 only because of the
    // booklet and becomes 1 once BOOKLET is OFF.
    first_.DUPLEX = QIJL_ON;
    EXPECT_EQ(fill().booklet, 3u);
    EXPECT_EQ(fill().duplex, 0u);  // a booklet is not counted as duplex
    g.BOOKLET = code("BOOKLET", "BOOKLETF");
    g.BINDING = code("BINDING", "LEFT");
    EXPECT_EQ(fill().booklet, 2u);
    g.BOOKLET = code("BOOKLET", "OFF");
    EXPECT_EQ(fill().duplex, 1u);

    for (LONG poster : {0, 2, 4, 9, 16}) {
        first_.POSTERPRNTPARAM.POSTERPRINT = poster;
        // Posters of 2, 4 and 9 are recorded as they are, while 0 and 16 both become 1.
        EXPECT_EQ(fill().poster, poster == 16 || poster == 0 ? 1u : static_cast<DWORD>(poster));
    }
    for (LONG perSheet : {1, 2, 4, 9, 16}) {
        bare_.em.pagesPerSheet = perSheet;
        // Indexed by pages per sheet: 2, 4, 9 and 16 are recorded as 1, 2, 3 and 4, and a single
        // page as 0.
        const DWORD expected[] = {0, 0, 1, 0, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 4};
        EXPECT_EQ(fill().nup, expected[perSheet]) << perSheet;
    }

    // A user of "?" is recorded as no user at all, with a null pointer.
    std::strcpy(g.USERID, "?");
    // The control characters at both ends are dropped, but the tab inside the name is kept.
    std::strcpy(g.JOBNAME, "\x01tab\there\x1b");
    g.REMOTEPRINT = QIJL_ON;
    std::strcpy(g.TELNO, "0123");
    const QDRVLOGRECORD& r = fill();
    EXPECT_EQ(r.userId, nullptr);
    EXPECT_EQ(r.userCode, nullptr);
    EXPECT_STREQ(r.jobName, "tab\there");
    EXPECT_STREQ(r.telNo, "0123");
    EXPECT_EQ(r.remote, 3u);
    EXPECT_STREQ(r.aplName, "");
    g.JOBNAME[0] = '\0';
    // An empty job name becomes a single blank, unlike the empty application name, which stays
    // empty.
    EXPECT_STREQ(fill().jobName, " ");
    // A language the printer data do not name is recorded as none.
    bare_.options.pdlKind = EDT_PDL_ZUPL;
    EXPECT_EQ(fill().language, 6u);
    bare_.options.pdlKind = EDT_PDL_NONE;
    EXPECT_EQ(fill().language, 0u);
    FreeRLOG(&bare_.em, &log_.record);
}

TEST_F(PrintLogFields, DateAndTimeWithMissingParts) {
    struct Case {
        const char* date;
        const char* time;
        // The third member of SYSTEMTIME is the day of the week, which stays 0. So "2026/7" gives
        // month 7 and day 0, and a time of "8" gives hour 8 with the rest 0.
        SYSTEMTIME expected;
    } cases[] = {{"2026/12/31", "23:59:58", {2026, 12, 0, 31, 23, 59, 58, 0}},
                 {"2026/7", "8", {2026, 7, 0, 0, 8, 0, 0, 0}},
                 {"", "", {0, 0, 0, 0, 0, 0, 0, 0}}};
    for (const Case& c : cases) {
        std::strcpy(bare_.global.DATE, c.date);
        std::strcpy(bare_.global.TIME, c.time);
        const SYSTEMTIME& t = fill().jobTime;
        // Comparing the raw bytes works because SYSTEMTIME is eight WORDs without padding.
        EXPECT_EQ(std::memcmp(&t, &c.expected, sizeof t), 0) << c.date << " " << c.time;
    }
    FreeRLOG(&bare_.em, &log_.record);
}

// Sheet counting on papers of one page each, and the totals at the log end.
class PrintLogSheets : public PrintLogFields {
  protected:
    void SetUp() override {
        PrintLogFields::SetUp();
        // fillLog2 is given only the module, so it has to reach the record through this pointer.
        bare_.em.printLog = &log_;
        log_.record.copies = 1;
    }
    // log_ is destroyed before bare_, so the module must not keep pointing at it.
    void TearDown() override { bare_.em.printLog = nullptr; }
    // Prints one side holding a page of the paper size.
    void side(const char* paper) {
        // Pages and settings are allocated one by one because raw pointers link them; growing the
        // vectors must not move them.
        pageSettings_.emplace_back(new PAGEQIJL{});
        pageSettings_.back()->outputPaperSize = code("PAPER", paper);
        pages_.emplace_back(new EDTPAGE{});
        EDTPAGE* page = pages_.back().get();
        page->settings = pageSettings_.back().get();
        // The link to the page before matters in duplex, where a back side is compared in size
        // with its neighbour.
        if (pages_.size() > 1) {
            page->prev = pages_[pages_.size() - 2].get();
            page->prev->next = page;
        }
        paper_ = EDTPAPER{};
        paper_.pageCount = 1;
        paper_.pages[0] = page;
        bare_.em.currPaper = &paper_;
        bare_.em.firstPage = pages_.front().get();
        // The count runs on through the whole test, even when a test clears pages_ between its
        // cases.
        ++bare_.em.pageCount;
        ASSERT_TRUE(fillLog2(&bare_.em));
    }
    std::vector<std::unique_ptr<PAGEQIJL>> pageSettings_;
    std::vector<std::unique_ptr<EDTPAGE>> pages_;
    EDTPAPER paper_{};
};

TEST_F(PrintLogSheets, FiveSimplexA4SidesAreFiveSheets) {
    // Nothing is duplex here and copies is 1, so each side adds one sheet and all the totals are
    // 5.
    for (int i = 0; i < 5; ++i)
        side("A4");
    ASSERT_TRUE(fillLog3(&bare_.em, &log_));
    EXPECT_EQ(log_.record.sheets1[4], 5u);
    EXPECT_EQ(log_.record.totalSheets, 5u);
    EXPECT_EQ(log_.record.pages, 5u);
    EXPECT_STREQ(log_.record.paperName, "[A4]");
    FreeRLOG(&bare_.em, &log_.record);
}

TEST_F(PrintLogSheets, PaperSizesFindTheirSlots) {
    struct Case {
        const char* paper;
        const DWORD* table;
        // These point into log_.record itself, so they follow the counters as side() and fillLog3
        // change them.
        int slot;
        const char* name;
    } cases[] = {{"LEDGER", log_.record.sheets1, 14, "[11x17inch]"},
                 {"C6", log_.record.sheets2, 0, "[C6]"},
                 {"INCH34x44", log_.record.sheets2, 8, "[34x44inch]"},
                 {"INCH13x19", log_.record.sheets1, 24, "[13x19inch]"},
                 {"MM310x432", log_.record.sheets2, 29, "[310x432mm]"},
                 {"CUSTOM", log_.record.sheets1, 22, "[Unknown]"},
                 {"JISENVSQUARE2", log_.record.sheets1, 22, "[Unknown]"}};
    for (const Case& c : cases) {
        // The change is compared, not the value: CUSTOM and JISENVSQUARE2 share slot 22 for
        // unknown sizes, which already holds 1 when the second arrives.
        const DWORD before = c.table[c.slot];
        // With the old pages gone, the new page becomes firstPage and has no neighbour.
        pages_.clear();
        pageSettings_.clear();
        side(c.paper);
        EXPECT_EQ(c.table[c.slot], before + 1) << c.paper;
        // The paper name of the previous round is released before fillLog3 stores a new one.
        FreeRLOG(&bare_.em, &log_.record);
        ASSERT_TRUE(fillLog3(&bare_.em, &log_));
        EXPECT_STREQ(log_.record.paperName, c.name);
        log_.record.copies = 1;  // fillLog3 multiplied in place; keep counting by ones
    }
    FreeRLOG(&bare_.em, &log_.record);
}

TEST_F(PrintLogSheets, DuplexCountsTheFrontUnlessTheBackChangesSize) {
    first_.DUPLEX = QIJL_ON;
    for (const char* paper : {"A4", "A4", "A4", "A4", "A4"})
        side(paper);
    // Sides 1, 3 and 5 are fronts and count; sides 2 and 4 are backs of the same size and do not.
    EXPECT_EQ(log_.record.sheets1[4], 3u);
    side("A3");  // a back side of another size than its neighbour counts
    EXPECT_EQ(log_.record.sheets1[3], 1u);
    side("A3");  // the front of the next sheet
    EXPECT_EQ(log_.record.sheets1[3], 2u);
}

TEST_F(PrintLogSheets, TotalsByCopiesPostersAndBooklet) {
    struct Case {
        const char* booklet;
        LONG poster;
        DWORD copies;
        int sides;
        DWORD expected;
    } cases[] = {{"OFF", 0, 3, 2, 6},
                 {"OFF", 4, 2, 1, 8},
                 {"BOOKLETC", 0, 1, 5, 3},
                 {"BOOKLETF", 0, 2, 4, 4},
                 {"BOOKLETC", 2, 1, 1, 2}};
    for (const Case& c : cases) {
        // Zeroing the record also zeroes copies, so copies has to be set again after it and before
        // fillLog3 multiplies.
        log_.record = QDRVLOGRECORD{};
        log_.record.copies = c.copies;
        bare_.global.BOOKLET = code("BOOKLET", c.booklet);
        first_.POSTERPRNTPARAM.POSTERPRINT = c.poster;
        for (int i = 0; i < c.sides; ++i)
            side("LETTER");
        ASSERT_TRUE(fillLog3(&bare_.em, &log_));
        EXPECT_EQ(log_.record.sheets1[15], c.expected) << c.booklet << " " << c.poster;
        EXPECT_EQ(log_.record.totalSheets, c.expected);
        FreeRLOG(&bare_.em, &log_.record);
    }
    bare_.global.REMOTEPRINT = QIJL_ON;
    log_.record = QDRVLOGRECORD{};
    side("LETTER");
    ASSERT_TRUE(fillLog3(&bare_.em, &log_));
    EXPECT_EQ(log_.record.totalSheets, 0u);
    FreeRLOG(&bare_.em, &log_.record);
}

TEST_F(PrintLogSheets, ColourBitsOfEachSide) {
    struct Case {
        const char* select;
        BYTE twin;
        const char* cmm;
        BYTE twinMode;
        bool planesKM;
        // The bits combine: 0x5 is 0x1 with 0x4 and 0x9 is 0x1 with 0x8. Black with magenta gives
        // 0x5 both through the colour matching setting and through the selected K and M planes.
        DWORD expected;
    } cases[] = {{"MONO", 0, "OFF", QIJL_OFF, false, 0x1},
                 {"MONO", 0, "OFF", QIJL_ON, false, 0x101},
                 {"COLOR", 1, "BLACKANDRED", QIJL_OFF, false, 0x101},
                 {"COLOR", 1, "BLACKANDMAGENTA", QIJL_OFF, false, 0x5},
                 {"COLOR", 1, "BLACKANDYELLOW", QIJL_OFF, false, 0x9},
                 {"COLOR", 2, "OFF", QIJL_OFF, true, 0x5}};
    for (const Case& c : cases) {
        // The bits are cleared so that each case shows only those of its own side.
        log_.record.colorBits = 0;
        first_.COLORSELECT = code("COLORSELECT", c.select);
        first_.COLORSELECTTWIN = c.twin;
        first_.ICMPARAM.objects[kQijlImage].CMMOBJ = code("IMAGECMMOBJ", c.cmm);
        first_.TWINCOLORMODE = c.twinMode;
        first_.COLORMODE.PLANESELECTK = first_.COLORMODE.PLANESELECTM =
            c.planesKM ? QIJL_ON : QIJL_OFF;
        side("A4");
        EXPECT_EQ(log_.record.colorBits, c.expected) << c.select << " " << c.cmm;
    }
}

}  // namespace
