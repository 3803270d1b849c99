/*
 * Drives property pages through a property sheet and checks what the sheet's notifications turn
 * into, when a page is created, which title it carries and how it reports to the host it shares
 * with its neighbours. The fixture gives each page a root double, and page and root write to one
 * journal, so a test reads the effects as text. A test queues its steps first and then calls show,
 * which plays them while the sheet is open. The host answers through a callback that gathers
 * codes: 1 for a completed apply, 0 for a reset.
 */
#include "driver/ui/mono/gui/dll/PropertyPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>
#include <compstui.h>
#include <prsht.h>
#include <windows.h>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DriverInfo.h"
#include "common/include/LangDB.h"
#include "common/script/LayoutRepository.h"
#include "driver/ui/mono/gui/dll/ApplicationRegistry.h"
#include "driver/ui/mono/gui/dll/InputValidator.h"
#include "driver/ui/mono/gui/dll/PropertySheetHost.h"
#include "driver/ui/mono/gui/dll/tests/FakeCapsDB.h"
#include "driver/ui/mono/gui/dll/tests/ScreenTestSupport.h"
#include "driver/ui/mono/gui/dll/tests/SheetPages.h"
#include "driver/ui/mono/gui/dll/tests/WindowsPath.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/WindowScript.h"

using guitest::Journal;
using platform::testing::addStep;
using platform::testing::checkStep;

namespace {

class Wordings : public LangDB {
  public:
    // A missing key gives empty text, not null; a page with no wording then shows its name as
    // title. A pointer returned here holds until that key's text is changed.
    const wchar_t* getText(const wchar_t* key, int) override {
        auto found = texts.find(key);
        return found == texts.end() ? L"" : found->second.c_str();
    }
    const wchar_t* getOptionText(const wchar_t*, const wchar_t* key, int flags) override {
        return getText(key, flags);
    }
    const wchar_t* getLanguage() override { return L"en-US"; }
    const wchar_t* getDefaultLanguage() override { return L"en-US"; }
    std::map<std::wstring, std::wstring> texts;
};

class PageMetaData : public guitest::FakeMetaData {
  public:
    LangDB* getLangDB() override { return &wordings; }
    Wordings wordings;
};

// A page's root, whose agent has the page's validator check the user id.
class PageAgent : public AgentFactory {
  public:
    explicit PageAgent(std::shared_ptr<guitest::RootDouble> root) : root_(std::move(root)) {}
    std::shared_ptr<void> getComponent() override { return root_; }
    void build(const std::wstring&, const std::shared_ptr<DI::Set::Hash>&) override {}
    void link(const std::shared_ptr<DI::Set::Hash>& params) override {
        auto value = params ? params->getMember(L"context") : nullptr;
        // The context arrives as a pointer to a shared void pointer, so two layers are unwrapped
        // and both are tested for null. The cast to ScreenContext below is unchecked and relies on
        // the member named context holding one.
        auto context =
            value ? std::static_pointer_cast<std::shared_ptr<void>>(value->getValue()) : nullptr;
        if (context && *context)
            static_cast<ScreenContext*>(context->get())
                ->getInputValidator()
                ->addCheckedItem(L"userid");
    }

  private:
    std::shared_ptr<guitest::RootDouble> root_;
};

// A page noting its window's start (with the template the sheet made it from), commits, help
// and read-only locks.
class TestPage : public PropertyPage {
  public:
    TestPage(const std::wstring& name, const ScreenEnvironment& environment, HMODULE module,
             const std::weak_ptr<PropertySheetHost>& host, Journal& journal)
        : PropertyPage(name, environment, module, host), journal_(journal) {}
    bool handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT& result) override {
        // A zero lParam marks the restart a test sends by hand, which carries no page record and
        // is not noted. The template is appended as a string, which works for templates named by
        // text and not for ones given by number.
        if (message == WM_INITDIALOG && lParam != 0) {
            const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
            journal_.push_back(L"init " + name + L" " + record->pszTemplate);
        }
        return PropertyPage::handleMessage(window, message, wParam, lParam, result);
    }
    // Noted before the base runs. The tests see 1 when the user leaves the page and 0 when the
    // sheet is applied.
    void commitSettings(bool notify) override {
        journal_.push_back(L"commit " + name + (notify ? L" 1" : L" 0"));
        PropertyPage::commitSettings(notify);
    }
    // Does not go on to the base, so the journal entry is the whole effect.
    void showHelp() override { journal_.push_back(L"help " + name); }
    void lockReadOnly() override {
        journal_.push_back(L"lockReadOnly " + name);
        PropertyPage::lockReadOnly();
    }

  private:
    Journal& journal_;
};

struct Notified {
    std::vector<int32_t> codes;
};

// context is the address of the fixture's notified, which makeHost passes along with this
// function.
void notify(void* context, int32_t code, LPARAM, LPARAM) {
    static_cast<Notified*>(context)->codes.push_back(code);
}

HWND currentPage(HWND sheet) {
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

HWND tabsOf(HWND sheet) {
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
}

std::vector<std::wstring> tabTitles(HWND sheet) {
    HWND tabs = tabsOf(sheet);
    std::vector<std::wstring> titles;
    const auto count = SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[64] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 64;
        SendMessageW(tabs, TCM_GETITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
        titles.push_back(text);
    }
    return titles;
}

// A click on the tab strip's entry, as the user selects a page.
void clickTab(HWND sheet, int index) {
    HWND tabs = tabsOf(sheet);
    RECT entry{};
    // The entry's rectangle is relative to the tab control, and the click goes to its middle: an
    // entry from 0 to 60 is hit at 30.
    SendMessageW(tabs, TCM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&entry));
    platform::testing::click(tabs,
                             POINT{(entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2});
}

// The page procedure's own answer to a notification, with what it left in DWLP_MSGRESULT
// (77 when it left it alone).
struct Answer {
    INT_PTR result;
    LONG_PTR stored;
};

Answer notifyPage(HWND page, UINT code) {
    // Planted so that a page which stores nothing can be told from one that stores 0.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 77);
    PSHNOTIFY message{};
    message.hdr.hwndFrom = GetParent(page);
    message.hdr.code = code;
    // Calls the procedure directly. Through SendMessage the dialog manager would answer with the
    // stored value, and the procedure's own return could not be seen.
    const INT_PTR result =
        PropertyPage::dialogProc(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&message));
    return Answer{result, GetWindowLongPtrW(page, DWLP_MSGRESULT)};
}

class PropertyPages : public ::testing::Test {
  protected:
    void SetUp() override {
        caps.items[L"userid"] = guitest::requiredUserId();
        // The user id is required, so a page can be left while it holds text; the test that wants
        // a refusal empties it before making its pages.
        caps.items[L"userid"].current = L"abc";
        metaData.caps = &caps;
        layouts = std::make_shared<LayoutRepository>(nullptr, L"gui/layout");
        layouts->registerFactory(
            L"Screen::PropertyPage",
            [this](const std::wstring& name, const std::shared_ptr<DI::Set::Hash>&) {
                // Each page built gets a new root, which writes to the same journal as the page.
                // roots keeps them alive through the test.
                roots.push_back(std::make_shared<guitest::RootDouble>(name, journal));
                return std::make_shared<PageAgent>(roots.back());
            });
        for (const char* name : {"basic", "layout", "quality"})
            ASSERT_TRUE(layouts->loadFromText(
                std::wstring(name, name + std::char_traits<char>::length(name)),
                std::string("{\"type\": \"Screen::PropertyPage\", \"name\": \"") + name + "\"}",
                L""));
        // Made from three nulls, so there is no printer behind it and its registry counts as not
        // writable; the read-only test builds on this.
        driverInfo.reset(DriverInfo::create(nullptr, nullptr, nullptr));
        ASSERT_NE(driverInfo, nullptr);
        environment.metaData = &metaData;
        environment.layouts = layouts;
        environment.applications = registry;
        environment.driverInfo = driverInfo;
        resources = LoadLibraryW(windowsPathOf(QIVS_TONVEXUR_MODULE).c_str());
        ASSERT_NE(resources, nullptr);
        lock.initialize();
    }

    // The scope names the template the pages are made from, as in "init basic deviceproperties".
    // The callback and notified let a test read what the host reports.
    std::shared_ptr<PropertySheetHost> makeHost(const wchar_t* scope = L"documentproperties") {
        return std::make_shared<PropertySheetHost>(&metaData, nullptr, scope, &lock, &notify,
                                                   &notified);
    }
    // The page takes its host as a weak pointer, so the test has to hold the host for as long as
    // the pages run.
    std::shared_ptr<TestPage> page(const wchar_t* name,
                                   const std::shared_ptr<PropertySheetHost>& host) {
        return std::make_shared<TestPage>(name, environment, resources, host, journal);
    }
    // Runs the sheet with the steps queued so far and returns how it ended, such as CPSUI_OK or
    // CPSUI_CANCEL. With no step queued the sheet still comes to an end.
    LONG show(const std::vector<std::shared_ptr<TestPage>>& pages) {
        const LONG answer = guitest::SheetPages<TestPage>{pages}.show();
        EXPECT_EQ(platform::testing::stepsLeft(), 0u);
        return answer;
    }
    size_t count(const std::wstring& entry) const {
        return size_t(std::count(journal.begin(), journal.end(), entry));
    }

    guitest::FakeCapsDB caps;
    PageMetaData metaData;
    std::shared_ptr<LayoutRepository> layouts;
    std::shared_ptr<ApplicationRegistry> registry = std::make_shared<ApplicationRegistry>();
    std::shared_ptr<DriverInfo> driverInfo;
    ScreenEnvironment environment;
    HMODULE resources = nullptr;
    CriticalSectionLock lock;
    Notified notified;
    Journal journal;
    std::vector<std::shared_ptr<guitest::RootDouble>> roots;
};

TEST_F(PropertyPages, NotificationsBecomeTheScreensOperations) {
    struct Case {
        UINT code;
        INT_PTR result;
        LONG_PTR stored;
        Journal effects;
    };
    // Leaving the page commits with 1 and stores 0, which lets the change go ahead; applying
    // commits with 0. Where 77 remains, the page wrote no answer.
    const std::vector<Case> cases = {
        {PSN_SETACTIVE, 0, 77, {}},
        {PSN_KILLACTIVE, 0, 0, {L"commit basic 1"}},
        {PSN_HELP, 0, 77, {L"help basic"}},
        {PSN_QUERYCANCEL, 0, 77, {L"message"}},  // the component tree has it
        {PSN_APPLY, 0, 77, {L"commit basic 0"}},
        {PSN_RESET, 0, 77, {}},
    };
    auto host = makeHost();
    auto basic = page(L"basic", host);
    addStep(checkStep([&](HWND sheet) {
        HWND window = currentPage(sheet);
        ASSERT_EQ(Screen::of(window), basic.get());
        EXPECT_EQ(host->getPageCount(), 1);
        // A page is counted once however often it is started.
        LRESULT started = 0;
        basic->handleMessage(window, WM_INITDIALOG, 0, 0, started);
        EXPECT_EQ(host->getPageCount(), 1);
        for (const Case& c : cases) {
            // Cleared for each case, so the comparison below is with that notification's effects
            // alone and also fails on an extra one.
            journal.clear();
            const Answer answer = notifyPage(window, c.code);
            EXPECT_EQ(answer.result, c.result) << int(c.code);
            EXPECT_EQ(answer.stored, c.stored) << int(c.code);
            EXPECT_EQ(journal, c.effects) << int(c.code);
        }
        // The one built page's apply completed the sheet's; the reset told the caller.
        EXPECT_EQ(notified.codes, (std::vector<int32_t>{1, 0}));
    }));
    addStep(platform::testing::clickStep(platform::testing::byId(IDCANCEL)));
    show({basic});
    EXPECT_EQ(host->getPageCount(), 0);  // torn down with its window
}

TEST_F(PropertyPages, AnInvalidEntryKeepsTheUserOnThePage) {
    caps.items[L"userid"].current = L"";
    auto host = makeHost();
    auto basic = page(L"basic", host);
    auto layout = page(L"layout", host);
    HWND first = nullptr;
    addStep(checkStep([&](HWND sheet) {
        first = currentPage(sheet);
        // The stored answer is what the sheet acts on: anything but 0 keeps the page active.
        // commitSettings is not reached, so the check comes before the commit.
        const Answer answer = notifyPage(first, PSN_KILLACTIVE);
        EXPECT_EQ(answer.result, 2);
        EXPECT_EQ(answer.stored, 2);
        EXPECT_EQ(count(L"commit basic 1"), 0u);
        // The sheet asks the page in the same way before it switches, and the refusal makes the
        // selection fail.
        EXPECT_FALSE(SendMessageW(sheet, PSM_SETCURSEL, 1, 0));
        EXPECT_EQ(currentPage(sheet), first);
        EXPECT_FALSE(basic->ok());  // the layout's OK does not leave either
    }));
    addStep(platform::testing::clickStep(platform::testing::byId(IDCANCEL)));
    show({basic, layout});
    const auto boxes = platform::recordedMessageBoxes();
    // One warning, owned by the page: the validator shows no second box right after the first.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, first);
    EXPECT_EQ(count(L"init layout documentproperties"), 0u);
}

TEST_F(PropertyPages, TheLayoutsOkAppliesEveryCreatedPageAndCancelResets) {
    auto host = makeHost();
    auto basic = page(L"basic", host);
    auto layout = page(L"layout", host);
    auto quality = page(L"quality", host);
    // Opens the second tab, which creates its page. Two of the three pages now count, and the
    // apply is complete when both have committed.
    addStep(checkStep([&](HWND sheet) { clickTab(sheet, 1); }));
    addStep(checkStep([&](HWND) { EXPECT_TRUE(layout->ok()); }));
    EXPECT_EQ(show({basic, layout, quality}), CPSUI_OK);
    EXPECT_EQ(count(L"commit basic 0"), 1u);
    EXPECT_EQ(count(L"commit layout 0"), 1u);
    EXPECT_EQ(count(L"commit quality 0"), 0u);  // never opened, not counted
    // A single 1 for two commits: the host reports when the last counted page has applied, not
    // once per page.
    EXPECT_EQ(notified.codes, (std::vector<int32_t>{1}));
    EXPECT_TRUE(host->isApplied());

    // The host is used again. Its count went back to zero as the first sheet's pages were torn
    // down, so one page can complete or reset the next sheet.
    notified.codes.clear();
    auto again = page(L"basic", host);
    addStep(checkStep([&](HWND) { again->cancel(); }));
    EXPECT_EQ(show({again}), CPSUI_CANCEL);
    EXPECT_EQ(notified.codes, (std::vector<int32_t>{0}));
}

TEST_F(PropertyPages, APageIsMadeOnceWithItsWordingAsTitle) {
    metaData.wordings.texts[L"basic"] = L"Basic settings";
    auto host = makeHost();
    auto basic = page(L"basic", host);
    HPROPSHEETPAGE handle = basic->createPage(nullptr);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(basic->createPage(nullptr), handle);
    // No sheet has taken this page over, so the test destroys the handle itself.
    DestroyPropertySheetPage(handle);

    auto elsewhere = std::make_shared<TestPage>(L"basic", environment, nullptr, host, journal);
    EXPECT_EQ(elsewhere->createPage(nullptr), nullptr);  // no template there

    auto layout = page(L"layout", host);
    std::vector<std::wstring> titles;
    addStep(checkStep([&](HWND sheet) { titles = tabTitles(sheet); }));
    show({page(L"basic", host), layout});
    EXPECT_EQ(titles, (std::vector<std::wstring>{L"Basic settings", L"layout"}));
}

TEST_F(PropertyPages, APageWithoutItsHostUsesTheDocumentTemplateAndIsNotCounted) {
    auto host = makeHost(L"deviceproperties");
    auto device = page(L"basic", host);
    // With no host to ask for the scope, this page takes the documentproperties template although
    // its neighbour is a device page.
    auto orphan = page(L"layout", nullptr);
    addStep(checkStep([&](HWND sheet) {
        clickTab(sheet, 1);
        EXPECT_EQ(Screen::of(currentPage(sheet)), orphan.get());
        EXPECT_EQ(host->getPageCount(), 1);
    }));
    addStep(platform::testing::clickStep(platform::testing::byId(IDOK)));
    EXPECT_EQ(show({device, orphan}), CPSUI_OK);
    EXPECT_EQ(count(L"init basic deviceproperties"), 1u);
    EXPECT_EQ(count(L"init layout documentproperties"), 1u);
    EXPECT_EQ(count(L"commit layout 0"), 1u);
    // The hosted page alone completes the apply; the orphan commits as well but neither holds up
    // nor repeats the report.
    EXPECT_EQ(notified.codes, (std::vector<int32_t>{1}));
}

TEST_F(PropertyPages, ADeviceSheetWithoutWritablePrinterDataIsReadOnlyOnEveryActivation) {
    ASSERT_FALSE(driverInfo->isRegistryWritable());
    for (const wchar_t* scope : {L"deviceproperties", L"documentproperties"}) {
        journal.clear();
        auto host = makeHost(scope);
        auto basic = page(L"basic", host);
        auto layout = page(L"layout", host);
        addStep(checkStep([&](HWND sheet) { clickTab(sheet, 1); }));
        addStep(checkStep([&](HWND sheet) { clickTab(sheet, 0); }));
        show({basic, layout});
        // For a device sheet the tabs go basic, layout, basic, so basic is locked 2 times, layout
        // 1 time and a root is disabled 3 times. A document sheet has 0 of each.
        const size_t locks = std::wstring(scope) == L"deviceproperties" ? 2 : 0;
        EXPECT_EQ(count(L"lockReadOnly basic"), locks) << scope;
        EXPECT_EQ(count(L"lockReadOnly layout"), locks / 2) << scope;
        EXPECT_EQ(count(L"setDisabled"), locks + locks / 2) << scope;
    }
}

TEST_F(PropertyPages, ASecondPageIsMadeOnlyWhenItsTabIsSelected) {
    auto host = makeHost();
    const std::filesystem::path folder = std::filesystem::path(QIVS_GUI_PICTURES);
    std::filesystem::create_directories(folder);
    std::vector<std::wstring> titles;
    addStep(checkStep([&](HWND sheet) {
        titles = tabTitles(sheet);
        EXPECT_EQ(count(L"init layout documentproperties"), 0u);
        EXPECT_TRUE(platform::testing::writeWindowPicture(
            sheet, (folder / "property_page_basic.png").string()));
        clickTab(sheet, 1);
    }));
    addStep(checkStep([&](HWND sheet) {
        EXPECT_EQ(count(L"init layout documentproperties"), 1u);
        EXPECT_TRUE(platform::testing::writeWindowPicture(
            sheet, (folder / "property_page_layout.png").string()));
    }));
    show({page(L"basic", host), page(L"layout", host)});
    EXPECT_EQ(titles, (std::vector<std::wstring>{L"basic", L"layout"}));
    EXPECT_TRUE(std::filesystem::exists(folder / "property_page_layout.png"));

    // Without the selection the second page is never made.
    journal.clear();
    show({page(L"basic", host), page(L"layout", host)});
    EXPECT_EQ(count(L"init basic documentproperties"), 1u);
    EXPECT_EQ(count(L"init layout documentproperties"), 0u);
}

}  // namespace
