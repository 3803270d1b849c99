/*
 * Checks the rows that LicenseCoordinator puts into an about box, using a real list box window and
 * a sample storage archive. A test first calls openStorage, since lines hands that storage to the
 * coordinator. lines then builds driver information, list and coordinator anew, runs one update by
 * hand and reads the rows back through window messages as pairs of key and text. The settings
 * model lives as long as the test, so a value set between two calls shows in the second result.
 */
#include "driver/ui/mono/gui/dll/coordinators/LicenseCoordinator.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/foundation/DriverInfo.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "driver/ui/mono/gui/dll/controls/ListBoxComponent.h"
#include "driver/ui/mono/gui/dll/tests/ListMachine.h"
#include "platform/testing/Machine.h"

namespace {

// A settings model of string items by name.
class ValuesModel : public Application {
  public:
    ValuesModel() : Application(nullptr, nullptr, nullptr) {}
    // The pointer leads into the map and stays good while the item exists; a name that was not set
    // gives null.
    const CDB_Item_S* getItemInfo(const std::wstring& name) override {
        auto found = items_.find(name);
        return found == items_.end() ? nullptr : &found->second.record;
    }
    // The record points into the strings of its own item, so the value is assigned before the
    // pointers are taken: assigning may move the characters. Setting a name again refreshes the
    // same record.
    void set(const std::wstring& name, const std::wstring& value) {
        Item& item = items_[name];
        item.value = value;
        item.record = CDB_Item_S{};
        item.record.currentValue = &item.value[0];
        item.record.kind = &item.kind[0];
    }

  private:
    struct Item {
        std::wstring value;
        std::wstring kind = L"string";
        CDB_Item_S record{};
    };
    // A map keeps its nodes in place as others are added, so the records' pointers into their own
    // items stay valid.
    std::map<std::wstring, Item> items_;
};

// The offline driver information of a current folder of the test's own.
class OfflineDriverInfo {
  public:
    // The old folder is remembered before the change, and the file is written before DriverInfo is
    // created, which gets no path here and so depends on the current folder.
    explicit OfflineDriverInfo(const std::string& date) {
        char buffer[4096];
        previous_ = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
        const std::string folder = platform::rootDirectory() + "/offline";
        std::string common = "\"DriverProductVersion\": \"3.1.0.0\"";
        // An empty date leaves the Date key out of the file altogether instead of writing an empty
        // one.
        if (!date.empty())
            common += ", \"Date\": \"" + date + "\"";
        platform::testing::writeFile(
            folder + "/DriverInfo.json",
            "{\"drivername\": \"QIVS 4536 PCL\", \"registory\": {\"common_scope\": {" + common +
                "}}}");
        EXPECT_EQ(::chdir(folder.c_str()), 0);
        info.reset(DriverInfo::create(nullptr, nullptr, nullptr));
    }
    // The current folder belongs to the whole process, so it is put back for whatever runs next.
    ~OfflineDriverInfo() { EXPECT_EQ(::chdir(previous_.c_str()), 0); }

    std::shared_ptr<DriverInfo> info;

  private:
    std::string previous_;
};

class AboutBox : public guitest::ListMachine {
  protected:
    void SetUp() override {
        ListMachine::SetUp();
        auto& texts = wordingData.wordings.texts;
        texts[L"about_version"] = L"Version";
        texts[L"about_copyright"] = L"(C) ";
        texts[L"about_configured"] = L"Configured: ";
        texts[L"about_configured_on"] = L"yes";
        texts[L"about_configured_off"] = L"no";
        texts[L"about_customerid"] = L"Customer: ";
    }
    // Returns void because a failing ASSERT leaves its function with a plain return. A test that
    // needs its own documents passes changed sample data.
    void openStorage(testsupport::SampleDriverData data = testsupport::SampleDriverData()) {
        const std::wstring archive = L"C:\\drivers\\about.cfz";
        ASSERT_TRUE(data.write(archive));
        storage.reset(
            LocalStorage::create(L"QIVS Test", L"p1", archive, {L"finisher", L"booklet"}, L"cfz"));
        ASSERT_NE(storage, nullptr);
    }
    // The lines of one update, as (key, text).
    std::vector<std::pair<std::wstring, std::wstring>> lines(const std::string& date = "7/14/2026",
                                                             const std::wstring& uri = L"",
                                                             int width = 1200) {
        // The offline folder stays current until this function returns, which covers both the
        // creation and the update of the coordinator.
        OfflineDriverInfo offline(date);
        auto list = ListBoxComponent::create(L"about", GeometryRecord{5, 5, width, 100}, window(),
                                             reader, ids, &wordingData);
        screen.root = list;
        list->show();
        auto coordinator = LicenseCoordinator::create(L"about", model, window(), storage,
                                                      &wordingData, offline.info, uri);
        coordinator->setGui(list);
        coordinator->onModelUpdate();
        std::vector<std::pair<std::wstring, std::wstring>> result;
        const HWND handle = list->getHandle();
        // A failed count is LB_ERR, which is -1, so the loop then does not run and the result is
        // empty.
        const auto count = SendMessageW(handle, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            wchar_t text[512] = {};
            SendMessageW(handle, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            // The key is not part of the row's text, so the row is selected and the component
            // asked for its selected value. LB_SETCURSEL sends no selection notification to the
            // parent.
            SendMessageW(handle, LB_SETCURSEL, WPARAM(i), 0);
            result.emplace_back(list->getSelectedValue(), text);
        }
        return result;
    }
    // Gives the first row with the key, which matters for keys that repeat, such as br and oss0.
    // The marker tells a missing row from one with empty text.
    static std::wstring textOf(const std::vector<std::pair<std::wstring, std::wstring>>& lines,
                               const std::wstring& key) {
        for (const auto& line : lines)
            if (line.first == key)
                return line.second;
        return L"<none>";
    }
    static std::vector<std::wstring> keys(
        const std::vector<std::pair<std::wstring, std::wstring>>& lines) {
        std::vector<std::wstring> result;
        for (const auto& line : lines)
            result.push_back(line.first);
        return result;
    }

    std::shared_ptr<ValuesModel> model = std::make_shared<ValuesModel>();
};

using Lines = std::vector<std::pair<std::wstring, std::wstring>>;

// Keeps the licence rows as key=text. A key shorter than three characters, such as br, is compared
// as far as it goes and does not match.
std::vector<std::wstring> licenseTexts(const Lines& shown) {
    std::vector<std::wstring> result;
    for (const auto& line : shown)
        if (line.first.compare(0, 3, L"oss") == 0)
            result.push_back(line.first + L"=" + line.second);
    return result;
}

TEST_F(AboutBox, LinesComeInTheirOrderWithTheirSeparators) {
    openStorage();
    const Lines shown = lines();
    const std::vector<std::wstring> all = keys(shown);
    const std::vector<std::wstring> expected = {L"modelname",  L"version", L"copyright", L"br",
                                                L"configured", L"br",      L"br",        L"br",
                                                L"br",         L"br",      L"oss0"};
    // Guards the step to begin() + 11 below, which needs at least eleven rows.
    ASSERT_GE(all.size(), expected.size());
    EXPECT_EQ(std::vector<std::wstring>(all.begin(), all.begin() + 11), expected);
    EXPECT_EQ(textOf(shown, L"modelname"), L"QIVS 4536 PCL");
    EXPECT_EQ(textOf(shown, L"version"), L"Version\t3.1.0.0");
    EXPECT_EQ(textOf(shown, L"copyright"), L"(C) 2012-2026");
    EXPECT_EQ(textOf(shown, L"customerid"), L"<none>");
    EXPECT_EQ(textOf(shown, L"uicore_version"), L"<none>");
}

// lines makes a new coordinator for each call, so the changed settings are picked up without a
// notification to an older one.
TEST_F(AboutBox, TheConfiguredLineFollowsTheCustomisationFeature) {
    openStorage();
    EXPECT_EQ(textOf(lines(), L"configured"), L"Configured: no");
    model->set(L"customize_enable", L"on");
    model->set(L"customerid", L"C-0042");
    const Lines shown = lines();
    EXPECT_EQ(textOf(shown, L"configured"), L"Configured: yes");
    EXPECT_EQ(textOf(shown, L"customerid"), L"Customer: C-0042");
}

// The third number is the year when slashes part the date: 7/14/2026 gives 2026. Dashes, a missing
// number, a first number of three digits, a trailing blank or no text at all give 2025 instead.
TEST_F(AboutBox, TheLastYearComesFromADateOfThreeNumbers) {
    const struct {
        const wchar_t* date;
        const wchar_t* year;
    } cases[] = {{L"7/14/2026", L"2026"}, {L"12/1/2031", L"2031"},  {L"2026-07-14", L"2025"},
                 {L"7/14", L"2025"},      {L"123/1/2026", L"2025"}, {L"", L"2025"},
                 {L"7/14/2026 ", L"2025"}};
    for (const auto& c : cases)
        EXPECT_EQ(LicenseCoordinator::lastYearOf(c.date), c.year) << c.date;
    openStorage();
    EXPECT_EQ(textOf(lines(""), L"copyright"), L"(C) 2012-2025");
}

// At width 1200 the six rows hold two variants: the first starts at row 0 and has an empty line at
// row 2, and the second starts at row 4, where the count is back at 0.
TEST_F(AboutBox, EachVariantOfTheLicenceIsARunOfWrappedLines) {
    openStorage();
    const std::vector<std::wstring> wide = licenseTexts(lines());
    ASSERT_EQ(wide.size(), 6u);
    EXPECT_EQ(wide[0], L"oss0=QIVS printer driver");
    EXPECT_EQ(wide[2], L"oss2=");
    EXPECT_EQ(wide[4], L"oss0=Booklet extension");
    // A narrow box splits the long lines at blanks; every variant counts from 0 again.
    const std::vector<std::wstring> narrow = licenseTexts(lines("7/14/2026", L"", 120));
    ASSERT_GT(narrow.size(), wide.size());
    EXPECT_EQ(narrow[1].substr(0, 10), L"oss1=This ");
    EXPECT_EQ(narrow[2].substr(0, 5), L"oss2=");
    // In the wide box oss2 is the empty line; text in it here shows that the line before it was
    // wrapped into this row.
    EXPECT_NE(narrow[2], L"oss2=");
    size_t restarts = 0;
    for (const std::wstring& line : narrow)
        restarts += line.compare(0, 5, L"oss0=") == 0;
    EXPECT_EQ(restarts, 2u);
}

TEST_F(AboutBox, TheNamedLicenceDocumentOrElseTheDefault) {
    testsupport::SampleDriverData data;
    // The byte 0xFF cannot occur in UTF-8, so it is expected back as U+FFFD with the text around
    // it intact. The final newline adds no empty third row.
    data.set("gui/license/custom.txt", "Custom terms\nbad \xff byte\n");
    openStorage(data);
    EXPECT_EQ(licenseTexts(lines("", L"local:gui/license/custom.txt")),
              (std::vector<std::wstring>{L"oss0=Custom terms", L"oss1=bad \uFFFD byte"}));
    for (const wchar_t* missing :
         {L"local:gui/license/none.txt", L"temp:.licence", L"not an address", L""}) {
        const std::vector<std::wstring> shown = licenseTexts(lines("", missing));
        // Stops before front() is called on an empty vector.
        ASSERT_FALSE(shown.empty()) << missing;
        EXPECT_EQ(shown.front(), L"oss0=QIVS printer driver") << missing;
    }
}

// The first coordinator has a list but no driver information, the second has the information but
// no list. Both updates must return without a crash and leave the list empty.
TEST_F(AboutBox, NothingWithoutAListBoxOrDriverInformation) {
    openStorage();
    OfflineDriverInfo offline("");
    auto list = ListBoxComponent::create(L"about", GeometryRecord{5, 5, 200, 100}, window(), reader,
                                         ids, &wordingData);
    auto noInfo =
        LicenseCoordinator::create(L"about", model, window(), storage, &wordingData, nullptr, L"");
    noInfo->setGui(list);
    noInfo->onModelUpdate();
    auto noList = LicenseCoordinator::create(L"about", model, window(), storage, &wordingData,
                                             offline.info, L"");
    noList->onModelUpdate();
    EXPECT_EQ(SendMessageW(list->getHandle(), LB_GETCOUNT, 0, 0), 0);
}

}  // namespace
