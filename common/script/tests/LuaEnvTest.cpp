/*
 * Tests the environment that runs Lua modules, caches their compiled chunks and collects error
 * messages. With a storage, modules come from the package's archive and their caches lie in the
 * common folder; without one, both are plain files side by side. The storage fixture supplies
 * working and failing modules, and its helpers build caches with a right or wrong head, time or
 * chunk. Tests see which code ran by reading Lua globals, and read messages through takeErrors,
 * which also clears them. The remaining tests cover running text, the libraries opened, module
 * providers and the closed state.
 */
#include "common/script/LuaEnv.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>

#include "common/foundation/DateTime.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/tests/LocalStorageFixture.h"
#include "common/script/tests/ScriptTestSupport.h"

using scripttest::global;

namespace {

const std::wstring kFolder = L"script/lua";

std::vector<unsigned char> bytesOf(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

// An environment over the sample package with script modules of its own in the archive.
class LuaEnvStorage : public storagetest::SamplePackage {
  protected:
    void SetUp() override {
        // The value tells which code ran: the module's source sets source, while the caches made
        // by the tests set something else.
        data.set("script/lua/common.lua", "moduleName = _MODULE\nvalue = 'source'\n");
        data.set("script/lua/broken.lua",
                 "-- a module that fails while running\n"
                 "local x = 1\n\n\n\n\n\n\n\n\n\n"
                 "error('boom')\n");
        data.set("script/lua/syntax.lua", "value = = 1\n");
        data.set("script/lua/tableerror.lua", "error({})\n");
        data.set("script/lua/outer.lua", "nestedLoad('missing.lua')\nerror('outer')\n");
        data.set("script/lua/we\"ird.lua", "moduleName = _MODULE\n");
        storagetest::SamplePackage::SetUp();
        storage = std::shared_ptr<LocalStorage>(open().release());
        env = std::make_unique<LuaEnv>(storage);
        ASSERT_TRUE(env->open());
    }

    std::wstring cachePath(const std::wstring& name) const {
        // The cache has the module's file name with a c added: common.lua is cached as
        // common.luac.
        return storage->getCommonFolder() + L"script\\lua\\" + name + L"c";
    }
    DateTime archiveTime() const { return storage->getReadOnly()->getArchiveTime(); }
    void writeCache(const std::wstring& name, const std::vector<unsigned char>& bytes) {
        // The time has to be set after writing, because writing gives the file the current time,
        // and a cache whose time differs from the archive's is ignored.
        ASSERT_TRUE(StorageFileAccess::writeFile(cachePath(name), bytes));
        ASSERT_TRUE(StorageFileAccess::setFileTime(cachePath(name), archiveTime()));
    }
    // The head of the cache a load of the module leaves: its tag and the digest of its source.
    std::vector<unsigned char> genuineHead(const std::wstring& name) {
        // A separate environment does the load, so the globals and messages of the one under test
        // stay untouched.
        LuaEnv writer(storage);
        EXPECT_TRUE(writer.open());
        // A module that fails leaves no cache, so this helper works only for modules that run
        // without error.
        EXPECT_TRUE(writer.loadModule(kFolder, name)) << writer.takeErrors();
        std::vector<unsigned char> bytes;
        EXPECT_TRUE(StorageFileAccess::readFile(cachePath(name), bytes));
        // Cuts off the chunk and keeps the first 36 bytes.
        bytes.resize(kCacheHeadSize);
        return bytes;
    }
    // A cache recording the digest of the module's source, holding the chunk of the text.
    std::vector<unsigned char> genuineCache(const std::wstring& name, const std::string& text) {
        // The head belongs to the real source but the chunk to another text. The cache is accepted
        // as genuine, and its effect still differs from that of the source.
        std::vector<unsigned char> bytes = genuineHead(name);
        std::vector<unsigned char> chunk = scripttest::compiled(text);
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        return bytes;
    }

    // Four bytes of tag and 32 bytes of digest; the compiled chunk begins at offset 36.
    static constexpr size_t kCacheHeadSize = 4 + 32;

    std::shared_ptr<LocalStorage> storage;
    std::unique_ptr<LuaEnv> env;
};

TEST_F(LuaEnvStorage, MissingModuleIsReportedWithFolderAndName) {
    EXPECT_FALSE(env->loadModule(kFolder, L"missing.lua"));
    EXPECT_EQ(env->takeErrors(), L"File is not found : script/lua/missing.lua\n");
    // The first call has handed over the messages and emptied the list.
    EXPECT_EQ(env->takeErrors(), L"");
}

TEST_F(LuaEnvStorage, ModuleRunsFromSourceAndLeavesItsCompiledChunk) {
    // The folder may be written with backslashes and a trailing separator. The module name seen by
    // the script still uses dots and drops the extension.
    ASSERT_TRUE(env->loadModule(L"script\\lua\\", L"common.lua")) << env->takeErrors();
    EXPECT_EQ(global(env->state(), "moduleName"), "script.lua.common");
    EXPECT_EQ(global(env->state(), "value"), "source");
    ASSERT_TRUE(StorageFileAccess::exists(cachePath(L"common.lua")));
    // The cache takes the archive's time rather than the time of writing; that equality is what a
    // later load checks.
    EXPECT_EQ(StorageFileAccess::getFileTimeOf(cachePath(L"common.lua")), archiveTime());
    // No module is current once the load has returned.
    EXPECT_EQ(env->currentModule(), std::make_pair(std::wstring(), std::wstring()));
}

TEST_F(LuaEnvStorage, CacheRecordingTheSourcesDigestIsUsedInsteadOfTheSource) {
    // The argument is built first, and building it leaves a real cache on disk. The write then
    // replaces that with the altered one.
    writeCache(L"common.lua", genuineCache(L"common.lua", "value = 'cached'"));
    ASSERT_TRUE(env->loadModule(kFolder, L"common.lua"));
    EXPECT_EQ(global(env->state(), "value"), "cached");
}

// Scripts come from the driver archive only: the user's storage cannot replace one or add one.
TEST_F(LuaEnvStorage, ScriptsInTheUsersStorageAreIgnored) {
    ASSERT_TRUE(storage->writeFile(bytesOf("value = 'planted'"), kFolder, L"common.lua"));
    ASSERT_TRUE(storage->writeFile(bytesOf("value = 'planted'"), kFolder, L"extra.lua"));
    // Makes sure that the planted file is really there; otherwise the checks below would hold
    // merely because nothing had been planted.
    ASSERT_TRUE(storage->exists(kFolder, L"common.lua", 1));
    ASSERT_TRUE(env->loadModule(kFolder, L"common.lua")) << env->takeErrors();
    EXPECT_EQ(global(env->state(), "value"), "source");
    // This module exists in the user's storage alone, so it is reported as missing.
    EXPECT_FALSE(env->loadModule(kFolder, L"extra.lua"));
    EXPECT_EQ(env->takeErrors(), L"File is not found : script/lua/extra.lua\n");
    EXPECT_EQ(global(env->state(), "value"), "source");
}

// A cache that does not record the digest of the archive's source is never run: it is
// ignored and replaced by the source's.
TEST_F(LuaEnvStorage, ForeignStaleOrDamagedCacheIsIgnoredAndRewritten) {
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        int secondsOff;
    };
    const std::vector<unsigned char> genuine = genuineCache(L"common.lua", "value = 'cached'");
    auto truncated = genuine;
    // Keeps the head and half of the chunk: a chunk of 100 bytes would leave 36 + 50 = 86.
    truncated.resize(kCacheHeadSize + (genuine.size() - kCacheHeadSize) / 2);
    auto otherDigest = genuine;
    // Flips one bit in the last byte of the digest, at index 35. Tag, chunk and time stay right,
    // so only the comparison of digests can reject this cache.
    otherDigest[kCacheHeadSize - 1] ^= 1;
    auto noChunk = genuineHead(L"common.lua");
    // Has a valid head but Lua source text behind it, which must not be accepted in place of a
    // compiled chunk.
    auto asText = noChunk;
    for (char c : std::string("value = 'cached as text'"))
        asText.push_back(static_cast<unsigned char>(c));
    const Case cases[] = {
        {"plain chunk of the archive time", scripttest::compiled("value = 'cached'"), 0},
        {"digest of another source", otherDigest, 0},
        {"one second late", genuine, 1},
        {"one second early", genuine, -1},
        {"truncated chunk", truncated, 0},
        {"digest without a chunk", noChunk, 0},
        {"text after the digest", asText, 0},
        {"empty file", {}, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(StorageFileAccess::writeFile(cachePath(L"common.lua"), c.bytes));
        // Shifts the time by the case's offset; with zero it matches the archive, so that the
        // content alone has to cause the rejection.
        ASSERT_TRUE(StorageFileAccess::setFileTime(
            cachePath(L"common.lua"), storagetest::shifted(archiveTime(), c.secondsOff)));
        ASSERT_TRUE(env->loadModule(kFolder, L"common.lua")) << c.what;
        EXPECT_EQ(global(env->state(), "value"), "source") << c.what;
        // Rejecting a cache is silent, since the source then runs normally.
        EXPECT_EQ(env->takeErrors(), L"") << c.what;
        EXPECT_EQ(StorageFileAccess::getFileTimeOf(cachePath(L"common.lua")), archiveTime())
            << c.what;
        std::vector<unsigned char> rewritten;
        ASSERT_TRUE(StorageFileAccess::readFile(cachePath(L"common.lua"), rewritten));
        // In the two cases with a shifted time the head was already right, so the difference comes
        // from the chunk, which is now compiled from the source.
        EXPECT_NE(rewritten, c.bytes) << c.what;
        // The rewritten cache records the digest of the source.
        rewritten.resize(kCacheHeadSize);
        EXPECT_EQ(rewritten, noChunk) << c.what;
    }
}

TEST_F(LuaEnvStorage, RunTimeErrorIsReportedByLineAndLeavesNoCache) {
    // The report has the module's path, the line with the message and a blank line. A module that
    // fails while running is not cached, so the next load starts from its source again.
    EXPECT_FALSE(env->loadModule(kFolder, L"broken.lua"));
    EXPECT_EQ(env->takeErrors(), L"script/lua/broken.lua :\nLine 12: boom\n\n");
    EXPECT_FALSE(StorageFileAccess::exists(cachePath(L"broken.lua")));
}

TEST_F(LuaEnvStorage, FailingCachedChunkFallsBackToTheSource) {
    // This cache passes the check of its head and fails only when it runs. The load then runs the
    // source and succeeds, yet keeps the message, so a successful load may still leave errors to
    // take.
    writeCache(L"common.lua", genuineCache(L"common.lua", "error('cached chunk fails')"));
    ASSERT_TRUE(env->loadModule(kFolder, L"common.lua"));
    EXPECT_EQ(global(env->state(), "value"), "source");
    // The failure of the cached chunk is reported; the rewritten cache is the source's.
    EXPECT_NE(env->takeErrors().find(L"cached chunk fails"), std::wstring::npos);
    // The cache now holds the source's chunk, so a second load has nothing to report.
    ASSERT_TRUE(env->loadModule(kFolder, L"common.lua"));
    EXPECT_EQ(env->takeErrors(), L"");
}

TEST_F(LuaEnvStorage, SyntaxErrorIsReportedByLine) {
    EXPECT_FALSE(env->loadModule(kFolder, L"syntax.lua"));
    // Lua 5.2 wording of the parser's message.
    EXPECT_EQ(env->takeErrors(),
              L"script/lua/syntax.lua :\nLine 1: unexpected symbol near '='\n\n");
    // The source never compiled, so there is no chunk to store.
    EXPECT_FALSE(StorageFileAccess::exists(cachePath(L"syntax.lua")));
}

// The script raises a table instead of a text. The load fails with no message, so callers have to
// go by the returned value and not by the list of errors.
TEST_F(LuaEnvStorage, ErrorValueThatIsNoStringRecordsNothing) {
    EXPECT_FALSE(env->loadModule(kFolder, L"tableerror.lua"));
    EXPECT_EQ(env->takeErrors(), L"");
}

TEST_F(LuaEnvStorage, ModuleNameIsQuotedIntoItsPrefixLine) {
    // The name is placed in a quoted Lua string on a line put before the source. Without escaping,
    // the quote in it would end that string early and break the module.
    ASSERT_TRUE(env->loadModule(kFolder, L"we\"ird.lua")) << env->takeErrors();
    EXPECT_EQ(global(env->state(), "moduleName"), "script.lua.we\"ird");
}

// A module that loads another while it runs, as the driver's require does.
LuaEnv* nestingEnv = nullptr;
// Filled during the nested call, because the current module is already cleared when the outer load
// returns.
std::pair<std::wstring, std::wstring> moduleSeenByNested;

// A plain Lua C function has no access to the test's members, so it reaches the environment
// through the global pointer, which has to be set before the script runs. It returns the outcome
// as a boolean instead of raising an error, which lets the outer script continue.
int nestedLoad(lua_State* state) {
    moduleSeenByNested = nestingEnv->currentModule();
    std::string name = luaL_checkstring(state, 1);
    lua_pushboolean(state,
                    nestingEnv->loadModule(L"script/lua/", std::wstring(name.begin(), name.end())));
    return 1;
}

TEST_F(LuaEnvStorage, NestedLoadKeepsTheOuterRunsMessages) {
    nestingEnv = env.get();
    lua_register(env->state(), "nestedLoad", nestedLoad);
    // This message must be gone afterwards: an outermost load starts with an empty list, while a
    // nested one adds to the list of the run around it.
    env->addError(L"left from an earlier run");
    EXPECT_FALSE(env->loadModule(kFolder, L"outer.lua"));
    EXPECT_EQ(moduleSeenByNested,
              std::make_pair(std::wstring(L"script/lua/"), std::wstring(L"outer.lua")));
    EXPECT_EQ(env->takeErrors(),
              L"File is not found : script/lua/missing.lua\n"
              L"script/lua/outer.lua :\nLine 2: outer\n\n");
    // The environment ends with the test, so the pointer must not outlast it.
    nestingEnv = nullptr;
}

// The second load clears the message of the first. With a and b added the list holds three
// entries, and dropping one removes b, leaving the missing file and a.
TEST_F(LuaEnvStorage, DropErrorsRemovesTheNewestMessages) {
    env->loadModule(kFolder, L"first.lua");
    env->loadModule(kFolder, L"missing.lua");
    env->addError(L"a");
    env->addError(L"b");
    env->dropErrors(1);
    EXPECT_EQ(env->takeErrors(), L"File is not found : script/lua/missing.lua\na\n");
    env->addError(L"a");
    env->addError(L"b");
    // Asking for more than the two messages present just empties the list.
    env->dropErrors(5);
    EXPECT_EQ(env->takeErrors(), L"");
    env->addError(L"a");
    env->dropErrors(LuaEnv::allErrors);
    EXPECT_EQ(env->takeErrors(), L"");
}

TEST(LuaEnvText, RunStringReportsTheLineWithoutAModule) {
    LuaEnv env(nullptr);
    ASSERT_TRUE(env.open());
    EXPECT_TRUE(env.runString("x = 1 + 1"));
    EXPECT_EQ(global(env.state(), "x"), "2");
    EXPECT_FALSE(env.runString("x = = 1"));
    // Text that is run directly has no module, so the report starts at the line number without a
    // heading.
    EXPECT_EQ(env.takeErrors(), L"Line 1: unexpected symbol near '='\n\n");
    // Level 0 tells Lua to add no position to the message, so there is no line to report.
    EXPECT_FALSE(env.runString("error('plain', 0)"));
    EXPECT_EQ(env.takeErrors(), L"plain\n\n");
}

TEST(LuaEnvText, StatesOpenExactlyTheEightStandardLibraries) {
    LuaEnv env(nullptr);
    ASSERT_TRUE(env.open());
    ASSERT_TRUE(
        env.runString("kinds = type(string) .. type(table) .. type(io) .. type(os) .. type(math) .."
                      " type(debug) .. type(package) .. type(print)\n"
                      "extra = type(coroutine) .. type(bit32)"));
    // Seven tables for the libraries with a table of their own, and one function, print, for the
    // base library. Coroutine and bit32 are not opened, so scripts cannot use them.
    EXPECT_EQ(global(env.state(), "kinds"), "tabletabletabletabletabletabletablefunction");
    EXPECT_EQ(global(env.state(), "extra"), "nilnil");
}

TEST(LuaEnvText, ClosedEnvironmentLoadsNothing) {
    // Without open there is no Lua state; each kind of load has to answer false instead of using
    // one.
    LuaEnv env(nullptr);
    EXPECT_FALSE(env.runString("x = 1"));
    EXPECT_FALSE(env.loadModule(L"a", L"b.lua"));
    EXPECT_FALSE(env.loadFromProvider("Bit"));
}

TEST(LuaEnvProviders, FirstProviderOfANameWinsAndCloseDetachesAll) {
    LuaEnv env(nullptr);
    auto closedTime = std::make_shared<scripttest::RecordingProvider>(
        std::vector<std::string>{"Shared"}, "closed");
    // A provider added while the environment is closed is not kept for later: it is never
    // attached, and after open its name is still unknown.
    env.addModuleProvider(closedTime);
    EXPECT_EQ(closedTime->attached, 0);

    ASSERT_TRUE(env.open());
    EXPECT_FALSE(env.loadFromProvider("Shared"));
    auto first = std::make_shared<scripttest::RecordingProvider>(
        std::vector<std::string>{"Shared", "OnlyFirst"}, "first");
    auto second = std::make_shared<scripttest::RecordingProvider>(
        std::vector<std::string>{"Shared", "OnlySecond"}, "second");
    env.addModuleProvider(first);
    env.addModuleProvider(second);
    EXPECT_EQ(first->attached, 1);
    EXPECT_EQ(second->attached, 1);

    // Both providers offer this name, and the one added first serves it. Being second does not
    // hide the names that only the second offers.
    EXPECT_TRUE(env.loadFromProvider("Shared"));
    EXPECT_EQ(global(env.state(), "servedBy"), "first");
    EXPECT_TRUE(env.loadFromProvider("OnlySecond"));
    EXPECT_EQ(global(env.state(), "servedBy"), "second");
    // Names are compared with their case, and an unknown one gives false without recording an
    // error.
    EXPECT_FALSE(env.loadFromProvider("shared"));
    EXPECT_EQ(env.takeErrors(), L"");

    // Closing detaches each attached provider once and forgets it, so providers have to be added
    // again after the environment is reopened.
    env.close();
    EXPECT_EQ(first->detached, 1);
    EXPECT_EQ(second->detached, 1);
    EXPECT_EQ(closedTime->detached, 0);
    EXPECT_FALSE(env.loadFromProvider("Shared"));
    ASSERT_TRUE(env.open());
    EXPECT_FALSE(env.loadFromProvider("Shared"));
}

// Without a storage, modules are script files of the file system, cached beside themselves.
TEST(LuaEnvFiles, ModuleFileRunsWithoutPrefixAndIsCachedAtItsOwnTime) {
    const std::wstring folder = L"C:\\Scripts";
    ASSERT_TRUE(StorageFileAccess::writeFile(
        folder + L"\\plain.lua", bytesOf("#!/usr/bin/lua\nvalue = _MODULE or 'no prefix'\n")));
    LuaEnv env(nullptr);
    ASSERT_TRUE(env.open());
    ASSERT_TRUE(env.loadModule(folder, L"plain.lua")) << env.takeErrors();
    // Modules of the file system get no line put before them, so _MODULE is nil and the script
    // takes its own default. The first line, starting with #, is no Lua and has to be skipped.
    EXPECT_EQ(global(env.state(), "value"), "no prefix");
    const std::wstring cache = folder + L"\\plain.luac";
    ASSERT_TRUE(StorageFileAccess::exists(cache));
    // There is no archive here, so the script file's own time marks the cache as current.
    EXPECT_EQ(StorageFileAccess::getFileTimeOf(cache),
              StorageFileAccess::getFileTimeOf(folder + L"\\plain.lua"));

    EXPECT_FALSE(env.loadModule(folder, L"absent.lua"));
    // The message uses forward slashes although the folder was given with backslashes.
    EXPECT_EQ(env.takeErrors(), L"File is not found : C:/Scripts/absent.lua\n");
}

// The skipped '#' line still counts: an error on the file's second line names line 2.
TEST(LuaEnvFiles, ErrorAfterAHashLineNamesTheFilesOwnLine) {
    const std::wstring folder = L"C:\\Scripts";
    ASSERT_TRUE(StorageFileAccess::writeFile(folder + L"\\hashed.lua",
                                             bytesOf("#!/usr/bin/lua\nerror('two')\n")));
    LuaEnv env(nullptr);
    ASSERT_TRUE(env.open());
    EXPECT_FALSE(env.loadModule(folder, L"hashed.lua"));
    const std::wstring errors = env.takeErrors();
    EXPECT_NE(errors.find(L":2: two"), std::wstring::npos) << errors;
}

TEST(LuaEnvFiles, PrecompiledSourceFileIsRefused) {
    const std::wstring folder = L"C:\\Scripts\\";
    // Compiled chunks are accepted as caches but not as module sources, not even well-formed ones.
    // The nil below shows that the chunk did not run.
    ASSERT_TRUE(StorageFileAccess::writeFile(folder + L"binary.lua",
                                             scripttest::compiled("value = 'binary'")));
    LuaEnv env(nullptr);
    ASSERT_TRUE(env.open());
    EXPECT_FALSE(env.loadModule(folder, L"binary.lua"));
    EXPECT_EQ(global(env.state(), "value"), "nil");
    EXPECT_NE(env.takeErrors().find(L"binary chunk"), std::wstring::npos);
    EXPECT_FALSE(StorageFileAccess::exists(folder + L"binary.luac"));
}

}  // namespace
