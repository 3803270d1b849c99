// Print jobs that carry data to a port naming a file, the ANSI printer information and printer
// data, and the by-name exports of spoolss.dll.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/testing/Faults.h"
#include "platform/testing/PrinterSetup.h"

namespace {

// Serves both as the default port name of the printers and, through hostPath, as the file that
// portBytes reads. A test that gives addFilePrinter another port can't check its output with
// portBytes.
const wchar_t kPort[] = L"C:\\out\\job.prn";

// Opens with full access because some tests also set printer data through this handle. The checks
// are EXPECT, since a gtest ASSERT can't be used in a function that returns a value, so a failed
// open shows up as a null handle. The caller closes the handle.
HANDLE addFilePrinter(const std::wstring& name, const std::wstring& port = kPort) {
    platform::PrinterSetup s;
    s.printerName = name;
    s.driverName = L"QIVS Universal";
    s.portName = port;
    EXPECT_TRUE(platform::addPrinter(s));
    // The result is ignored on purpose: a folder left by an earlier call is as good as a new one.
    CreateDirectoryW(L"C:\\out", nullptr);
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, &d));
    return h;
}

// Gives the job id, or 0 when no job could be started. The output file stays null, so the
// printer's port decides where the bytes go.
DWORD startJob(HANDLE printer) {
    DOC_INFO_1W doc{const_cast<LPWSTR>(L"report"), nullptr, const_cast<LPWSTR>(L"RAW")};
    return StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
}

// Binary mode keeps the bytes as they were written, line ends included. A file that can't be
// opened reads as an empty string, so it fails the comparison instead of stopping the test.
std::string portBytes() {
    std::ifstream in(platform::hostPath(kPort), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

BOOL write(HANDLE printer, const std::string& bytes, DWORD& written) {
    return WritePrinter(printer, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()),
                        &written);
}

}  // namespace

TEST(PrintJobData, WritesReachThePortFileOfTheOpenJob) {
    HANDLE h = addFilePrinter(L"File Printer");
    // Starts at 7 so that the check for 0 below proves the refused write sets the count.
    DWORD written = 7;
    EXPECT_FALSE(write(h, "early", written));
    EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
    EXPECT_EQ(written, 0u);

    const DWORD id = startJob(h);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(write(h, "\x1b%-12345X", written));
    // ESC, the percent sign, the minus, the five digits and the X make 9 bytes.
    EXPECT_EQ(written, 9u);
    EXPECT_TRUE(write(h, "@PJL\n", written));
    EXPECT_TRUE(EndDocPrinter(h));
    EXPECT_EQ(portBytes(), "\x1b%-12345X@PJL\n");

    DWORD needed = 0;
    // Only asks for the size, so its result is not checked. The job can still be read by its id
    // after EndDocPrinter.
    GetJobW(h, id, 2, nullptr, 0, &needed);
    std::vector<BYTE> job(needed);
    ASSERT_TRUE(GetJobW(h, id, 2, job.data(), needed, &needed));
    // The size adds up both writes: 9 bytes of escape sequence and 5 of "@PJL\n".
    EXPECT_EQ(reinterpret_cast<JOB_INFO_2W*>(job.data())->Size, 14u);

    // The next job starts the file afresh.
    ASSERT_NE(startJob(h), 0u);
    EXPECT_TRUE(write(h, "two", written));
    // Aborting keeps what has already reached the port: the file holds "two", with nothing left of
    // the first job.
    EXPECT_TRUE(AbortPrinter(h));
    EXPECT_EQ(portBytes(), "two");
    ClosePrinter(h);
}

TEST(PrintJobData, FaultsFailAWriteOrCutItShort) {
    HANDLE h = addFilePrinter(L"File Printer");
    ASSERT_NE(startJob(h), 0u);
    DWORD written = 0;
    platform::faults::Fault cut;
    // A partial fault lets the call succeed but take only 2 of the 6 bytes, which is why callers
    // must look at the count and not just at the result.
    cut.partialBytes = 2;
    platform::faults::arm("WritePrinter", cut);
    EXPECT_TRUE(write(h, "abcdef", written));
    EXPECT_EQ(written, 2u);
    // Armed without details, the fault makes the next write fail outright. It is used up by that
    // one call, so "jk" goes through.
    platform::faults::arm("WritePrinter");
    EXPECT_FALSE(write(h, "ghi", written));
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(write(h, "jk", written));
    EXPECT_TRUE(EndDocPrinter(h));
    // "ab" comes from the cut write and "jk" from the last one. The failed "ghi" leaves nothing
    // behind.
    EXPECT_EQ(portBytes(), "abjk");
    ClosePrinter(h);
}

TEST(PrintJobData, AnsiLevelTwoFollowsTheTwoCallSizeProtocol) {
    HANDLE h = addFilePrinter(L"File Printer");
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterA(h, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Each sizeof of a literal counts its NUL, so the strings add 13 + 15 + 15 + 9 + 4 = 56 bytes
    // to the structure. Strings that come back null, such as the share name, take no room. A
    // change to the setup's defaults changes this sum.
    const DWORD expected = sizeof(PRINTER_INFO_2A) + sizeof("File Printer") +
                           sizeof("C:\\out\\job.prn") + sizeof("QIVS Universal") +
                           sizeof("winprint") + sizeof("RAW");
    EXPECT_EQ(needed, expected);
    std::vector<BYTE> buf(needed);
    // One byte too few must fail like no buffer at all and still report the full size, because the
    // next call uses needed again.
    EXPECT_FALSE(GetPrinterA(h, 2, buf.data(), needed - 1, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(GetPrinterA(h, 2, buf.data(), needed, &needed));
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buf.data());
    EXPECT_STREQ(info->pPrinterName, "File Printer");
    EXPECT_STREQ(info->pPortName, "C:\\out\\job.prn");
    EXPECT_EQ(info->pShareName, nullptr);
    EXPECT_FALSE(GetPrinterA(h, 1, buf.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
    ClosePrinter(h);
}

TEST(PrintJobData, AnsiPrinterDataGivesStringsInTheAnsiCodePage) {
    HANDLE h = addFilePrinter(L"File Printer");
    // Stored as 16-bit units: 8 characters and the NUL make 18 bytes. The ANSI read below must
    // report 9, the size after conversion and not the stored size.
    const char16_t folder[] = u"C:\\spool";
    ASSERT_EQ(
        SetPrinterDataW(h, const_cast<LPWSTR>(L"SpoolDirectory"), REG_SZ,
                        reinterpret_cast<LPBYTE>(const_cast<char16_t*>(folder)), sizeof(folder)),
        ERROR_SUCCESS);
    DWORD limit = 500;
    ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(L"DiskLimit"), REG_DWORD,
                              reinterpret_cast<LPBYTE>(&limit), 4),
              ERROR_SUCCESS);
    char text[32] = {};
    DWORD type = 0, needed = 0;
    EXPECT_EQ(GetPrinterDataA(h, const_cast<LPSTR>("SpoolDirectory"), &type,
                              reinterpret_cast<LPBYTE>(text), 4, &needed),
              ERROR_MORE_DATA);
    EXPECT_EQ(needed, 9u);
    EXPECT_EQ(GetPrinterDataA(h, const_cast<LPSTR>("SpoolDirectory"), &type,
                              reinterpret_cast<LPBYTE>(text), sizeof(text), &needed),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(text, "C:\\spool");
    DWORD value = 0;
    // Only strings are converted. A REG_DWORD comes back through the ANSI call with its four bytes
    // unchanged.
    EXPECT_EQ(GetPrinterDataA(h, const_cast<LPSTR>("DiskLimit"), &type,
                              reinterpret_cast<LPBYTE>(&value), 4, &needed),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 500u);
    EXPECT_EQ(GetPrinterDataA(h, const_cast<LPSTR>("QMFSave"), &type,
                              reinterpret_cast<LPBYTE>(&value), 4, &needed),
              ERROR_FILE_NOT_FOUND);
    ClosePrinter(h);
}

TEST(PrintJobData, SpoolssExportsWritePrinterAndGetPrinterWByName) {
    HMODULE spoolss = LoadLibraryA("spoolss.dll");
    ASSERT_NE(spoolss, nullptr);
    // The addresses must be equal, so code that looks the function up at run time reaches the same
    // one as code that calls it directly.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(spoolss, "WritePrinter")),
              reinterpret_cast<void*>(&WritePrinter));
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(spoolss, "GetPrinterW")),
              reinterpret_cast<void*>(&GetPrinterW));
    FreeLibrary(spoolss);
}
