// The print-log stand-in answers its scenario's versions, reports the size it needs, appends
// each record to the log file and refuses undocumented arguments.
#include <gtest/gtest.h>

#include <PrintLogLibrary.h>

#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/ProcCast.h"
#include "platform/testing/Machine.h"
#include "platform/testing/MakerLibraries.h"
#include "platform/testing/TempRoot.h"

namespace {

// The fixture loads the library by path and reaches it through three resolved exports, so each
// test calls it across the DLL boundary. The tests share one zeroed record, which a test fills
// only as far as it needs. Library behaviour is steered through the platform::testing setters and
// checked through return codes, the formatted text, the written file and the list of logged calls.
// SetUp installs the library before loading it, and the function pointers are valid only until
// TearDown frees the module.
class PrintLogLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::testing::installPrintLogLibrary(L"C:\\Drivers\\");
        module = LoadLibraryW(L"C:\\Drivers\\qdrvlg64.dll");
        ASSERT_NE(module, nullptr);
        init = procCast<QDrvLogInitializeInfoProc>(GetProcAddress(module, "QDrvLogInitializeInfo"));
        format = procCast<QDrvLogFormatRecordProc>(GetProcAddress(module, "QDrvLogFormatRecord"));
        write = procCast<QDrvLogWriteRecordProc>(GetProcAddress(module, "QDrvLogWriteRecord"));
        ASSERT_TRUE(init && format && write);
    }
    void TearDown() override { FreeLibrary(module); }

    // Formats in two calls: a null buffer of size 0 asks for the size, then a buffer of that size
    // receives the text. If the size call fails, its code stays in result and no second call is
    // made. The bytes are read as a C string, so the reported size has to include the terminating
    // zero.
    std::string formatted(DWORD recordVersion, DWORD infoVersion, LONG* result) {
        DWORD size = 0;
        *result = format(recordVersion, infoVersion, &record, nullptr, 0, &size);
        if (*result != 0)
            return "";
        std::vector<BYTE> buffer(size);
        *result = format(recordVersion, infoVersion, &record, buffer.data(), size, &size);
        return std::string(reinterpret_cast<const char*>(buffer.data()));
    }

    HMODULE module = nullptr;
    QDrvLogInitializeInfoProc init = nullptr;
    QDrvLogFormatRecordProc format = nullptr;
    QDrvLogWriteRecordProc write = nullptr;
    QDRVLOGRECORD record{};
};

TEST_F(PrintLogLibraryTest, InformationAndRecordVersionsOfTheScenario) {
    EXPECT_EQ(init(3, &record, 4), 0);
    EXPECT_EQ(init(2, &record, 4), 0);
    EXPECT_EQ(init(4, &record, 4), 1);
    // A zero last argument is refused with 87 (ERROR_INVALID_PARAMETER), although version 3 itself
    // was accepted above.
    EXPECT_EQ(init(3, &record, 0), 87);
    platform::testing::setPrintLogInfoVersions(L"2");
    // The setting narrows QDrvLogInitializeInfo alone: information version 3 is refused here, yet
    // formatting with it still succeeds below.
    EXPECT_EQ(init(3, &record, 4), 1);
    LONG result = 0;
    formatted(9, 3, &result);
    EXPECT_EQ(result, 0);
    formatted(2, 3, &result);
    EXPECT_EQ(result, 1);  // record version 2 goes with information version 2
    platform::testing::setPrintLogRecordVersions(L"4");
    formatted(9, 3, &result);
    EXPECT_EQ(result, 1);
    // The call refused for its argument is logged with "!" and no version. A successful format
    // leaves a "size" and a "buffer" entry, a refused one just "size".
    EXPECT_EQ(platform::testing::printLogCalls(),
              (std::vector<std::wstring>{
                  L"QDrvLogInitializeInfo 3", L"QDrvLogInitializeInfo 2",
                  L"QDrvLogInitializeInfo 4", L"QDrvLogInitializeInfo!", L"QDrvLogInitializeInfo 3",
                  L"QDrvLogFormatRecord 9 3 size", L"QDrvLogFormatRecord 9 3 buffer",
                  L"QDrvLogFormatRecord 2 3 size", L"QDrvLogFormatRecord 9 3 size"}));
}

TEST_F(PrintLogLibraryTest, FormatsTheRecordIntoTheSizeItReports) {
    char job[] = "report";
    record.jobName = job;
    record.sheets1[4] = 5;
    record.totalSheets = 5;
    DWORD size = 0;
    ASSERT_EQ(format(9, 3, &record, nullptr, 0, &size), 0);
    // One byte less than reported must give 122 (ERROR_INSUFFICIENT_BUFFER), which proves that the
    // size is exact and not merely large enough.
    std::vector<BYTE> small(size - 1);
    EXPECT_EQ(format(9, 3, &record, small.data(), size - 1, &size), 122);
    LONG result = 0;
    const std::string text = formatted(9, 3, &result);
    ASSERT_EQ(result, 0);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(text.rfind("[record 9]\r\n", 0), 0u);
    EXPECT_NE(text.find("\r\njob=report\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nsheets=5\r\n"), std::string::npos);
    // Index 4 of sheets1 appears as the fifth number of the table1 line.
    EXPECT_NE(text.find("\r\ntable1=0,0,0,0,5,0,"), std::string::npos);
    EXPECT_EQ(text.find("userid="), std::string::npos);  // an absent text has no line
}

TEST_F(PrintLogLibraryTest, WritesAppendToTheLogFileInItsFolder) {
    const BYTE first[] = "[record 9]\r\njob=a\r\n\r\n";
    const BYTE second[] = "[record 9]\r\njob=b\r\n\r\n";
    ASSERT_EQ(write("C:\\Logs\\Print", "jobs.log", 64, 9, first, 0), 0);
    ASSERT_EQ(write("C:\\Logs\\Print", "jobs.log", 64, 9, second, 0), 0);
    // Building strings from the arrays drops their terminating zeros, so the file must hold both
    // records back to back with no zero byte between them.
    EXPECT_EQ(
        platform::testing::readFile(platform::hostPath(L"C:\\Logs\\Print\\jobs.log")),
        std::string(reinterpret_cast<const char*>(first)) + reinterpret_cast<const char*>(second));
    // A file name that climbs out of the folder is refused, and so is a nonzero last argument.
    EXPECT_EQ(write("C:\\Logs", "..\\jobs.log", 64, 9, first, 0), 87);
    EXPECT_EQ(write("C:\\Logs", "jobs.log", 64, 9, first, 1), 87);
    platform::testing::setPrintLogResult(L"QDrvLogWriteRecord", 31);
    // The preset code 31 comes back to the caller, and the call is still logged with its record
    // version and third argument.
    EXPECT_EQ(write("C:\\Logs\\Print", "jobs.log", 64, 9, first, 0), 31);
    EXPECT_EQ(platform::testing::printLogCalls().back(), L"QDrvLogWriteRecord 9 64");
}

}  // namespace
