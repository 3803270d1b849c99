/*
 * Drives the spooler calls against printers that each test adds for itself, from opening and
 * reading to deleting. Nearly all tests start by adding the printer that sample() describes, then
 * open it by name with just the access the case needs. Two styles of failure are checked side by
 * side: the printer calls return FALSE and set the last error, while the printer data calls return
 * the error code itself. Two tests fork, to show that printers and their data live outside the
 * memory of one process.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/core/handle.h"
#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/testing/PrinterSetup.h"
#include "platform/testing/TempRoot.h"
#include "platform/testing/Utf16Bytes.h"

namespace {

using platform::testing::utf16z;

// Where a driver's files are expected once a printer is added. Tests put file names after it, so
// the closing backslash is needed.
const wchar_t kDriverDir[] = L"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

// The dependent files are bare names here and come back from the spooler with the driver folder in
// front. Tests change single fields of the copy before adding it.
platform::PrinterSetup sample(const std::wstring& name = L"QIVS Office") {
    platform::PrinterSetup s;
    s.printerName = name;
    s.driverName = L"QIVS Universal";
    s.portName = L"IP_10.0.0.5";
    s.comment = L"second floor";
    s.dependentFiles = {L"tonvexcd.dll", L"tonvexcl.ini"};
    return s;
}

// Access 0 stands for opening without any PRINTER_DEFAULTS, which is enough to read but not to
// write. A failed open is recorded and gives null, and the test goes on.
HANDLE open(const wchar_t* name, DWORD access) {
    PRINTER_DEFAULTSW d{nullptr, nullptr, access};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &h, access ? &d : nullptr));
    return h;
}

// Takes the value by copy so that it has an address to pass on. The result is an error code, with
// ERROR_SUCCESS for success, and not a BOOL.
DWORD setDword(HANDLE h, const wchar_t* key, const wchar_t* name, DWORD v) {
    return SetPrinterDataExW(h, key, name, REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4);
}

}  // namespace

TEST(Spooler, PrintersOpenByNameWithoutCase) {
    // Counted before the printer is added, so the later comparisons also catch a handle that
    // addPrinter or a failed open would leave behind.
    size_t handles = platform::openHandleCount();
    ASSERT_TRUE(platform::addPrinter(sample()));
    EXPECT_EQ(platform::openHandleCount(), handles);

    HANDLE h = open(L"qivs office", 0);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(ClosePrinter(h));
    // The first close ended the handle, so a second one is refused as invalid.
    EXPECT_FALSE(ClosePrinter(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // Starts as a value that isn't null, to prove that a failed open clears the caller's handle.
    HANDLE none = reinterpret_cast<HANDLE>(1);
    EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(L"No Such Printer"), &none, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(platform::openHandleCount(), handles);

    // A suffix after a comma does not change the printer that opens.
    h = open(L"QIVS Office,LocalOnly", 0);
    ASSERT_NE(h, nullptr);
    ClosePrinter(h);
}

TEST(Spooler, AddingRefusesUnknownDriversDuplicatesAndMissingFiles) {
    ASSERT_TRUE(platform::addPrinter(sample()));
    // Names are compared without case, so this one counts as a duplicate of "QIVS Office".
    EXPECT_FALSE(platform::addPrinter(sample(L"QIVS OFFICE")));
    EXPECT_EQ(GetLastError(), ERROR_PRINTER_ALREADY_EXISTS);

    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(L"Other");
    info.pPortName = const_cast<LPWSTR>(L"LPT1:");
    // Nothing in this test has installed this driver, so the direct AddPrinterW call must refuse
    // it.
    info.pDriverName = const_cast<LPWSTR>(L"Unknown Driver");
    EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINTER_DRIVER);
    // The same structure still names the unknown driver, yet the error is about the level: the
    // level is judged before the contents are read.
    EXPECT_EQ(AddPrinterW(nullptr, 1, reinterpret_cast<LPBYTE>(&info)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);

    auto s = sample(L"Broken");
    s.driverName = L"Broken Driver";
    // A driver file that can't be found makes the whole call fail, with the file's error passed
    // on.
    s.configFile = L"Z:\\no\\such\\folder\\ui.dll";
    EXPECT_FALSE(platform::addPrinter(s));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Spooler, PrinterInformationUsesTheTwoCallProtocol) {
    DEVMODEW dm{};
    platform::copyToUtf16(dm.dmDeviceName, CCHDEVICENAME, L"QIVS Office");
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
    // Must match the 8 bytes added behind the structure below. They hold 0x5A, and the memcmp
    // further down shows that this private part travels with the public one.
    dm.dmDriverExtra = 8;
    dm.dmFields = DM_ORIENTATION;
    dm.dmOrientation = 2;
    std::vector<BYTE> devMode(sizeof dm + 8, 0x5A);
    std::memcpy(devMode.data(), &dm, sizeof dm);
    auto s = sample();
    s.devMode = devMode;
    ASSERT_TRUE(platform::addPrinter(s));
    HANDLE h = open(L"QIVS Office", 0);

    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Strictly greater, because the strings need room besides the structure and the DEVMODE.
    ASSERT_GT(needed, sizeof(PRINTER_INFO_2W) + devMode.size());
    std::vector<BYTE> buf(needed);
    DWORD again = 0;
    EXPECT_FALSE(GetPrinterW(h, 2, buf.data(), needed - 1, &again));
    // Even one byte too few reports the full size again, so a caller can grow its buffer and
    // repeat the call.
    EXPECT_EQ(again, needed);
    ASSERT_TRUE(GetPrinterW(h, 2, buf.data(), needed, &again));
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
    EXPECT_EQ(info->pServerName, nullptr);
    EXPECT_STREQ(info->pPrinterName, L"QIVS Office");
    EXPECT_STREQ(info->pDriverName, L"QIVS Universal");
    EXPECT_STREQ(info->pPortName, L"IP_10.0.0.5");
    EXPECT_STREQ(info->pComment, L"second floor");
    EXPECT_EQ(info->Attributes, PRINTER_ATTRIBUTE_LOCAL);
    // Strings and DEVMODE lie inside the caller's buffer.
    for (const void* p :
         {static_cast<const void*>(info->pPrinterName), static_cast<const void*>(info->pDevMode)}) {
        // The pointers are good only as long as buf lives, and copying the buffer elsewhere would
        // leave them pointing into the old one.
        EXPECT_GE(static_cast<const BYTE*>(p), buf.data() + sizeof(PRINTER_INFO_2W));
        EXPECT_LT(static_cast<const BYTE*>(p), buf.data() + needed);
    }
    ASSERT_NE(info->pDevMode, nullptr);
    EXPECT_EQ(std::memcmp(info->pDevMode, devMode.data(), devMode.size()), 0);
    EXPECT_EQ(info->pDevMode->dmOrientation, 2);

    needed = 0;
    // Level 5 follows the same two calls with a much smaller record, so its size must be asked for
    // separately.
    EXPECT_FALSE(GetPrinterW(h, 5, nullptr, 0, &needed));
    std::vector<BYTE> buf5(needed);
    ASSERT_TRUE(GetPrinterW(h, 5, buf5.data(), needed, &needed));
    const auto* info5 = reinterpret_cast<const PRINTER_INFO_5W*>(buf5.data());
    EXPECT_STREQ(info5->pPrinterName, L"QIVS Office");
    EXPECT_STREQ(info5->pPortName, L"IP_10.0.0.5");

    EXPECT_FALSE(GetPrinterW(h, 9, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
    ClosePrinter(h);
}

TEST(Spooler, DriverInformationNamesTheDriverFolder) {
    std::string source = platform::rootDirectory() + "/setup/ui.dll";
    platform::testing::writeFile(source, "ui module");
    auto s = sample();
    s.configFile = L"C:\\setup\\ui.dll";
    ASSERT_TRUE(platform::addPrinter(s));
    // Adding the printer copies the file into the driver folder. The content is compared, so an
    // empty file with the right name would not pass.
    EXPECT_EQ(platform::testing::readFile(platform::hostPath(std::wstring(kDriverDir) + L"ui.dll")),
              "ui module");

    HANDLE h = open(L"QIVS Office", 0);
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 3, buf.data(), needed, &needed));
    const auto* d3 = reinterpret_cast<const DRIVER_INFO_3W*>(buf.data());
    EXPECT_EQ(d3->cVersion, 3u);
    EXPECT_STREQ(d3->pName, L"QIVS Universal");
    EXPECT_STREQ(d3->pEnvironment, L"Windows x64");
    EXPECT_EQ(std::wstring(d3->pConfigFile), std::wstring(kDriverDir) + L"ui.dll");
    // sample() sets no driver file, so this name comes from a default. It gets the driver folder
    // in front like the others.
    EXPECT_EQ(std::wstring(d3->pDriverPath), std::wstring(kDriverDir) + L"qivsgr.dll");
    // A list of strings one after the other, each with its NUL and closed by an empty string.
    // Stepping by the length plus 1 lands on the next name, and after the second name on the final
    // NUL.
    const wchar_t* dep = d3->pDependentFiles;
    EXPECT_EQ(std::wstring(dep), std::wstring(kDriverDir) + L"tonvexcd.dll");
    dep += std::wcslen(dep) + 1;
    EXPECT_EQ(std::wstring(dep), std::wstring(kDriverDir) + L"tonvexcl.ini");
    dep += std::wcslen(dep) + 1;
    EXPECT_EQ(*dep, L'\0');

    needed = 0;
    GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf2(needed);
    ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 2, buf2.data(), needed, &needed));
    EXPECT_STREQ(reinterpret_cast<const DRIVER_INFO_2W*>(buf2.data())->pName, L"QIVS Universal");
    // The buffer is known to be large enough from the call before, so only the environment can be
    // the cause of the failure.
    EXPECT_FALSE(GetPrinterDriverW(h, const_cast<LPWSTR>(L"Windows NT x86"), 2, buf2.data(), needed,
                                   &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ENVIRONMENT);
    ClosePrinter(h);
}

TEST(Spooler, PrinterDataReadsReportSizesAndCodes) {
    ASSERT_TRUE(platform::addPrinter(sample()));
    HANDLE admin = open(L"QIVS Office", PRINTER_ALL_ACCESS);
    auto text = utf16z(L"ui_scope value");
    ASSERT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(L"ui_scope::Name"), REG_SZ, text.data(),
                              static_cast<DWORD>(text.size())),
              ERROR_SUCCESS);

    // A second handle without write access reads what the first one stored. The value name is
    // found whatever its case.
    HANDLE user = open(L"QIVS Office", 0);
    DWORD type = 0, needed = 99;
    EXPECT_EQ(
        GetPrinterDataW(user, const_cast<LPWSTR>(L"UI_SCOPE::name"), &type, nullptr, 0, &needed),
        ERROR_MORE_DATA);
    // A null buffer is answered with ERROR_MORE_DATA, but the size and the type are already filled
    // in, so this call can serve as the first of two.
    EXPECT_EQ(needed, text.size());
    EXPECT_EQ(type, REG_SZ);
    std::vector<BYTE> buf(text.size(), 0xEE);
    EXPECT_EQ(GetPrinterDataW(user, const_cast<LPWSTR>(L"ui_scope::Name"), &type, buf.data(),
                              static_cast<DWORD>(buf.size() - 1), &needed),
              ERROR_MORE_DATA);
    EXPECT_EQ(needed, text.size());
    EXPECT_EQ(buf[0], 0xEE);  // a short buffer is left alone
    ASSERT_EQ(GetPrinterDataW(user, const_cast<LPWSTR>(L"ui_scope::Name"), &type, buf.data(),
                              static_cast<DWORD>(buf.size()), &needed),
              ERROR_SUCCESS);
    EXPECT_EQ(buf, text);

    // Set to 99 again so that the 0 below is seen to come from the call: a missing value has no
    // size.
    needed = 99;
    EXPECT_EQ(GetPrinterDataW(user, const_cast<LPWSTR>(L"missing"), &type, nullptr, 0, &needed),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(needed, 0u);

    // The plain calls work on the "PrinterDriverData" key of the Ex calls.
    DWORD v = 0;
    ASSERT_EQ(GetPrinterDataExW(user, L"PrinterDriverData", L"ui_scope::Name", &type, buf.data(),
                                static_cast<DWORD>(buf.size()), &needed),
              ERROR_SUCCESS);
    EXPECT_EQ(GetPrinterDataExW(user, L"NoSuchKey", L"x", &type, reinterpret_cast<LPBYTE>(&v), 4,
                                &needed),
              ERROR_FILE_NOT_FOUND);
    // An empty key name is a bad argument, unlike a well-formed name that isn't there, which gives
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(GetPrinterDataExW(user, L"", L"x", &type, reinterpret_cast<LPBYTE>(&v), 4, &needed),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetPrinterDataW(reinterpret_cast<HANDLE>(0x7777), const_cast<LPWSTR>(L"x"), &type,
                              nullptr, 0, &needed),
              ERROR_INVALID_HANDLE);
    ClosePrinter(user);
    ClosePrinter(admin);
}

TEST(Spooler, WritesNeedFullAccess) {
    ASSERT_TRUE(platform::addPrinter(sample()));
    HANDLE user = open(L"QIVS Office", 0);
    HANDLE used = open(L"QIVS Office", PRINTER_ACCESS_USE);
    HANDLE admin = open(L"QIVS Office", PRINTER_ALL_ACCESS);
    DWORD v = 1;
    // Opening without defaults and opening with PRINTER_ACCESS_USE must behave alike: neither may
    // change data, delete it or delete the printer.
    for (HANDLE h : {user, used}) {
        EXPECT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(L"x"), REG_DWORD,
                                  reinterpret_cast<LPBYTE>(&v), 4),
                  ERROR_ACCESS_DENIED);
        EXPECT_EQ(setDword(h, L"DsDriver", L"x", 1), ERROR_ACCESS_DENIED);
        EXPECT_EQ(DeletePrinterDataExW(h, L"PrinterDriverData", L"x"), ERROR_ACCESS_DENIED);
        // DeletePrinter reports through the last error, while the data calls above return their
        // code directly.
        EXPECT_FALSE(DeletePrinter(h));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    EXPECT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(L"x"), REG_DWORD,
                              reinterpret_cast<LPBYTE>(&v), 4),
              ERROR_SUCCESS);
    for (HANDLE h : {user, used, admin})
        ClosePrinter(h);
}

TEST(Spooler, ExKeysEnumerateAndDelete) {
    ASSERT_TRUE(platform::addPrinter(sample()));
    HANDLE h = open(L"QIVS Office", PRINTER_ALL_ACCESS);
    // The key doesn't exist yet. Writing the value creates both of its levels.
    ASSERT_EQ(setDword(h, L"DsSpooler\\Sub", L"one", 1), ERROR_SUCCESS);
    auto text = utf16z(L"abc");
    // The other spelling must reach the same key, or the count of 2 below would be 1.
    ASSERT_EQ(SetPrinterDataExW(h, L"dsspooler\\SUB", L"two", REG_SZ, text.data(),
                                static_cast<DWORD>(text.size())),
              ERROR_SUCCESS);

    // The values lie where Windows keeps them.
    HKEY k;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                            L"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\QIVS Office\\"
                            L"DsSpooler\\Sub",
                            0, KEY_READ, &k),
              ERROR_SUCCESS);
    RegCloseKey(k);

    DWORD needed = 0, count = 9;
    EXPECT_EQ(EnumPrinterDataExW(h, L"DsSpooler\\Sub", nullptr, 0, &needed, &count),
              ERROR_MORE_DATA);
    // The count starts at 9 and must become 0: while the buffer is too small no entry has been
    // delivered, and a caller must not walk any.
    EXPECT_EQ(count, 0u);
    std::vector<BYTE> buf(needed);
    ASSERT_EQ(EnumPrinterDataExW(h, L"DsSpooler\\Sub", buf.data(), needed, &needed, &count),
              ERROR_SUCCESS);
    ASSERT_EQ(count, 2u);
    const auto* values = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(buf.data());
    // The test relies on the order. "one" before "two" is both the order of writing and the
    // alphabetical one, so it doesn't tell which of them holds.
    EXPECT_STREQ(values[0].pValueName, L"one");
    // Counted in bytes and with the NUL: three letters and the NUL make 4 units.
    EXPECT_EQ(values[0].cbValueName, 4 * sizeof(wchar_t));
    EXPECT_EQ(values[0].dwType, REG_DWORD);
    ASSERT_EQ(values[0].cbData, 4u);
    DWORD one = 0;
    // Copied out instead of read through a DWORD pointer, because the data sits in a byte buffer
    // and need not be aligned.
    std::memcpy(&one, values[0].pData, 4);
    EXPECT_EQ(one, 1u);
    EXPECT_STREQ(values[1].pValueName, L"two");
    EXPECT_EQ(std::vector<BYTE>(values[1].pData, values[1].pData + values[1].cbData), text);
    // A missing key is an error and not an empty list.
    EXPECT_EQ(EnumPrinterDataExW(h, L"Nothing", nullptr, 0, &needed, &count), ERROR_FILE_NOT_FOUND);

    // "ONE" removes the value "one", so the second delete finds nothing.
    EXPECT_EQ(DeletePrinterDataExW(h, L"DsSpooler\\Sub", L"ONE"), ERROR_SUCCESS);
    EXPECT_EQ(DeletePrinterDataExW(h, L"DsSpooler\\Sub", L"one"), ERROR_FILE_NOT_FOUND);
    // Sub still holds "two" at this point, so deleting the parent must take the whole branch with
    // it, as the next call confirms.
    EXPECT_EQ(DeletePrinterKeyW(h, L"DsSpooler"), ERROR_SUCCESS);
    EXPECT_EQ(EnumPrinterDataExW(h, L"DsSpooler\\Sub", nullptr, 0, &needed, &count),
              ERROR_FILE_NOT_FOUND);
    ClosePrinter(h);
}

TEST(Spooler, DeletedPrinterIsGoneButItsHandlesStillClose) {
    ASSERT_TRUE(platform::addPrinter(sample()));
    // Stays open across the deletion, to see what happens to a handle whose printer has gone.
    HANDLE other = open(L"QIVS Office", 0);
    HANDLE h = open(L"QIVS Office", PRINTER_ALL_ACCESS);
    // Deleting the printer doesn't close the handle used for it. Both handles still have to be
    // closed below.
    ASSERT_TRUE(DeletePrinter(h));
    HANDLE none;
    EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(L"QIVS Office"), &none, nullptr));
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(other, 2, nullptr, 0, &needed));
    // The handle itself is still known, so the error is about the printer's name and not
    // ERROR_INVALID_HANDLE.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
    EXPECT_TRUE(ClosePrinter(other));
    EXPECT_TRUE(ClosePrinter(h));
    // The name can be used again.
    EXPECT_TRUE(platform::addPrinter(sample()));
}

TEST(Spooler, ReachableThroughTheSystemModules) {
    // The module is found whatever the case of its name and also without an extension, and both
    // modules must give out the same functions.
    for (const wchar_t* module : {L"winspool.drv", L"SPOOLSS.DLL", L"spoolss"}) {
        HMODULE m = LoadLibraryW(module);
        ASSERT_NE(m, nullptr) << module;
        EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(m, "OpenPrinterW")),
                  reinterpret_cast<void*>(&OpenPrinterW));
        EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(m, "GetPrinterDataExW")),
                  reinterpret_cast<void*>(&GetPrinterDataExW));
        FreeLibrary(m);
    }
}

TEST(Spooler, AnotherProcessSeesPrintersAndTheirData) {
    ASSERT_TRUE(platform::addPrinter(sample()));
    // A gtest failure in the child would not reach the parent, so the child puts its result into
    // the exit status. It leaves by _exit, which skips the exit handlers and buffered output it
    // inherited from the test program.
    pid_t pid = ::fork();
    if (pid == 0) {
        HANDLE h = nullptr;
        PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
        bool ok = OpenPrinterW(const_cast<LPWSTR>(L"QIVS Office"), &h, &d) &&
                  setDword(h, L"PrinterDriverData", L"fromChild", 42) == ERROR_SUCCESS;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    // Waiting also sets the order: the child's write is finished before the parent reads.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    HANDLE h = open(L"QIVS Office", 0);
    DWORD v = 0, type = 0, needed = 0;
    // Written through the Ex call under "PrinterDriverData" and read with the plain call, so this
    // also crosses the two ways to the same value.
    EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(L"fromChild"), &type,
                              reinterpret_cast<LPBYTE>(&v), 4, &needed),
              ERROR_SUCCESS);
    EXPECT_EQ(v, 42u);
    ClosePrinter(h);
}

TEST(Spooler, PrinterDataKeysDeeperThanTheRegistryHoldsAreRefused) {
    ASSERT_TRUE(platform::addPrinter(sample()));
    HANDLE h = open(L"QIVS Office", PRINTER_ALL_ACCESS);
    // Stored before the refused writes, so that reading it afterwards shows they did the store no
    // harm.
    ASSERT_EQ(setDword(h, L"Kept", L"v", 7), ERROR_SUCCESS);
    // Printer data lies six levels below HKEY_LOCAL_MACHINE, as the path in
    // ExKeysEnumerateAndDelete shows. 510 levels therefore end at depth 516 and 600 at 606, both
    // past the 512 levels the Windows registry allows, although 510 alone would fit.
    for (size_t levels : {size_t{510}, size_t{600}}) {
        std::wstring key = L"d";
        // Starts at 1 because the key already has its first level, so the loop adds levels - 1
        // more.
        for (size_t i = 1; i < levels; ++i)
            key += L"\\d";
        EXPECT_EQ(setDword(h, key.c_str(), L"deep", 1), ERROR_INVALID_PARAMETER) << levels;
    }
    // The store still reads, in this process and in a fresh one.
    pid_t pid = ::fork();
    if (pid == 0) {
        HANDLE c = nullptr;
        DWORD type = 0, v = 0, needed = 0;
        // Stops at the first step that fails, so the 7 is compared only after a read that
        // succeeded.
        bool ok = OpenPrinterW(const_cast<LPWSTR>(L"QIVS Office"), &c, nullptr) &&
                  GetPrinterDataExW(c, L"Kept", L"v", &type, reinterpret_cast<LPBYTE>(&v), 4,
                                    &needed) == ERROR_SUCCESS &&
                  v == 7;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ClosePrinter(h);
}
