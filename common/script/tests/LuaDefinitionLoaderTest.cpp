/*
 * Tests how Lua layout descriptions become container items and how failing scripts are shown to
 * the user. A script passes a table to Mogu.DIContainer.setup, and the loader turns it into items
 * of the container given to the running load. The fixture's load puts the require line before a
 * script, runs it against a fresh container and returns the dumped items. The loader and its Lua
 * environment last for a whole test, so globals carry over from one load to the next while items
 * do not. Errors are observed through the message boxes that the platform layer records.
 */
#include "common/script/LuaDefinitionLoader.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/LocalStorage.h"
#include "common/foundation/tests/LocalStorageFixture.h"
#include "common/script/DIContainer.h"
#include "common/script/tests/ContainerDoubles.h"
#include "platform/testing/Recorder.h"

using namespace descriptiontest;

namespace {

const char kRequire[] = "Mogu.require('Mogu.DIContainer')\n";

class LuaLoader : public storagetest::SamplePackage {
  protected:
    void SetUp() override {
        // The doubled equals sign stands on the third line, which is the line the error box has to
        // name.
        data.set("gui/layout/broken.dil",
                 "Mogu.require('Mogu.DIContainer')\nlocal a = 1\nlocal b = = 2\n");
        data.set(
            "gui/layout/page.dil",
            std::string(kRequire) + "Mogu.DIContainer.setup({type = 'Page', params = {n = 1}})\n");
        SamplePackage::SetUp();
        storage = std::shared_ptr<LocalStorage>(open().release());
        registry = std::make_shared<ComponentRegistry>();
        for (const wchar_t* type : {L"Page", L"Ctl"})
            registry->addFactory(type, recordingFactory(journal));
        // The test program stands for the module that loads layouts.
        loader = std::make_unique<LuaDefinitionLoader>(storage, GetModuleHandleW(nullptr), nullptr,
                                                       nullptr, nullptr);
    }
    // Besides returning the items, this leaves the container and the loader's answer in the
    // members, so a test can check them afterwards. Each call replaces both.
    std::vector<std::string> load(const std::string& script, const wchar_t* name = L"page") {
        container = std::make_shared<DIContainer>(registry);
        loaded = loader->loadText(container, name, kRequire + script);
        return dumpItems(*container);
    }

    Journal journal;
    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<ComponentRegistry> registry;
    std::unique_ptr<LuaDefinitionLoader> loader;
    std::shared_ptr<DIContainer> container;
    bool loaded = false;
};

TEST_F(LuaLoader, TheSetupTableBecomesContainerItems) {
    // Numbers are cut toward zero: 2.7 becomes 2 and -2.7 becomes -2. 1e300, infinity, NaN and
    // 3000000000 do not fit a signed 32-bit integer and leave no parameter at all instead of a
    // clamped one. Functions, entries under the key 5 and a call with three name parts are dropped
    // as well. A table with list elements counts as a list and loses its named entries; the other
    // kind loses its numbered ones.
    const auto items = load(R"(
        Mogu.DIContainer.setup({
          type = "Page",
          params = {
            flag = true, count = 2.7, negative = -2.7, huge = 1e300, inf = math.huge,
            nan = 0/0, big = 3000000000, fn = print, [5] = "no string key",
            words = {"a", "b"}, hash = {k = 1, [2] = "dropped"}, mixed = {"x", y = "dropped"},
            target = "module::b", ok = "call::main.ok", bad = "call::a.b.c",
            title = "T\195\169"
          },
          modules = {{type = "Ctl", name = "a", params = {"list", "params"}}, {type = "Ctl"},
                     x = {type = "Ctl", name = "x"}}
        })
    )");
    EXPECT_TRUE(loaded);
    // One page and two modules make four items, because the reference to module b creates an
    // undefined placeholder for it. The module under the key x is not part of the list and is left
    // out.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], "b:#Undefined# -");
    // The params of this module are a list, which has no names to store values under, so nothing
    // is added.
    EXPECT_EQ(items[1], "a:Ctl {@children: []}");
    // A module without a name gets the empty name. Only the page falls back to the name of the
    // load.
    EXPECT_EQ(items[2], ":Ctl {@children: []}");
    // The title's Lua escapes 195 and 169 are decimal for the bytes C3 and A9, one UTF-8
    // character, which comes back unchanged.
    EXPECT_EQ(items[3],
              "page:Page {@children: [<a:Ctl>, <:Ctl>], count: 2, flag: true, hash: {k: 1}, "
              "mixed: [\"x\"], negative: -2, ok: call(main.ok), target: <b:#Undefined#>, title: "
              "\"T\xC3\xA9\", words: [\"a\", \"b\"]}");
}

TEST_F(LuaLoader, ANameGivenAsTheEmptyTextStaysEmpty) {
    // An empty string is a given name and is kept. The number 7 is no string, so the name of the
    // load, sheet, takes its place. A table wrapped in another has no type at the top and
    // describes nothing.
    EXPECT_EQ(load("Mogu.DIContainer.setup({type = 'Page', name = ''})", L"sheet"),
              (std::vector<std::string>{":Page {@children: []}"}));
    EXPECT_EQ(load("Mogu.DIContainer.setup({type = 'Page', name = 7})", L"sheet"),
              (std::vector<std::string>{"sheet:Page {@children: []}"}));
    EXPECT_EQ(load("Mogu.DIContainer.setup({{type = 'Page'}})", L"sheet"),
              (std::vector<std::string>{}));
    EXPECT_EQ(container->state(), DIContainer::Empty);
}

TEST_F(LuaLoader, CyclicTablesAndDeepNestingLoadWithoutEnd) {
    // A table that refers back to one still being read is left out at that point: again and item
    // vanish, the list keeps only its 1, and the page is not added as a module of itself or of c.
    // Only c and the page remain.
    const auto items = load(R"(
        local page = {type = "Page", params = {n = 1}}
        page.params.again = page.params
        page.params.item = page
        local list = {1}
        list[2] = list
        page.params.list = list
        page.modules = {page, {type = "Ctl", name = "c", modules = {page}}}
        local deep = {}
        local inner = deep
        for i = 1, 3000 do inner.next = {} inner = inner.next end
        page.params.deep = deep
        Mogu.DIContainer.setup(page)
    )");
    EXPECT_TRUE(loaded);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], "c:Ctl {@children: []}");
    auto root = container->namedItems().back();
    auto nested = root->getParameter(L"deep");
    int depth = 0;
    // The script nests 3001 tables, and the walk counts how many survived. The cast gives null at
    // the first member that is missing or no hash, which ends the loop; the reader has to stop
    // between 901 and 1000 levels.
    while (auto set = std::dynamic_pointer_cast<DI::Set::Hash>(nested)) {
        ++depth;
        nested = set->getMember(L"next");
    }
    EXPECT_GT(depth, 900);
    EXPECT_LT(depth, 1001);
    EXPECT_EQ(dump(root->getParameter(L"list")), "[1]");
    EXPECT_EQ(root->getParameter(L"again"), nullptr);
    EXPECT_EQ(root->getParameter(L"item"), nullptr);
}

TEST_F(LuaLoader, LayoutsShareTheGlobalsOfTheOnesBefore) {
    // The first script sets a global, and the second reads it although it has a new container.
    load("shared = 'from one'\nMogu.DIContainer.setup({type = 'Page'})");
    EXPECT_EQ(load("Mogu.DIContainer.setup({type = 'Page', params = {seen = shared}})"),
              (std::vector<std::string>{"page:Page {@children: [], seen: \"from one\"}"}));
    // The container is assigned inside the call, so that the dump below looks at the same one that
    // the file filled.
    ASSERT_TRUE(loader->loadFile(container = std::make_shared<DIContainer>(registry), L"gui/layout",
                                 L"page"));
    EXPECT_EQ(dumpItems(*container), (std::vector<std::string>{"page:Page {@children: [], n: 1}"}));
}

TEST_F(LuaLoader, SetupOutsideALoadTouchesNoContainer) {
    // The script keeps the setup function in a global, so it can still be called when no load is
    // running. Such calls succeed, even without an argument, but add nothing to the container of
    // the last load.
    load("kept = Mogu.DIContainer.setup\nkept({type = 'Page'})");
    const auto before = dumpItems(*container);
    ASSERT_TRUE(loader->environment().runString("kept({type = 'Ctl', name = 'late'})"));
    ASSERT_TRUE(loader->environment().runString("kept()"));
    EXPECT_EQ(dumpItems(*container), before);
    EXPECT_EQ(container->state(), DIContainer::Loaded);
}

TEST_F(LuaLoader, ADescriptionThatNeverCallsSetupLoadsEmpty) {
    // Describing nothing is not a failure: the load succeeds, the container stays empty and no box
    // appears.
    EXPECT_TRUE(load("local x = 1").empty());
    EXPECT_TRUE(loaded);
    EXPECT_EQ(container->state(), DIContainer::Empty);
    EXPECT_TRUE(platform::recordedMessageBoxes().empty());
}

TEST_F(LuaLoader, FailingScriptsShowOneLuaErrorBox) {
    struct Case {
        const char* what;
        // The callbacks capture by reference, so each one uses the container made for its own
        // round of the loop, not the one that existed when the table was built.
        std::function<bool()> load;
        std::vector<std::wstring> parts;
    } cases[] = {
        {"a syntax error in a file",
         [&] { return loader->loadFile(container, L"gui/layout", L"broken"); },
         {L"gui/layout/broken.dil :\n", L"Line 3:"}},
        {"a missing file",
         [&] { return loader->loadFile(container, L"gui/layout", L"nothing"); },
         {L"File is not found : gui/layout/nothing.dil"}},
        {"a failing text",
         [&] { return loader->loadText(container, L"page", "error('boom')"); },
         {L"page :\n", L"boom"}},
    };
    for (const auto& c : cases) {
        platform::scriptMessageBoxAnswers({});
        container = std::make_shared<DIContainer>(registry);
        // Recorded boxes pile up over the rounds, so each case checks for exactly one more than
        // before.
        const size_t before = platform::recordedMessageBoxes().size();
        EXPECT_FALSE(c.load()) << c.what;
        auto boxes = platform::recordedMessageBoxes();
        ASSERT_EQ(boxes.size(), before + 1) << c.what;
        const auto& box = boxes.back();
        EXPECT_EQ(box.caption, L"Lua Error") << c.what;
        EXPECT_EQ(box.type, MB_TOPMOST | MB_ICONWARNING) << c.what;
        // The first part has to open the text, as it says which layout failed; the remaining parts
        // may stand anywhere. A file is named by its full path, a text only by the name it was
        // loaded under.
        EXPECT_EQ(box.text.find(c.parts.front()), 0u) << StringUtil::wideToUtf8(box.text);
        for (const auto& part : c.parts)
            EXPECT_NE(box.text.find(part), std::wstring::npos) << StringUtil::wideToUtf8(box.text);
    }
}

}  // namespace
