#include "driver/ui/mono/ddi/interface/events/InstallSettings.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <map>

#include "common/foundation/RegistryAccess.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/SystemUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/events/ModelIniRegistrar.h"
#include "driver/ui/mono/ddi/interface/events/tests/EventsMachine.h"

namespace {

using events_test::EventsMachine;
using events_test::fileExists;
using events_test::kDriverFolder;
using events_test::writeText;

// Current values kept in a map; every value handed out is counted back in.
class ValueDouble : public CapsDBIF {
  public:
    std::map<std::wstring, std::wstring> values;
    std::vector<std::pair<std::wstring, int32_t>> writes;
    // Strings handed out less strings released: above zero means a leak, below zero one release
    // too many.
    int outstanding = 0;

    CDB_Name_S* getExtendDllFileNameList() override { return nullptr; }
    CDB_Name_S* getFeatureNameList() override { return nullptr; }
    CDB_Name_S* getOptionNameList() override { return nullptr; }
    CDB_Name_S* getAttributeNameList() override { return nullptr; }
    // An unknown item gives null and is not counted, so a caller must not pass that null to
    // releaseStream, which lowers the count whatever it gets.
    wchar_t* getItemCurrentValue(const wchar_t* item) override {
        auto it = values.find(item);
        if (it == values.end())
            return nullptr;
        ++outstanding;
        wchar_t* copy = new wchar_t[it->second.size() + 1];
        std::wcscpy(copy, it->second.c_str());
        return copy;
    }
    CDB_Item_S* getItem(const wchar_t*) override { return nullptr; }
    wchar_t* getDisplayString(const wchar_t*, const wchar_t*) override { return nullptr; }
    CDB_ItemInfo_S* getItemStaticInfo(const wchar_t*) override { return nullptr; }
    CDB_DataItem_S* getDataItemList(const wchar_t*) override { return nullptr; }
    void releaseStream(wchar_t* stream) override {
        --outstanding;
        delete[] stream;
    }
    void releaseList(void*) override {}
    void releaseStaticInfo(CDB_ItemInfo_S*) override {}
    void releaseDataItemList(CDB_DataItem_S*) override {}
    bool setItemCurrentValue(const wchar_t* item, const wchar_t* value, int32_t flag) override {
        values[item] = value;
        writes.emplace_back(item, flag);
        return true;
    }
    void setMultiItemCurrentValue(const wchar_t*) override {}
    void resetItemCurrentValue(const wchar_t*) override {}
    void resetMultiItemCurrentValue(const wchar_t*) override {}
    int32_t doUpdateNow() override { return 0; }
    const wchar_t* getModelName() override { return L"QIVS 4536"; }
    bool reload(const wchar_t*) override { return false; }
};

class InstallSettingsTest : public EventsMachine {
  protected:
    void SetUp() override {
        EventsMachine::SetUp();
        printer_ = addPrinter(L"P1");
    }
    // An empty text writes no file, which is how a test asks for settings without provisioning.
    std::unique_ptr<InstallSettings> create(const std::string& ini) {
        if (!ini.empty())
            writeText(InstallSettings::provisioningPath(), ini);
        return std::unique_ptr<InstallSettings>(
            InstallSettings::create(module_, &lock_, nullptr, nullptr, printer_));
    }
    // Borrowed from printers_, which holds unique_ptrs, so the pointer stays valid when further
    // printers are added.
    PrinterHandle* printer_ = nullptr;
};

// Both sections set the user code and the printer's 1234 wins, while the user ID, absent from the
// printer's section, falls back to the driver's. The lower-case section and key also show that
// names match regardless of case.
TEST_F(InstallSettingsTest, ThePrintersSectionWinsOverTheDriversAndTheFileIsConsumed) {
    auto settings = create(
        "[QIVS Test Driver]\r\nSetUserCode=driver\r\nSetUserID=fromdriver\r\n"
        "[p1]\r\nsetusercode=1234\r\nSetAuthenticationNetworkKey=s3cret\r\n");
    ASSERT_TRUE(settings);
    // The comparator has to be the one getValues() uses, since maps of different types cannot be
    // compared. Comparing whole maps also catches an unexpected extra value.
    const std::map<std::wstring, std::wstring, Utf16::Less> expected = {
        {L"driverencryptionkey", L"s3cret"}, {L"usercode", L"1234"}, {L"userid", L"fromdriver"}};
    EXPECT_EQ(settings->getValues(), expected);
    EXPECT_FALSE(fileExists(InstallSettings::provisioningPath()));
    EXPECT_FALSE(settings->isInstallBidiOn());
    EXPECT_EQ(settings->getCustomizationPath(), kDriverFolder + L"tonvexui.rcf");
}

TEST_F(InstallSettingsTest, AuthenticationSwitchesAreOnOnlyForOne) {
    const std::pair<const char*, const wchar_t*> cases[] = {
        {"1", L"on"}, {"yes", L"off"}, {"", L"off"}, {"0", L"off"}, {"11", L"off"}};
    for (const auto& c : cases) {
        // The file is written anew on each pass because the previous construction removed it.
        auto settings = create(std::string("[P1]\nSetAuthenticationMode=") + c.first +
                               "\nSetAuthenticationSecureMode=" + c.first + "\n");
        ASSERT_TRUE(settings);
        // at() throws on a missing key, so an empty or odd value must still produce an entry that
        // says off. The case 11 shows that the whole text is compared, not its first character.
        EXPECT_EQ(settings->getValues().at(L"userauthentication"), c.second) << c.first;
        EXPECT_EQ(settings->getValues().at(L"withencryption"), c.second) << c.first;
    }
}

TEST_F(InstallSettingsTest, ASectionOfAConnectionIsItsNameWithoutTheServer) {
    PrinterHandle* connection =
        addPrinter(L"\\\\srv\\Shared", events_test::kDriverName, L"\\\\srv");
    // Written directly, since create() would build the settings for P1 and not for the connection.
    writeText(InstallSettings::provisioningPath(), "[Shared]\nSetOwnerID=owner\nInstallBidi=on\n");
    std::unique_ptr<InstallSettings> settings(
        InstallSettings::create(module_, &lock_, nullptr, nullptr, connection));
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->getValues().at(L"username"), L"owner");
    EXPECT_TRUE(settings->isInstallBidiOn());
}

TEST_F(InstallSettingsTest, WithoutOrWithABrokenFileNothingIsProvisioned) {
    auto missing = create("");
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->getValues().empty());
    // A byte order mark, a line without a key and an unclosed section must neither stop
    // construction nor leave the file behind.
    auto odd = create("\xEF\xBB\xBF[P1]\nSetUserCode=5\n=\n[[\n");
    ASSERT_TRUE(odd);
    EXPECT_FALSE(fileExists(InstallSettings::provisioningPath()));
}

TEST_F(InstallSettingsTest, TheCustomizationDocumentIsStoredOnce) {
    const std::wstring document = SystemUtil::getAllUsersProfileFolder() + L"\\a.rcf";
    writeText(document, "first");
    auto settings = create("[P1]\ndefaultRCF=a.rcf\n");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->getCustomizationPath(), document);
    EXPECT_TRUE(settings->installCustomization());
    // The second call succeeds but must keep the bytes already stored, so the registry still holds
    // "first".
    writeText(document, "second");
    EXPECT_TRUE(settings->installCustomization());
    RegistryAccess registry(printer_, &lock_, L"PrinterDriverData");
    std::vector<BYTE> stored;
    ASSERT_TRUE(registry.getBinary(L"UI_Customize", stored, L"capsdb_scope"));
    EXPECT_EQ(std::string(stored.begin(), stored.end()), "first");

    // A fresh printer, as P1 already has a stored document. The provisioning file is gone by now,
    // so these settings fall back to the module's own document, which does not exist.
    PrinterHandle* other = addPrinter(L"P2");
    std::unique_ptr<InstallSettings> withoutFile(
        InstallSettings::create(module_, &lock_, nullptr, nullptr, other));
    EXPECT_FALSE(withoutFile->installCustomization()) << "no tonvexui.rcf beside the module";
}

// The all-users folder is open to every user: the provisioning file names a customisation
// document of its own folder only; any other value leaves the module's own document.
TEST_F(InstallSettingsTest, TheCustomizationDocumentComesOnlyFromTheProvisioningFolder) {
    const std::wstring folder = SystemUtil::getAllUsersProfileFolder();
    const std::wstring fallback = create("")->getCustomizationPath();
    const std::string narrowFolder = StringUtil::wideToUtf8(folder);
    // A bare name or a full path directly inside the folder is accepted. The folder followed by
    // \..\a.rcf begins with the right text but leads outside it, so a plain prefix comparison
    // would not be enough. The test writes none of these documents, so the choice rests on the
    // value alone.
    const std::pair<std::string, std::wstring> cases[] = {
        {"a.rcf", folder + L"\\a.rcf"},
        {narrowFolder + "\\b.rcf", folder + L"\\b.rcf"},
        {"C:\\custom\\a.rcf", fallback},
        {"..\\a.rcf", fallback},
        {narrowFolder + "\\..\\a.rcf", fallback},
        {narrowFolder + "\\sub\\a.rcf", fallback},
        {"\\\\srv\\share\\a.rcf", fallback},
        {"C:a.rcf", fallback},
        {"..", fallback},
    };
    for (const auto& c : cases) {
        auto settings = create("[P1]\ndefaultRCF=" + c.first + "\n");
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->getCustomizationPath(), c.second) << c.first;
    }
}

TEST_F(InstallSettingsTest, ValuesGoToTheDatabaseAndThePopupSwitchFollowsItsFeatures) {
    auto settings = create("[P1]\nSetUserCode=42\n");
    ASSERT_TRUE(settings);
    RegistryAccess registry(printer_, &lock_, L"PrinterDriverData");
    ValueDouble db;
    // Two of the five popup items are missing, so their reads give null; one item that is on is
    // enough to set the switch to 1.
    db.values = {
        {L"popup_jobtype", L"off"}, {L"popup_usercode", L"on"}, {L"popup_billingcode", L"on"}};
    settings->applyToDatabase(&db);
    EXPECT_EQ(db.writes, (std::vector<std::pair<std::wstring, int32_t>>{{L"usercode", 1}}));
    DWORD popup = 0;
    EXPECT_TRUE(registry.getDword(L"EnablePopup", popup, L"gr_scope"));
    EXPECT_EQ(popup, 1u);
    EXPECT_EQ(db.outstanding, 0);

    // The first pass wrote 1, so finding 5 again shows that all features off leaves the entry
    // untouched instead of writing 0.
    ASSERT_TRUE(registry.setDword(L"EnablePopup", 5, L"gr_scope"));
    ValueDouble allOff;
    for (const wchar_t* item : {L"popup_jobtype", L"popup_usercode", L"popup_authentications",
                                L"popup_billingcode", L"popup_singlesignon"})
        allOff.values[item] = L"off";
    settings->applyToDatabase(&allOff);
    EXPECT_TRUE(registry.getDword(L"EnablePopup", popup, L"gr_scope"));
    EXPECT_EQ(popup, 5u) << "an earlier value stays";
    settings->applyToDatabase(nullptr);
}

TEST_F(InstallSettingsTest, TheModelListIsRegistered) {
    // The number between the two model names must be skipped without losing either name, and the
    // entry with an empty name list must not fail the run.
    writeText(kDriverFolder + L"tonvexui.rdj", R"({"ini_list": [
        {"PrinterModelName": ["QIVS 4536", 7, "QIVS 4530"], "LoadDll": "tonvexui.dll",
         "ResDll": "tonvexur.dll", "Version": "1.0"},
        {"PrinterModelName": [], "LoadDll": "x"}]})");
    ModelIniRegistrar registrar(module_);
    EXPECT_TRUE(registrar.run());
    const std::wstring ini = ModelIniRegistrar::registryPath();
    EXPECT_EQ(ini, L"C:\\Windows\\system32\\vlmdb.ini");
    for (const wchar_t* model : {L"QIVS 4536", L"QIVS 4530"}) {
        wchar_t text[64];
        GetPrivateProfileStringW(model, L"ResDll", L"", text, 64, ini.c_str());
        EXPECT_STREQ(text, L"tonvexur.dll") << model;
        GetPrivateProfileStringW(model, L"Version", L"", text, 64, ini.c_str());
        EXPECT_STREQ(text, L"1.0") << model;
    }
    // An empty list and unparsable text both give false. The same registrar is used again, so
    // run() has to read the file on each call.
    writeText(kDriverFolder + L"tonvexui.rdj", R"({"ini_list": []})");
    EXPECT_FALSE(registrar.run());
    writeText(kDriverFolder + L"tonvexui.rdj", "{");
    EXPECT_FALSE(registrar.run());
}

}  // namespace
