// One Lua state through which the driver runs scripts: the module providers that serve named
// modules, script modules loaded from the driver archive (never from the user's or the shared
// storage) or the file system with a cache of their compiled chunks, and the error messages
// collected for the caller to show. A cache file stands in for its source only while it
// records the digest of exactly that source: Lua does not verify bytecode, and the cache
// folder is shared.
//
// No locking: an environment is used by one thread at a time. Scripts see the base, package,
// table, io, os, string, math and debug libraries.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/foundation/DateTime.h"
#include "common/script/ModuleProvider.h"

struct lua_State;
class LocalStorage;

class LuaEnv {
  public:
    // Counts for dropErrors: every message.
    static constexpr uint32_t allErrors = 0xFFFFFFFFu;

    // Without a storage, modules come only from the file system.
    explicit LuaEnv(std::shared_ptr<LocalStorage> storage);
    virtual ~LuaEnv();
    LuaEnv(const LuaEnv&) = delete;
    LuaEnv& operator=(const LuaEnv&) = delete;

    // False, the environment left closed, when no state can be made.
    bool open();
    // Closes the state, detaches and drops every provider; errors and module stack stay.
    void close();
    lua_State* state() const { return state_; }

    // Ignored while closed. A name keeps the provider that registered it first.
    void addModuleProvider(const std::shared_ptr<ModuleProvider>& provider);
    // What the provider of the name answers; false for a name nobody serves. Records nothing.
    bool loadFromProvider(const std::string& name);

    // Runs the script module (the folder with either separator, the name with its extension).
    bool loadModule(const std::wstring& folder, const std::wstring& name);
    bool runString(const std::string& chunk);

    // (folder, name) of the module being loaded, innermost; two empty texts when none.
    std::pair<std::wstring, std::wstring> currentModule() const;

    // Every message, oldest first, each followed by "\n"; the list is empty afterwards.
    std::wstring takeErrors();
    void addError(const std::wstring& message);
    // The newest message; empty when there is none.
    std::wstring lastError() const { return errors_.empty() ? std::wstring() : errors_.back(); }
    // Removes up to count of the newest messages; allErrors removes them all.
    void dropErrors(uint32_t count);

    const std::shared_ptr<LocalStorage>& storage() const { return storage_; }
    // Where providers' closures find the storage reference (it outlives them).
    const std::shared_ptr<LocalStorage>* storageLocation() const { return &storage_; }

  private:
    struct ModuleEntry {
        std::wstring folder;  // '/' separators, ending with '/' unless empty
        std::wstring name;
    };
    // A chunk to run: its script text, the name Lua reports it by, and the digest of the
    // text that a compiled-chunk cache must record to stand in for it (empty: no cache).
    struct ChunkSource {
        std::string text;
        std::string chunkName;
        std::string digest;
        bool readable = true;
    };
    class Nesting;
    class ModuleScope;

    bool findSource(const ModuleEntry& entry, ChunkSource& source) const;
    bool loadFromCache(const std::wstring& cachePath, const std::string& digest);
    bool runChunk(const ChunkSource& source, const std::wstring& cachePath);
    bool loadChunk(const ChunkSource& source);
    void writeCompiledChunk(const std::wstring& cachePath, const std::string& digest);
    bool loadCompiledChunk(const std::wstring& cachePath, const std::string& digest);
    DateTime referenceTime() const;
    void recordError();

    std::wstring cachePathOf(const ModuleEntry& entry) const;
    static std::string moduleNameOf(const ModuleEntry& entry);
    static std::string moduleChunkText(const ModuleEntry& entry,
                                       const std::vector<unsigned char>& bytes);

    lua_State* state_ = nullptr;
    std::list<std::wstring> errors_;
    int32_t depth_ = 0;
    std::vector<std::shared_ptr<ModuleProvider>> providers_;
    std::map<std::string, std::shared_ptr<ModuleProvider>> modules_;
    std::shared_ptr<LocalStorage> storage_;
    std::vector<ModuleEntry> moduleStack_;
};
