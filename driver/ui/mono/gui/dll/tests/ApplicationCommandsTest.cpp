/*
 * Runs the do-Lua, invoke and set-value handlers against one ApplicationCommandTarget and checks
 * what they leave in the model double and in the recorded message boxes. SetUp puts sample scripts
 * into an archive, opens a LocalStorage on it, and builds the target from a screen context that
 * holds the page window, model, storage and layouts. Box texts and owners come from the platform's
 * record, while a thread hook notes what ThreadWindowMap held as a box was being created. The hook
 * procedure can reach its data only through the global g_boxes, so TearDown clears that between
 * tests.
 */
#include "driver/ui/mono/gui/dll/ApplicationCommands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/LocalStorage.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "common/script/LayoutRepository.h"
#include "common/script/LuaEnv.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/WindowModuleProvider.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"
#include "driver/ui/mono/gui/dll/tests/FakeCapsDB.h"
#include "driver/ui/mono/gui/dll/tests/ScriptProbe.h"
#include "platform/testing/Recorder.h"

using guitest::evaluate;
using guitest::ModelDouble;

namespace {

// SetUp writes the archive to this path and then opens the storage on it, so both calls must use
// the same string.
const wchar_t kArchive[] = L"C:\\Drivers\\QIVS\\qivsdata.cfz";
const UINT kLuaErrorStyle = 0x00040030;

// The command a "Command::" item stands for, and the names its agent found registered.
class CommandDouble : public Coordinator {
  public:
    explicit CommandDouble(int& runs)
        : Coordinator(L"command", nullptr, nullptr, nullptr), runs_(runs) {}
    void onModelUpdate() override {}
    void execute() override { ++runs_; }
    void onValueChanged() override {}
    std::wstring getTypeName() const override { return L"CommandDouble"; }

  private:
    // A reference to the test's own counter, which must outlive the command and the agent that
    // holds it.
    int& runs_;
};

// Holds one command for its whole life, so repeated getComponent calls return the same object. The
// pointer loses its type on the way out and the receiver has to cast it back, but ownership stays
// shared.
class CommandAgent : public AgentFactory {
  public:
    explicit CommandAgent(int& runs) : command_(std::make_shared<CommandDouble>(runs)) {}
    std::shared_ptr<void> getComponent() override { return command_; }
    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring&, const std::shared_ptr<DI::Set::Hash>&) override {}

  private:
    std::shared_ptr<CommandDouble> command_;
};

// Which entry the thread had when each message box was made.
struct BoxWatch {
    HHOOK hook = nullptr;
    // One element per box in order of creation; nullptr means the thread had no entry at that
    // moment.
    std::vector<HWND> entries;
} g_boxes;

// Runs after a window procedure on the hooked thread has handled a message. WM_NCCREATE comes once
// per window, so a box adds one entry, and "#32770" is the system's dialog class, which leaves out
// the buttons and labels inside the box.
LRESULT CALLBACK watchBoxes(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    // Room for the six characters of "#32770" and the terminator. A longer class name is cut to 15
    // characters, which still cannot equal it.
    wchar_t className[16] = {};
    // The code is tested before call is dereferenced, because a hook must pass a negative code on
    // without looking at the message.
    if (code >= 0 && call->message == WM_NCCREATE && GetClassNameW(call->hwnd, className, 16) > 0 &&
        std::wstring(className) == L"#32770")
        g_boxes.entries.push_back(ThreadWindowMap::find(GetCurrentThreadId()));
    return CallNextHookEx(g_boxes.hook, code, wParam, lParam);
}

class ApplicationCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        // Shows the current window handle as a decimal number, which the tests compare with the
        // handle they expect.
        data.set("script/lua/window.lua",
                 "Mogu.require('Mogu.Window')\n"
                 "Mogu.Window.alert(tostring(Mogu.Window.get():value()), 'window')\n");
        // Joins the type names of one function from each of three modules, so a full load gives
        // "functionfunctionfunction".
        data.set("script/lua/modules.lua",
                 "for _, name in ipairs({'Mogu.CapsDB', 'Mogu.LangDB', 'Mogu.PaperDB', "
                 "'Mogu.Window', 'Native', 'Base64'}) do\n"
                 "  Mogu.require(name)\n"
                 "end\n"
                 "Mogu.Window.alert(type(Mogu.CapsDB.get) .. type(Mogu.Window.alert) .. "
                 "type(Native.null_ptr))\n");
        // Can be found and loaded but raises an error when run, unlike missing.lua, which is not
        // written at all.
        data.set("script/lua/failing.lua", "error('broken on purpose')\n");
        ASSERT_TRUE(data.write(kArchive));
        storage.reset(
            LocalStorage::create(L"QIVS 4536 PCL", L"printer_0001", kArchive, {}, L"cfz"));
        ASSERT_NE(storage, nullptr);
        page = CreateWindowExW(0, L"Static", L"page", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
        ASSERT_NE(page, nullptr);
        model = std::make_shared<ModelDouble>();
        // The first test expects this value in its box text, "Toner saving: on".
        model->items[L"tonersaving"] = CDB_Item_S{};
        model->items[L"tonersaving"].currentValue = const_cast<wchar_t*>(L"on");
        layouts = std::make_shared<LayoutRepository>(storage, L"gui/layout");
        auto context = std::make_shared<ScreenContext>();
        context->window = page;
        context->metaData = &metaData;
        context->settingsModel = model;
        context->localStorage = storage;
        context->layouts = layouts;
        // A plain int is enough, as the tests look at its use count and not at its content. Two
        // owners are expected after an invoke: this member and the item list given to the target.
        screen = std::make_shared<int>(7);
        target = std::make_unique<ApplicationCommandTarget>(
            context, std::vector<DI::InstanceItem>{{L"screen", L"Screen::PropertyPage", screen},
                                                   {L"context", L"ScreenContext", context}});
    }
    void TearDown() override {
        // The handle must be used before g_boxes is overwritten. It is null in tests that did not
        // call watchBoxCreation.
        if (g_boxes.hook != nullptr)
            UnhookWindowsHookEx(g_boxes.hook);
        g_boxes = BoxWatch{};
        DestroyWindow(page);
    }

    // Must be called before the handler whose boxes are to be watched. The hook covers the current
    // thread only, so no module handle is needed.
    void watchBoxCreation() {
        g_boxes.hook =
            SetWindowsHookExW(WH_CALLWNDPROCRET, watchBoxes, nullptr, GetCurrentThreadId());
        ASSERT_NE(g_boxes.hook, nullptr);
    }

    testsupport::SampleDriverData data;
    // The context holds a plain pointer to this. Being declared before target, it is destroyed
    // after it.
    guitest::FakeMetaData metaData;
    std::shared_ptr<LocalStorage> storage;
    HWND page = nullptr;
    std::shared_ptr<ModelDouble> model;
    std::shared_ptr<LayoutRepository> layouts;
    std::shared_ptr<int> screen;
    std::unique_ptr<ApplicationCommandTarget> target;
};

TEST_F(ApplicationCommands, DoLuaRunsTheSampleScriptWithThePageWindow) {
    doLuaHandler(*target, L"local:script/lua/quality_note.lua");
    auto boxes = platform::recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, page);
    EXPECT_EQ(boxes[0].text, L"Toner saving: on");
    EXPECT_EQ(boxes[0].caption, L"Quality");
    EXPECT_EQ(boxes[0].type, 0u);
    ASSERT_EQ(model->writes.size(), 1u);
    EXPECT_EQ(model->writes[0].name, L"printquality");
    EXPECT_EQ(model->writes[0].value, L"draft");
    EXPECT_TRUE(model->writes[0].broadcast);
    EXPECT_EQ(ThreadWindowMap::find(GetCurrentThreadId()), nullptr);

    doLuaHandler(*target, L"local:script/lua/window.lua");
    doLuaHandler(*target, L"local:script/lua/modules.lua");
    boxes = platform::recordedMessageBoxes();
    // The record keeps growing within a test: one box from the first script, then one from each of
    // these two, at indexes 1 and 2.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1].text, std::to_wstring(reinterpret_cast<uintptr_t>(page)));
    EXPECT_EQ(boxes[2].text, L"functionfunctionfunction");
    EXPECT_EQ(ThreadWindowMap::find(GetCurrentThreadId()), nullptr);
}

// An entry that is already there wins over the page: the box shows 4660, which is 0x1234, and the
// run does not remove what it did not add.
TEST_F(ApplicationCommands, ANestedRunLeavesTheOuterEntry) {
    HWND outer = reinterpret_cast<HWND>(0x1234);
    ASSERT_TRUE(ThreadWindowMap::add(GetCurrentThreadId(), outer));
    doLuaHandler(*target, L"local:script/lua/window.lua");
    EXPECT_EQ(ThreadWindowMap::find(GetCurrentThreadId()), outer);
    // The map is not part of the fixture, so an entry left here would be taken up by later runs on
    // this thread.
    ThreadWindowMap::remove(GetCurrentThreadId());
    ASSERT_EQ(platform::recordedMessageBoxes().size(), 1u);
    EXPECT_EQ(platform::recordedMessageBoxes()[0].text,
              std::to_wstring(reinterpret_cast<uintptr_t>(outer)));
}

// An address without a scheme, or an empty one, is dropped silently. The other failures, from a
// wrong scheme to a script error, each give exactly one box.
TEST_F(ApplicationCommands, DoLuaShowsAFailedRunOnceAfterTheEntryWentAway) {
    const struct {
        const wchar_t* address;
        bool shown;
    } cases[] = {
        {L"quality_note.lua", false},
        {L"", false},
        {L"layout:quality?path=.type", true},
        {L"temp:.value", true},
        {L"local:../script/lua/quality_note.lua", true},
        {L"local:script/lua/missing.lua", true},
        {L"local:script/lua/failing.lua", true},
    };
    watchBoxCreation();
    for (const auto& c : cases) {
        g_boxes.entries.clear();
        const size_t before = platform::recordedMessageBoxes().size();
        doLuaHandler(*target, c.address);
        auto boxes = platform::recordedMessageBoxes();
        // Drops the boxes of earlier cases. At the "local:../" case two were recorded before, the
        // list is three long, and one is left.
        boxes.erase(boxes.begin(), boxes.begin() + before);
        ASSERT_EQ(boxes.size(), c.shown ? 1u : 0u) << c.address;
        if (!c.shown)
            continue;
        EXPECT_EQ(boxes[0].owner, page);
        EXPECT_EQ(boxes[0].caption, L"Lua Error");
        EXPECT_EQ(boxes[0].type, kLuaErrorStyle);
        EXPECT_FALSE(boxes[0].text.empty());
        ASSERT_EQ(g_boxes.entries.size(), 1u);
        // Null shows that the run had taken its window entry back before the error box was
        // created.
        EXPECT_EQ(g_boxes.entries[0], nullptr) << c.address;
    }
    // The "local:../" address ends in the script that writes printquality in the first test, so an
    // empty list also shows that it did not run.
    EXPECT_TRUE(model->writes.empty());
}

TEST_F(ApplicationCommands, AlertAndGetReadTheirArguments) {
    LuaEnv environment(nullptr);
    ASSERT_TRUE(environment.open());
    ASSERT_TRUE(environment.runString(guitest::kShowScript));
    environment.addModuleProvider(WindowModuleProvider::create());
    ASSERT_TRUE(environment.loadFromProvider("Mogu.Window"));
    // No handler has put a window in the map here, so the script sees 0 and the boxes below have
    // no owner.
    EXPECT_EQ(evaluate(environment, "Mogu.Window.get():value()"), "number:0");
    // Answers are used up in order, one per alert. The third is IDNO, which is why only the third
    // case expects 7.
    platform::scriptMessageBoxAnswers({IDOK, IDOK, IDNO, IDOK, IDOK, IDOK});
    // A text that is a number becomes empty. A style loses its fraction, so 4.9 gives 4 (MB_YESNO)
    // and -0.5 gives 0; infinity and 2^40 do not fit a UINT and give 0 too. A fourth argument is
    // ignored.
    const struct {
        const char* call;
        const char* answer;
        const wchar_t* text;
        const wchar_t* caption;
        UINT style;
    } cases[] = {
        {"alert('x')", "number:1", L"x", L"", MB_OK},
        {"alert(1, 'caption')", "number:1", L"", L"caption", MB_OK},
        {"alert('q', 'c', 4.9)", "number:7", L"q", L"c", MB_YESNO},
        {"alert('q', 'c', -0.5)", "number:1", L"q", L"c", 0},
        {"alert('q', 'c', 1/0)", "number:1", L"q", L"c", 0},
        {"alert('q', 'c', 2^40, 'more')", "number:1", L"q", L"c", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evaluate(environment, std::string("Mogu.Window.") + c.call), c.answer) << c.call;
    const auto boxes = platform::recordedMessageBoxes();
    // Must hold before the loop, which uses the box index to look up the case.
    ASSERT_EQ(boxes.size(), std::size(cases));
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].owner, nullptr);
        EXPECT_EQ(boxes[i].text, cases[i].text) << cases[i].call;
        EXPECT_EQ(boxes[i].caption, cases[i].caption) << cases[i].call;
        EXPECT_EQ(boxes[i].type, cases[i].style) << cases[i].call;
    }
    environment.close();
}

TEST_F(ApplicationCommands, InvokeRunsOnlyRegisteredCommandTypes) {
    int runs = 0;
    std::vector<std::wstring> names;
    layouts->registerFactory(L"Command::Probe",
                             [&](const std::wstring& name, const std::shared_ptr<DI::Set::Hash>&) {
                                 names.push_back(name);
                                 return std::make_shared<CommandAgent>(runs);
                             });
    // Registered and able to count a run, so only its type, which lacks "Command::", can keep it
    // from running. It records into the same list as the other factory.
    layouts->registerFactory(L"Gui::Line",
                             [&](const std::wstring& name, const std::shared_ptr<DI::Set::Hash>&) {
                                 names.push_back(name);
                                 return std::make_shared<CommandAgent>(runs);
                             });
    invokeHandler(*target, L"Gui::Line");
    invokeHandler(*target, L"Command::Unregistered");
    EXPECT_EQ(runs, 0);
    invokeHandler(*target, L"Command::Probe");
    EXPECT_EQ(runs, 1);
    // A single name proves that the Gui::Line factory was not even called. The factory receives
    // the item name "command", not the type.
    EXPECT_EQ(names, std::vector<std::wstring>{L"command"});
    // The screen's items were registered again, and given back with the container.
    EXPECT_EQ(screen.use_count(), 2);
}

TEST_F(ApplicationCommands, SetValueBroadcastsWhileTheModelLives) {
    setValueHandler(*target, L"tonersaving", L"off");
    ASSERT_EQ(model->writes.size(), 1u);
    EXPECT_EQ(model->writes[0].name, L"tonersaving");
    EXPECT_EQ(model->writes[0].value, L"off");
    EXPECT_TRUE(model->writes[0].broadcast);
    std::weak_ptr<ModelDouble> gone = model;
    // The fixture is the only strong owner, as the expired check shows. The handler calls after
    // this have no expectation of their own: they pass by returning without a model or layouts.
    model.reset();
    EXPECT_TRUE(gone.expired());
    setValueHandler(*target, L"tonersaving", L"on");
    layouts.reset();
    invokeHandler(*target, L"Command::Probe");
}

}  // namespace
