/*
 * Covers what HookModuleManager makes of a module list and a repository, and how a HookModule
 * behaves from first event to end. Most tests write both archives, make a manager, look modules up
 * by name or category, and compare the recorded lines. Loading is lazy: finding or listing a
 * module leaves no trace, and the first event loads and activates it. A last test creates a
 * HookModule directly, without printer or repository. Order matters throughout, since settings,
 * list and repository have to be in place before the manager is made or the event is sent.
 */
#include "driver/ui/mono/ddi/interface/services/HookModuleManager.h"

#include <gtest/gtest.h>

#include "common/foundation/StringUtil.h"

#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/ddi/interface/services/HookModule.h"
#include "driver/ui/mono/ddi/interface/services/tests/HookFixture.h"

using services_test::HookFixture;

namespace {

// Keeps the order given, so the expectations check the sorting as well as the membership.
std::vector<std::wstring> names(const std::vector<HookModule*>& modules) {
    std::vector<std::wstring> out;
    for (HookModule* m : modules)
        out.push_back(m->name());
    return out;
}

using Names = std::vector<std::wstring>;

}  // namespace

class HookModuleManagerTest : public HookFixture {};

TEST_F(HookModuleManagerTest, ModulesAreListedByNameAndByCategory) {
    // b stands before a in the text, yet the lists come out by name. Each module has two
    // categories and must appear in both.
    writeList(R"({
        "b": {"filename": "b.dll", "support": ["capsdb", "render"]},
        "a": {"filename": "a.dll", "support": ["capsdb", "gui"]},
        "u": {"filename": "u.dll", "support": ["uievent", "render"]}
    })");
    writeRepository({"a.dll", "b.dll", "u.dll"});
    auto manager = makeManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(names(manager->modulesForCapsDB()), (Names{L"a", L"b"}));
    EXPECT_EQ(names(manager->modulesForRender()), (Names{L"b", L"u"}));
    EXPECT_EQ(names(manager->modulesForGui()), (Names{L"a"}));
    EXPECT_EQ(names(manager->modulesForUiEvent()), (Names{L"u"}));
    // Category names are compared with regard to case, and an unknown one gives an empty list, not
    // an error.
    EXPECT_EQ(names(manager->modulesFor(L"Render")), Names{});
    ASSERT_NE(manager->find(L"u"), nullptr);
    // Both overloads must return the same object, not an equal copy.
    EXPECT_EQ(manager->find(std::wstring(L"u")), manager->find(L"u"));
    // Module names are case-sensitive too.
    EXPECT_EQ(manager->find(L"U"), nullptr);
    EXPECT_EQ(manager->find(L""), nullptr);
    EXPECT_EQ(manager->find(std::wstring()), nullptr);
    EXPECT_EQ(manager->find(static_cast<const wchar_t*>(nullptr)), nullptr);
    // Listing loads nothing.
    EXPECT_EQ(takeEvents(), std::vector<std::string>{});
}

// One bad entry costs only itself: a and c remain although "gone" has no file in the repository
// and "nofile" names none. Neither a nor c has a category, and both can still be found by name.
TEST_F(HookModuleManagerTest, ModulesTheRepositoryCannotSupplyAreSkipped) {
    writeList(R"({
        "a": {"filename": "a.dll"},
        "gone": {"filename": "missing.dll"},
        "nofile": {"support": ["capsdb"]},
        "c": {"filename": "c.dll", "required": true}
    })");
    writeRepository({"a.dll", "c.dll"});
    auto manager = makeManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(manager->find(L"a"), nullptr);
    EXPECT_NE(manager->find(L"c"), nullptr);
    EXPECT_EQ(manager->find(L"gone"), nullptr);
    EXPECT_EQ(manager->find(L"nofile"), nullptr);
    int32_t status = 0;
    // c is required, so the status it receives is preset to 2.
    manager->find(L"c")->event300(&status);
    EXPECT_EQ(takeEvents("300"), std::vector<std::string>{"c 300 status=2"});
}

TEST_F(HookModuleManagerTest, NamesThatCouldLeaveTheRepositoryFolderAreRefused) {
    // The doubled backslashes belong to the JSON, so the file name of "dots" reads ..\..\a.dll.
    // Both file names and module names are tried, since either could carry a separator.
    writeList(R"({
        "dots": {"filename": "..\\..\\a.dll"},
        "slash": {"filename": "sub/a.dll"},
        "back": {"filename": "sub\\a.dll"},
        "..\\x": {"filename": "a.dll"},
        "a/b": {"filename": "a.dll"},
        "ok": {"filename": "a.dll"}
    })");
    // sub/a.dll really is in the repository, so "slash" is refused for its name and not for a
    // missing file.
    writeRepository({"a.dll", "sub/a.dll"});
    auto manager = makeManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->find(L"ok"), nullptr);
    for (const wchar_t* refused : {L"dots", L"slash", L"back", L"..\\x", L"a/b"})
        EXPECT_EQ(manager->find(refused), nullptr) << StringUtil::wideToUtf8(refused);
    // The DLL is the driver's own copy, by its full path in the common folder.
    const std::wstring path = manager->find(L"ok")->path();
    // The folder under ProgramData bears the driver name given in HookFixture, and the file name
    // follows directly, with no subfolder.
    EXPECT_EQ(path, L"C:\\ProgramData\\VELMO\\QIVS 4536\\_common\\dlz\\a.dll");
}

TEST_F(HookModuleManagerTest, WithoutALanguageNoModuleIsMade) {
    // Overwrites the language set by SetUp, and must do so before the manager is made.
    setPrinterText(L"common_scope::PDL", L"");
    writeList(R"({"a": {"filename": "a.dll"}})");
    writeRepository({"a.dll"});
    auto manager = makeManager();
    // A missing language costs the modules, not the manager, so callers still get an object to
    // ask.
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->find(L"a"), nullptr);
}

TEST_F(HookModuleManagerTest, AListThatIsNoObjectGivesNoModules) {
    // Valid JSON of the wrong kind is treated like an empty list; the manager is made all the
    // same.
    writeList("[1, 2]");
    writeRepository({"a.dll"});
    auto manager = makeManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->modulesFor(L"capsdb").size(), 0u);
}

TEST_F(HookModuleManagerTest, AModuleIsActivatedOnceAtItsFirstEventAndInactivatedAtTheEnd) {
    writeList(R"({"a": {"filename": "a.dll", "support": ["capsdb"]}})");
    writeRepository({"a.dll"});
    auto manager = makeManager();
    HookModule* a = manager->find(L"a");
    const int32_t init = 77;
    a->event100(&init);
    a->event101();
    // The "list" and "activate" lines come once, before event 100, and event 101 adds nothing to
    // them.
    EXPECT_EQ(takeEvents(),
              (std::vector<std::string>{"a list 1", "a activate a QIVS context=46 host status=0",
                                        "a 100 77", "a 101"}));
    EXPECT_TRUE(a->isActive());
    // Ending the manager inactivates the module, so the pointer a is not used after this line.
    manager.reset();
    // "hook" stands for the object the module returned on activation, handed back to it here.
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"a inactivate hook"});
}

// Takes four ways for a module to be out of reach: two files that are no DLL, one refused
// activation and one missing event table. Callers see the same defaults in each case.
TEST_F(HookModuleManagerTest, EventsOfUnreachableModulesDoNothingAndKeepThePreset) {
    writeList(R"({
        "broken": {"filename": "broken.dll", "required": true},
        "optional": {"filename": "optional.dll"},
        "refuses": {"filename": "refuses.dll", "required": true},
        "nolist": {"filename": "nolist.dll"}
    })");
    // The two text files are present under their names, so the manager accepts those modules and
    // the failure comes only with the first event.
    writeRepository({"refuses.dll", "nolist.dll"},
                    {{"broken.dll", "not a module"}, {"optional.dll", "not a module"}});
    configure("[refuses]\r\nactivate=0\r\n[nolist]\r\nlist=0\r\n");
    auto manager = makeManager();
    struct Case {
        const wchar_t* name;
        int32_t status;
    };
    // The expected status is 2 for the required modules and 4 for the others.
    for (const Case& c :
         {Case{L"broken", 2}, Case{L"optional", 4}, Case{L"refuses", 2}, Case{L"nolist", 4}}) {
        HookModule* m = manager->find(c.name);
        ASSERT_NE(m, nullptr) << StringUtil::wideToUtf8(c.name);
        // Starts at 0, so a 2 or 4 shows that event 300 stores the preset even when no module is
        // reached.
        int32_t status = 0;
        m->event300(&status);
        EXPECT_EQ(status, c.status) << StringUtil::wideToUtf8(c.name);
        EXPECT_EQ(m->event103(L"f", L"v"), 0);
        EXPECT_EQ(m->event102(), nullptr);
        EXPECT_FALSE(m->isActive());
    }
    // No event function ran; the module that refused was asked once and, its table fetched,
    // stays inactive.
    EXPECT_EQ(takeEvents(),
              (std::vector<std::string>{"refuses list 1",
                                        "refuses activate refuses QIVS context=46 host status=0",
                                        "nolist list 1"}));
    // Another event does not ask for activation again; one refusal lasts for the life of the
    // module.
    manager->find(L"refuses")->event301();
    EXPECT_EQ(takeEvents(), std::vector<std::string>{});
    manager.reset();
    // Both libraries were loaded and are told of the end, but with a null hook since neither was
    // activated. The two that never loaded leave no line.
    EXPECT_EQ(takeEvents("inactivate"),
              (std::vector<std::string>{"nolist inactivate (null)", "refuses inactivate (null)"}));
}

TEST_F(HookModuleManagerTest, AnEventTheModuleDoesNotListAnswersZero) {
    writeList(R"({"a": {"filename": "a.dll"}})");
    writeRepository({"a.dll"});
    // The module offers events 100 and 104 only, so 103 answers 0 without a call, while 104 goes
    // through.
    configure("[a]\r\nevents=100,104\r\n");
    auto manager = makeManager();
    HookModule* a = manager->find(L"a");
    EXPECT_EQ(a->event103(L"f", L"v"), 0);
    EXPECT_NE(a->event104(L"f"), nullptr);
    EXPECT_EQ(takeEvents("104"), std::vector<std::string>{"a 104 f"});
}

TEST(HookModuleLanguage, LanguageBits) {
    struct Case {
        const wchar_t* name;
        uint32_t bit;
    };
    // Each known language has a bit of its own, from 1 up to 64. The match is exact: "qivs" and
    // "QIVS " with its trailing blank both give 0.
    const Case cases[] = {{L"PCLXL", 1}, {L"PostScript", 2}, {L"QIVS", 4},    {L"PCL5", 8},
                          {L"ZUPL", 16}, {L"XPS", 32},       {L"PC-FAX", 64}, {L"qivs", 0},
                          {L"", 0},      {L"QIVS ", 0}};
    CriticalSectionLock lock;
    DriverContext context;
    // The module and printer arguments are cast addresses of the lock and the context. They are
    // not null, but no module or printer lies behind them, so no event may be sent through m.
    std::unique_ptr<HookModule> m(
        HookModule::create(L"m", L"C:\\m.dll", L"QIVS", {}, 0, reinterpret_cast<HMODULE>(&lock),
                           &lock, &context, reinterpret_cast<PrinterHandle*>(&context)));
    ASSERT_NE(m, nullptr);
    for (const auto& c : cases)
        EXPECT_EQ(m->languageBit(c.name), c.bit) << StringUtil::wideToUtf8(c.name);
    // An empty path is refused at creation, and so is a null module handle in the next check.
    EXPECT_EQ(HookModule::create(L"m", L"", L"QIVS", {}, 0, reinterpret_cast<HMODULE>(&lock), &lock,
                                 &context, reinterpret_cast<PrinterHandle*>(&context)),
              nullptr);
    EXPECT_EQ(HookModule::create(L"m", L"C:\\m.dll", L"QIVS", {}, 0, nullptr, &lock, &context,
                                 reinterpret_cast<PrinterHandle*>(&context)),
              nullptr);
}
