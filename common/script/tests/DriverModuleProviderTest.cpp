/*
 * Runs short Lua expressions against the driver's module provider and compares what comes back,
 * covering module loading, the storage functions, modules used without a printer, and the folder
 * handling underneath. Most tests share one fixture: the sample package gets extra script and data
 * entries, a storage is opened on it, and an environment over that storage receives the driver's
 * provider and a second one. Expressions pass through the Lua function show, which turns the first
 * result into a text. Messages gather in the environment until takeErrors removes them, so tests
 * can also check that a call reported nothing.
 */
#include "common/script/DriverModuleProvider.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>

#include "common/foundation/LocalStorage.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/tests/LocalStorageFixture.h"
#include "common/script/LuaEnv.h"
#include "common/script/tests/ScriptTestSupport.h"

using scripttest::global;

namespace {

// What a call gives back, as "type:value", or "none" for no value.
const char kShow[] =
    "function show(...)\n"
    "  if select('#', ...) == 0 then return 'none' end\n"
    "  local v = ...\n"
    "  if type(v) == 'table' then\n"
    "    local n = 0\n"
    "    for _ in pairs(v) do n = n + 1 end\n"
    "    return 'table:' .. n\n"
    "  end\n"
    "  return type(v) .. ':' .. tostring(v)\n"
    "end\n";

// An environment over the sample package, with script modules of its own in the archive and
// a second provider beside the driver's.
class DriverModules : public storagetest::SamplePackage {
  protected:
    void SetUp() override {
        // Counts its own runs, so a second require that ran the file again would show 2.
        data.set("script/lua/lib/util/text.lua", "textRuns = (textRuns or 0) + 1\n");
        // This module and others below set a global naming their own folder, which tells which
        // file a lookup reached.
        data.set("script/lua/helper.lua", "helperFolder = 'script/lua'\n");
        data.set("util/other.lua", "otherFolder = 'util'\n");
        data.set("script/lua/sub/caller.lua",
                 "siblingLoaded = Mogu.require('sibling')\n"
                 "Mogu.set_root('../../common')\n");
        data.set("script/lua/sub/sibling.lua", "siblingFolder = 'script/lua/sub'\n");
        data.set("script/common/shared.lua", "sharedFolder = 'script/common'\n");
        data.set("x/dll.lua", "dllScript = true\n");
        data.set("script/lua/broken.lua", "value = = 1\n");
        // Holds one member of each kind that get has to tell apart: integer, string, fraction,
        // array, object and null.
        data.set("gui/main.json",
                 R"({"copies": 3, "title": "Main", "ratio": 1.5, "list": [1], "group": {},)"
                 R"( "nothing": null})");
        data.set("gui/layout/basic.dij",
                 R"({"title": "Basic", "items": [{"name": "tray", "copies": 4}]})");
        storagetest::SamplePackage::SetUp();
        storage = std::shared_ptr<LocalStorage>(open().release());
        env = std::make_unique<LuaEnv>(storage);
        ASSERT_TRUE(env->open());
        provider = DriverModuleProvider::create(env.get(), nullptr, nullptr, nullptr, L"");
        other = std::make_shared<scripttest::RecordingProvider>(
            std::vector<std::string>{"Other.Module"}, "other");
        env->addModuleProvider(provider);
        env->addModuleProvider(other);
        ASSERT_TRUE(env->runString(kShow));
    }
    // Closes the environment while the storage and both providers are still held by the fixture.
    void TearDown() override { env->close(); }

    // show() of the expression, run in the environment.
    std::string eval(const std::string& expression) {
        // Wrapping the expression in a call hands over all its results, so a function returning
        // nothing shows as "none" and one returning nil as "nil:nil". A chunk that fails gives its
        // messages here, which also removes them from later checks.
        if (!env->runString("shown = show(" + expression + ")"))
            return "error: " + StringUtil::wideToUtf8(env->takeErrors());
        return global(env->state(), "shown");
    }

    std::shared_ptr<LocalStorage> storage;
    std::unique_ptr<LuaEnv> env;
    std::shared_ptr<DriverModuleProvider> provider;
    std::shared_ptr<scripttest::RecordingProvider> other;
};

TEST_F(DriverModules, RequireServesProviderModulesOnce) {
    EXPECT_EQ(eval("type(Mogu.require)"), "string:function");
    EXPECT_EQ(eval("Mogu.require('Other.Module')"), "boolean:true");
    EXPECT_EQ(eval("Mogu.require('Other.Module')"), "boolean:true");
    // Two requires, one load: the second returns true without loading the module from its provider
    // again.
    EXPECT_EQ(other->loaded.size(), 1u);
    EXPECT_EQ(eval("Mogu.require('Mogu.LocalStorage')"), "boolean:true");
    EXPECT_EQ(eval("type(Mogu.LocalStorage.get)"), "string:function");
    EXPECT_EQ(eval("Mogu.require('Mogu.ExtensionInfo')"), "boolean:true");
    EXPECT_EQ(eval("Mogu.require('Mogu.ModuleArchive')"), "boolean:true");
    EXPECT_EQ(provider->loadedNames(),
              (std::vector<std::string>{"Other.Module", "Mogu.LocalStorage", "Mogu.ExtensionInfo",
                                        "Mogu.ModuleArchive"}));
    EXPECT_EQ(env->takeErrors(), L"");
}

TEST_F(DriverModules, ServedModulesBuildTheSameTableAgain) {
    ASSERT_TRUE(provider->load(env->state(), "Mogu.LocalStorage"));
    ASSERT_TRUE(env->runString("first = Mogu.LocalStorage"));
    ASSERT_TRUE(provider->load(env->state(), "Mogu.LocalStorage"));
    // Lua compares tables by identity, so a script that kept the first table still holds the
    // current one after a second load.
    EXPECT_EQ(eval("first == Mogu.LocalStorage"), "boolean:true");
    EXPECT_EQ(eval("type(Mogu.require)"), "string:function");
    EXPECT_FALSE(provider->load(env->state(), "Mogu.localstorage"));
    EXPECT_FALSE(provider->load(env->state(), "Mogu.PrinterDriver"));
    // Successful and refused loads alike must leave nothing behind on the Lua stack.
    EXPECT_EQ(lua_gettop(env->state()), 0);
}

TEST_F(DriverModules, ScriptModulesAreFoundAlongTheSearchFolders) {
    // Dots become folders: util.text is util/text.lua, found under script\lua\lib\, while
    // util.other further down is found only from the top of the archive.
    EXPECT_EQ(eval("Mogu.require('util.text')"), "boolean:true");
    EXPECT_EQ(eval("Mogu.require('util.text')"), "boolean:true");
    EXPECT_EQ(global(env->state(), "textRuns"), "1");
    EXPECT_EQ(eval("Mogu.require('helper')"), "boolean:true");
    EXPECT_EQ(global(env->state(), "helperFolder"), "script/lua");
    EXPECT_EQ(eval("Mogu.require('util.other')"), "boolean:true");
    EXPECT_EQ(global(env->state(), "otherFolder"), "util");
    // A name holding ".dll" whose library is not in the archive is a script module too.
    EXPECT_EQ(eval("Mogu.require('x.dll')"), "boolean:true");
    EXPECT_EQ(eval("dllScript"), "boolean:true");
    EXPECT_EQ(env->takeErrors(), L"");
}

TEST_F(DriverModules, DotFoldersAreTakenFromTheCallingModule) {
    // Loaded by folder and file, so the calling module has a known place. Its sibling lies in none
    // of the fixed search folders and is reached through the ".\" entry, which stands for the
    // caller's folder.
    ASSERT_TRUE(env->loadModule(L"script/lua/sub/", L"caller.lua")) << env->takeErrors();
    EXPECT_EQ(eval("siblingLoaded"), "boolean:true");
    EXPECT_EQ(global(env->state(), "siblingFolder"), "script/lua/sub");
    // set_root there: "../../common" from script\lua\sub\ is script\common\.
    EXPECT_EQ(provider->root(), L"script\\common\\");
    // shared.lua lies only under the root just set, so finding it shows that the root is searched
    // as well.
    EXPECT_EQ(eval("Mogu.require('shared')"), "boolean:true");
    EXPECT_EQ(global(env->state(), "sharedFolder"), "script/common");
    EXPECT_EQ(env->takeErrors(), L"");

    provider->setRoot(L"");
    EXPECT_EQ(provider->root(), L"");
    // Slashes become backslashes and a closing one is added.
    provider->setRoot(L"lib/one");
    EXPECT_EQ(provider->root(), L"lib\\one\\");
}

TEST_F(DriverModules, NamesLeavingTheSearchFoldersOrAbsentGiveOneMessage) {
    for (const char* name :
         {"absent", "..\\\\x", "C:\\\\x", "a/../b", "x:stream", "..\\\\helper"}) {
        const std::string text = std::string(name);
        EXPECT_EQ(eval("Mogu.require('" + text + "')"), "boolean:false") << name;
        std::string written;
        // Undoes the Lua escape for the expected message: in C:\\x the first backslash is skipped
        // because another follows, and the second is kept, giving C:\x.
        for (size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\'))
                written += text[i];
        EXPECT_EQ(env->takeErrors(),
                  L"Module cannot be loaded : " + StringUtil::ansiToWide(written) + L"\n")
            << name;
    }
    // An argument that is no string, or none at all, gives false without a message; the number is
    // not turned into a module name.
    EXPECT_EQ(eval("Mogu.require(5)"), "boolean:false");
    EXPECT_EQ(eval("Mogu.require()"), "boolean:false");
    EXPECT_EQ(env->takeErrors(), L"");
}

TEST_F(DriverModules, AModuleThatFailsKeepsItsOwnMessage) {
    EXPECT_EQ(eval("Mogu.require('broken')"), "boolean:false");
    const std::wstring errors = env->takeErrors();
    // The file is found but does not parse, so the message naming the file is kept beside the
    // general one.
    EXPECT_NE(errors.find(L"broken.lua"), std::wstring::npos) << StringUtil::wideToUtf8(errors);
    EXPECT_NE(errors.find(L"Module cannot be loaded : broken\n"), std::wstring::npos)
        << StringUtil::wideToUtf8(errors);
}

TEST_F(DriverModules, PrinterDriverNeedsAPrinter) {
    EXPECT_EQ(eval("Mogu.require('Mogu.PrinterDriver')"), "boolean:false");
    EXPECT_EQ(env->takeErrors(), L"Module cannot be loaded : Mogu.PrinterDriver\n");
    EXPECT_EQ(eval("Mogu.PrinterDriver"), "nil:nil");
}

TEST_F(DriverModules, LocalStorageReadsAndWritesByLocator) {
    ASSERT_EQ(eval("Mogu.require('Mogu.LocalStorage')"), "boolean:true");
    // A value is named either by the second argument or by a path in the locator. Numbers come
    // back as integers: the stored 1.5 reads as 0, while writing 1.9 or -1.9 cuts toward zero to 1
    // and -1.
    struct Case {
        const char* call;
        const char* shown;
    } cases[] = {
        {"S.get('local:gui/main', 'copies')", "number:3"},
        {"S.get('local:gui/main?path=.copies')", "number:3"},
        {"S.get('local:gui/main', 'title')", "string:Main"},
        {"S.get('local:gui/main', 'ratio')", "number:0"},
        {"S.get('local:gui/main', 'list')", "none"},
        {"S.get('local:gui/main', 'group')", "none"},
        {"S.get('local:gui/main', 'nothing')", "none"},
        {"S.get('local:gui/main', 'absent')", "none"},
        {"S.get('layout:basic?path=.title')", "string:Basic"},
        {"S.get('layout:basic/tray?path=.copies')", "none"},
        {"S.get('nothing')", "none"},
        {"S.get()", "none"},
        {"S.set('local:gui/main', 'copies', 2)", "boolean:true"},
        {"S.get('local:gui/main', 'copies')", "number:2"},
        {"S.set('local:gui/main', 'title', 'Other')", "boolean:true"},
        {"S.get('local:gui/main', 'title')", "string:Other"},
        {"S.set('local:gui/main', 'up', 1.9)", "boolean:true"},
        {"S.get('local:gui/main', 'up')", "number:1"},
        {"S.set('local:gui/main', 'down', -1.9)", "boolean:true"},
        {"S.get('local:gui/main', 'down')", "number:-1"},
        {"S.set('local:gui/main', 'table', {})", "boolean:false"},
        {"S.get('local:gui/main', 'table')", "none"},
        {"S.set('local:gui/main')", "boolean:false"},
        {"S.set('temp:.duplex', true)", "boolean:true"},
        {"S.get('temp:.duplex')", "boolean:true"},
        {"S.set('temp:', 'copies', 5)", "boolean:true"},
        {"S.get('temp:?path=.copies')", "number:5"},
        // Forms that cannot be written still report the value as handed over.
        {"S.set('layout:basic?path=.title', 'x')", "boolean:true"},
        {"S.get('layout:basic?path=.title')", "string:Basic"},
        {"S.set('nothing', 1)", "boolean:false"},
        {"S.serialize('local:main')", "boolean:false"},
        {"S.serialize('temp:.duplex')", "boolean:false"},
        {"S.serialize()", "boolean:false"},
        {"S.set('local:../../escape', 'copies', 1)", "boolean:true"},
        {"S.get('local:../../escape', 'copies')", "none"},
        {"S.serialize('local:../../escape')", "boolean:false"},
        {"S.serialize('local:gui/main')", "boolean:true"},
    };
    ASSERT_TRUE(env->runString("S = Mogu.LocalStorage"));
    // The calls share one storage and depend on their order, as reads follow the writes they
    // check. The serialize call that succeeds comes last, so the saved document holds the changes
    // made before it.
    for (const Case& c : cases)
        EXPECT_EQ(eval(c.call), c.shown) << c.call;

    // The saved document is what a new storage reads.
    std::unique_ptr<LocalStorage> reopened = open();
    const Json::Value* main = reopened->getDocument(L"gui", L"main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ((*main)["copies"].asInt(), 2);
    EXPECT_EQ((*main)["title"].asString(), "Other");
}

TEST(DriverModulesWithoutStorage, GetGivesNothingAndSetStillTakesTheValue) {
    LuaEnv env(nullptr);
    ASSERT_TRUE(env.open());
    env.addModuleProvider(DriverModuleProvider::create(&env, nullptr, nullptr, nullptr, L""));
    ASSERT_TRUE(env.runString(std::string(kShow) +
                              "Mogu.require('Mogu.LocalStorage')\n"
                              "a = show(Mogu.LocalStorage.set('temp:.x', 1))\n"
                              "b = show(Mogu.LocalStorage.get('temp:.x'))\n"
                              "c = show(Mogu.LocalStorage.serialize('local:gui/main'))\n"))
        << StringUtil::wideToUtf8(env.takeErrors());
    // Here true means that a value was handed over, not that it was kept, as the read after it
    // shows.
    EXPECT_EQ(global(env.state(), "a"), "boolean:true");
    EXPECT_EQ(global(env.state(), "b"), "none");
    EXPECT_EQ(global(env.state(), "c"), "boolean:false");
    env.close();
}

TEST_F(DriverModules, ExtensionsAndArchiveWithoutAPrinterGiveNothing) {
    ASSERT_EQ(eval("Mogu.require('Mogu.ExtensionInfo')"), "boolean:true");
    ASSERT_EQ(eval("Mogu.require('Mogu.ModuleArchive')"), "boolean:true");
    EXPECT_EQ(eval("Mogu.ExtensionInfo.names()"), "table:0");
    // An empty table and no value are different answers: a name without an entry gives the table,
    // an argument of the wrong type gives nothing.
    EXPECT_EQ(eval("Mogu.ExtensionInfo.get('finisher')"), "table:0");
    EXPECT_EQ(eval("Mogu.ExtensionInfo.get(5)"), "none");
    EXPECT_EQ(eval("Mogu.ModuleArchive.extract('lib/util.dll')"), "none");
    EXPECT_EQ(eval("Mogu.ModuleArchive.extract(5)"), "none");
}

TEST(DriverModuleEntries, SplitAtTheLastSeparatorWithTextOnBothSides) {
    struct Case {
        const wchar_t* text;
        const wchar_t* folder;
        const wchar_t* name;
    } cases[] = {
        {L"lib/util.dll", L"lib", L"util.dll"},
        {L"lib\\util.dll", L"lib", L"util.dll"},
        {L"a/b\\c.dll", L"a\\b", L"c.dll"},
        {L"util.dll", L"", L"util.dll"},
        {L"\\util.dll", L"", L"\\util.dll"},
        {L"lib\\", L"", L"lib\\"},
        {L"", L"", L""},
    };
    for (const Case& c : cases) {
        auto entry = drivermodules::splitEntry(c.text);
        EXPECT_EQ(entry.first, c.folder) << StringUtil::wideToUtf8(c.text);
        EXPECT_EQ(entry.second, c.name) << StringUtil::wideToUtf8(c.text);
    }
}

TEST_F(DriverModules, SearchFoldersTakeNoDuplicates) {
    provider->addSearchFolder(L"extra\\");
    // Already among the default folders, so it is not added again and keeps its place ahead of the
    // new one.
    provider->addSearchFolder(L"script\\lua\\");
    provider->addSearchFolder(L"extra\\");
    EXPECT_EQ(provider->searchFolders(),
              (std::vector<std::wstring>{L"script\\lua\\lib\\", L"script\\lua\\", L"", L".\\",
                                         L"extra\\"}));
}

}  // namespace
