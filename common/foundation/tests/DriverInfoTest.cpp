/*
 * Checks one interface over two sources of driver and printer values: a DriverInfo.json in the
 * current folder when create() gets no printer handle, and the spooler with its printer data when
 * it gets one. The offline tests enter a folder of their own before creating the object, because
 * the file is looked up from the process's current folder. The online test registers a printer,
 * stores values through the Windows API and reads them back. A missing number reads as 0 from both
 * sources, but only a usable file reports that as success.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DriverInfo.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/Utf16.h"
#include "platform/testing/Machine.h"
#include "platform/testing/PrinterSetup.h"
#include "platform/testing/TempRoot.h"
#include "platform/testing/Utf16Bytes.h"

namespace {

using platform::testing::utf16z;

std::string fixture(const std::string& name) {
    return platform::testing::readFile(std::string(QIVS_TESTDATA_DIR) + "/" + name);
}

// Runs the test body in a current folder of its own that holds the given DriverInfo.json
// (none when the text is null).
class OfflineFolder {
  public:
    explicit OfflineFolder(const std::string* document) {
        char buf[4096];
        // If the current folder cannot be told, the destructor returns to the root instead.
        previous_ = ::getcwd(buf, sizeof buf) ? buf : "/";
        std::string dir = platform::rootDirectory() + "/work";
        // Makes the folder exist even when no document is given, so that chdir() can succeed.
        platform::testing::writeFile(dir + "/.keep", "");
        if (document)
            platform::testing::writeFile(dir + "/DriverInfo.json", *document);
        EXPECT_EQ(::chdir(dir.c_str()), 0);
    }
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow. The files written stay where they are.
    ~OfflineFolder() { EXPECT_EQ(::chdir(previous_.c_str()), 0); }

  private:
    std::string previous_;
};

}  // namespace

TEST(DriverInfo, OfflinePathsJoinTheScopePartsAndTheName) {
    EXPECT_EQ(DriverInfo::makeOfflinePath(L"Disable_Auto_Config", L"ui_scope"),
              L"registory.ui_scope.Disable_Auto_Config");
    EXPECT_EQ(DriverInfo::makeOfflinePath(L"x", L""), L"registory.x");
    EXPECT_EQ(DriverInfo::makeOfflinePath(L"x", L"\\a\\\\b\\"), L"registory.a.b.x");
}

TEST(DriverInfo, OfflineReadsDriverInfoJson) {
    std::string doc = fixture("DriverInfo.json");
    ASSERT_FALSE(doc.empty());
    OfflineFolder folder(&doc);
    // Three nulls select the offline source.
    std::unique_ptr<DriverInfo> info(DriverInfo::create(nullptr, nullptr, nullptr));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getDriverName(), L"QIVS Universal");
    EXPECT_EQ(info->getPrinterName(), L"QIVS Office");
    EXPECT_TRUE(info->isRegistryWritable());

    // Starts at a value no read below should give, so an output left untouched would show.
    DWORD v = 9;
    EXPECT_TRUE(info->getPrinterDataDword(L"Disable_Auto_Config", v, L"ui_scope"));
    EXPECT_EQ(v, 1u);
    // Missing, or not an integer: read, as 0.
    v = 9;
    EXPECT_TRUE(info->getPrinterDataDword(L"Nothing", v, L"ui_scope"));
    EXPECT_EQ(v, 0u);
    v = 9;
    // Read as 0 although isRegistryWritable() has just answered true: offline, that answer does
    // not come from this value.
    EXPECT_TRUE(info->getPrinterDataDword(L"Registry_Writable", v, L"ui_scope"));
    EXPECT_EQ(v, 0u);

    std::wstring s = L"old";
    EXPECT_TRUE(info->getPrinterDataString(L"PrinterDirectoryName", s, L"common_scope"));
    EXPECT_EQ(s, L"QIVS_Office");
    // The value is the number 1, as read above. Asked for as a string it still counts as read, and
    // the old text is replaced by an empty one.
    EXPECT_TRUE(info->getPrinterDataString(L"Disable_Auto_Config", s, L"ui_scope"));
    EXPECT_EQ(s, L"");

    std::vector<std::wstring> list{L"old"};
    // The list is replaced, not appended to: "old" is gone afterwards.
    EXPECT_TRUE(info->getPrinterDataStringList(L"InstalledLanguages", list, L"common_scope"));
    EXPECT_EQ(list, (std::vector<std::wstring>{L"en-US", L"ja-JP"}));

    // The registry readers have no registry offline.
    v = 5;
    // Unlike the printer data readers, which set the output to 0, this one fails and leaves it
    // alone.
    EXPECT_FALSE(info->getRegistryDword(L"Disable_Auto_Config", v, L"ui_scope"));
    EXPECT_EQ(v, 5u);
}

TEST(DriverInfo, OfflineWithoutAUsableFile) {
    const std::string noRegistory = R"({"drivername": "D", "printername": "P"})";
    // Breaks off after the comma. The driver name before the break must not be used, so the names
    // stay empty.
    const std::string broken = R"({"drivername": "D", )";
    struct Case {
        const char* what;
        const std::string* document;
        bool read;
    };
    // The case without a file has to come first: OfflineFolder uses the same folder under the root
    // each time and does not delete its DriverInfo.json, so one from another case could be found.
    const Case cases[] = {{"no file", nullptr, false},
                          {"not JSON", &broken, false},
                          {"no registory member", &noRegistory, true}};
    for (const auto& c : cases) {
        OfflineFolder folder(c.document);
        std::unique_ptr<DriverInfo> info(DriverInfo::create(nullptr, nullptr, nullptr));
        ASSERT_NE(info, nullptr) << c.what;
        DWORD v = 9;
        EXPECT_EQ(info->getPrinterDataDword(L"Disable_Auto_Config", v, L"ui_scope"), c.read)
            << c.what;
        // The number is set to 0 whether or not there was a document, so only the return value
        // tells the two apart.
        EXPECT_EQ(v, 0u) << c.what;
        EXPECT_EQ(info->isRegistryWritable(), c.read) << c.what;
        EXPECT_EQ(info->getDriverName(), c.read ? L"D" : L"") << c.what;
        EXPECT_EQ(info->getPrinterName(), c.read ? L"P" : L"") << c.what;
        std::wstring s = L"untouched";
        // The leading dot names a member at the top of the document, outside "registory". Without
        // a usable document the text keeps its old value.
        info->getOfflineString(L".drivername", s);
        EXPECT_EQ(s, c.read ? L"D" : L"untouched") << c.what;
    }
}

TEST(DriverInfo, OnlineAsksTheSpoolerAndThePrinterData) {
    platform::PrinterSetup setup;
    setup.printerName = L"QIVS Office";
    setup.driverName = L"QIVS Universal";
    ASSERT_TRUE(platform::addPrinter(setup));
    {
        // Full access is requested because the spooler lets only a handle with administer rights
        // set printer data.
        PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(L"QIVS Office"), &h, &d));
        DWORD one = 1;
        // In the printer data, scope and name are joined by "::" into one value name; the offline
        // path uses dots instead.
        SetPrinterDataW(h, const_cast<LPWSTR>(L"ui_scope::Disable_Auto_Config"), REG_DWORD,
                        reinterpret_cast<LPBYTE>(&one), 4);
        auto dir = utf16z(L"QIVS_Office_2");
        SetPrinterDataW(h, const_cast<LPWSTR>(L"common_scope::PrinterDirectoryName"), REG_SZ,
                        dir.data(), static_cast<DWORD>(dir.size()));
        ClosePrinter(h);
    }
    // A DriverInfo.json in the current folder is not read online.
    const std::string doc = R"({"drivername": "offline"})";
    OfflineFolder folder(&doc);

    CriticalSectionLock lock;
    // The lock is initialized before create() receives it, and being declared first it is
    // destroyed after the objects made with it.
    lock.initialize();
    std::unique_ptr<PrinterHandle> user(PrinterHandle::createByName(L"QIVS Office", 0, nullptr));
    ASSERT_NE(user, nullptr);
    std::unique_ptr<DriverInfo> info(DriverInfo::create(&lock, nullptr, user.get()));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getDriverName(), L"QIVS Universal");
    EXPECT_EQ(info->getPrinterName(), L"QIVS Office");
    DWORD v = 9;
    EXPECT_TRUE(info->getPrinterDataDword(L"Disable_Auto_Config", v, L"ui_scope"));
    EXPECT_EQ(v, 1u);
    v = 9;
    // Here a missing value is a failure, whereas the offline source reports it as read; the output
    // is 0 in both.
    EXPECT_FALSE(info->getPrinterDataDword(L"Nothing", v, L"ui_scope"));
    EXPECT_EQ(v, 0u);
    std::wstring s;
    EXPECT_TRUE(info->getPrinterDataString(L"PrinterDirectoryName", s, L"common_scope"));
    EXPECT_EQ(s, L"QIVS_Office_2");
    std::vector<std::wstring> list{L"old"};
    // A failed read still empties the list, so nothing old is taken for an answer.
    EXPECT_FALSE(info->getPrinterDataStringList(L"Nothing", list, L"s"));
    EXPECT_TRUE(list.empty());

    // Writability: refused through a handle without full access, granted with it.
    EXPECT_FALSE(info->isRegistryWritable());
    // The 1 in place of 0 is the only difference from the handle above, and it decides whether the
    // registry counts as writable.
    std::unique_ptr<PrinterHandle> admin(PrinterHandle::createByName(L"QIVS Office", 1, nullptr));
    std::unique_ptr<DriverInfo> adminInfo(DriverInfo::create(&lock, nullptr, admin.get()));
    ASSERT_NE(adminInfo, nullptr);
    EXPECT_TRUE(adminInfo->isRegistryWritable());
    v = 0;
    // The test never stores this value itself. It reads as 1 after the successful check through
    // the other handle, and the object without full access can see it too.
    EXPECT_TRUE(info->getPrinterDataDword(L"Registry_Writable", v, L"ui_scope"));
    EXPECT_EQ(v, 1u);
}
