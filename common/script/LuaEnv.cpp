#include "common/script/LuaEnv.h"

#include <boost/xpressive/xpressive_dynamic.hpp>
#include <luabind/luabind.hpp>

#include <lua.hpp>

#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/foundation/LocalStorage.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/StringUtil.h"

namespace {

// The standard libraries scripts get. Lua 5.2's luaL_openlibs would add coroutine and bit32,
// which 5.1 scripts of the driver never see.
int openStandardLibraries(lua_State* state) {
    static const luaL_Reg libraries[] = {
        {"_G", luaopen_base},
        {LUA_LOADLIBNAME, luaopen_package},
        {LUA_TABLIBNAME, luaopen_table},
        {LUA_IOLIBNAME, luaopen_io},
        {LUA_OSLIBNAME, luaopen_os},
        {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math},
        {LUA_DBLIBNAME, luaopen_debug},
    };
    for (const luaL_Reg& library : libraries) {
        luaL_requiref(state, library.name, library.func, 1);
        lua_pop(state, 1);
    }
    return 0;
}

int appendDumped(lua_State*, const void* data, size_t size, void* buffer) {
    try {
        auto* bytes = static_cast<std::vector<unsigned char>*>(buffer);
        const auto* first = static_cast<const unsigned char*>(data);
        bytes->insert(bytes->end(), first, first + size);
        return 0;
    } catch (...) {
        return 1;
    }
}

// A cache file: this tag, the SHA-256 digest of the text the chunk was compiled from, then the
// dumped chunk.
constexpr char kCacheTag[4] = {'Q', 'L', 'C', '1'};
constexpr size_t kDigestSize = 32;
constexpr size_t kCacheHeaderSize = sizeof kCacheTag + kDigestSize;

// The digest of a chunk's text; empty when it cannot be computed (the chunk is then not cached).
std::string digestOf(const std::string& text) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(
            BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
        return std::string();
    std::string digest(kDigestSize, '\0');
    auto* input = reinterpret_cast<PUCHAR>(const_cast<char*>(text.data()));
    const NTSTATUS status =
        text.size() > 0xFFFFFFFFu
            ? STATUS_INVALID_PARAMETER
            : BCryptHash(algorithm, nullptr, 0, input, static_cast<ULONG>(text.size()),
                         reinterpret_cast<PUCHAR>(&digest[0]), kDigestSize);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return BCRYPT_SUCCESS(status) ? digest : std::string();
}

// Whether the cache file records exactly this digest.
bool recordsDigest(const std::vector<unsigned char>& bytes, const std::string& digest) {
    return digest.size() == kDigestSize && bytes.size() > kCacheHeaderSize &&
           std::memcmp(bytes.data(), kCacheTag, sizeof kCacheTag) == 0 &&
           std::memcmp(bytes.data() + sizeof kCacheTag, digest.data(), kDigestSize) == 0;
}

// Hands the cached chunk over in one piece, then reports the end.
struct CacheReader {
    const unsigned char* bytes;
    size_t size;
    bool delivered;
};

const char* readCache(lua_State*, void* data, size_t* size) {
    auto* reader = static_cast<CacheReader*>(data);
    if (reader->delivered) {
        *size = 0;
        return nullptr;
    }
    reader->delivered = true;
    *size = reader->size;
    return reinterpret_cast<const char*>(reader->bytes);
}

// A script file as Lua's own file loader reads it: a UTF-8 byte-order mark and a first line
// starting with '#' are skipped, the line's end kept so that line numbers stay the file's.
std::string scriptFileText(const std::vector<unsigned char>& bytes) {
    std::string text(bytes.begin(), bytes.end());
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    if (!text.empty() && text[0] == '#')
        text.erase(0, std::min(text.find('\n'), text.size()));
    return text;
}

// The module name as a Lua string literal: the name comes from file and module names, so
// quotes, backslashes and line ends must not end the literal or the prefix line.
std::string quoted(const std::string& text) {
    std::string literal = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            literal += '\\';
            literal += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03u", static_cast<unsigned>(c));
            literal += escape;
        } else {
            literal += static_cast<char>(c);
        }
    }
    return literal + "\"";
}

// A load or run error of a text chunk: the bracketed chunk name, ':', the line and the
// description (Lua 5.1 and 5.2 write them alike).
const boost::xpressive::wsregex& chunkErrorPattern() {
    static const boost::xpressive::wsregex pattern =
        boost::xpressive::wsregex::compile(L"^\\[string \".*\"\\]:(\\d+:.*)$");
    return pattern;
}

std::wstring nativePath(const std::wstring& folder, const std::wstring& name) {
    return StringUtil::appendSeparator(StringUtil::replaceChar(folder, L'/', L'\\'), L'\\') + name;
}

}  // namespace

// One module load or chunk run in progress: the outermost one starts with no messages.
class LuaEnv::Nesting {
  public:
    explicit Nesting(LuaEnv& env) : env_(env) {
        if (env_.depth_ == 0)
            env_.errors_.clear();
        ++env_.depth_;
    }
    ~Nesting() { --env_.depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

  private:
    LuaEnv& env_;
};

// The module being loaded, on the module stack for the life of the object.
class LuaEnv::ModuleScope {
  public:
    ModuleScope(LuaEnv& env, ModuleEntry entry) : env_(env) {
        env_.moduleStack_.push_back(std::move(entry));
    }
    ~ModuleScope() { env_.moduleStack_.pop_back(); }
    ModuleScope(const ModuleScope&) = delete;
    ModuleScope& operator=(const ModuleScope&) = delete;
    const ModuleEntry& entry() const { return env_.moduleStack_.back(); }

  private:
    LuaEnv& env_;
};

LuaEnv::LuaEnv(std::shared_ptr<LocalStorage> storage) : storage_(std::move(storage)) {}

LuaEnv::~LuaEnv() {
    close();
}

bool LuaEnv::open() {
    if (state_)
        return true;
    lua_State* state = luaL_newstate();
    if (!state)
        return false;
    lua_pushcfunction(state, openStandardLibraries);
    if (lua_pcall(state, 0, 0, 0) != LUA_OK) {
        lua_close(state);
        return false;
    }
    try {
        luabind::open(state);
    } catch (...) {
        lua_close(state);
        return false;
    }
    state_ = state;
    return true;
}

void LuaEnv::close() {
    if (state_) {
        lua_close(state_);
        state_ = nullptr;
    }
    for (const auto& provider : providers_)
        provider->detach();
    providers_.clear();
    modules_.clear();
}

void LuaEnv::addModuleProvider(const std::shared_ptr<ModuleProvider>& provider) {
    if (!state_ || !provider)
        return;
    provider->attach(state_);
    providers_.push_back(provider);
    for (const std::string& name : provider->names())
        modules_.emplace(name, provider);
}

bool LuaEnv::loadFromProvider(const std::string& name) {
    auto found = modules_.find(name);
    if (found == modules_.end() || !state_)
        return false;
    return found->second->load(state_, name);
}

// The source is read first: a cache stands in for it only when it records the source's digest.
bool LuaEnv::loadModule(const std::wstring& folder, const std::wstring& name) {
    if (!state_)
        return false;
    Nesting nesting(*this);
    std::wstring storedFolder = StringUtil::replaceChar(folder, L'\\', L'/');
    ModuleScope scope(*this, {StringUtil::appendSeparator(storedFolder, L'/'), name});
    ChunkSource source;
    if (!findSource(scope.entry(), source)) {
        addError(L"File is not found : " + scope.entry().folder + scope.entry().name);
        return false;
    }
    std::wstring cachePath = cachePathOf(scope.entry());
    if (loadFromCache(cachePath, source.digest))
        return true;
    return runChunk(source, cachePath);
}

bool LuaEnv::runString(const std::string& chunk) {
    if (!state_)
        return false;
    std::string text = chunk.substr(0, std::strlen(chunk.c_str()));
    return runChunk({text, text, std::string()}, L"");
}

std::pair<std::wstring, std::wstring> LuaEnv::currentModule() const {
    if (moduleStack_.empty())
        return {};
    return {moduleStack_.back().folder, moduleStack_.back().name};
}

std::wstring LuaEnv::takeErrors() {
    std::wstring text;
    for (const std::wstring& message : errors_)
        text += message + L"\n";
    errors_.clear();
    return text;
}

void LuaEnv::addError(const std::wstring& message) {
    errors_.push_back(message);
}

void LuaEnv::dropErrors(uint32_t count) {
    if (count == allErrors) {
        errors_.clear();
        return;
    }
    for (; count > 0 && !errors_.empty(); --count)
        errors_.pop_back();
}

// With a storage, sources come from the driver archive's layer only (its base entry, else an
// installed extension's): the user's and the shared storage are writable by others.
bool LuaEnv::findSource(const ModuleEntry& entry, ChunkSource& source) const {
    std::vector<unsigned char> bytes;
    if (storage_) {
        auto archive = storage_->getReadOnly();
        if (!archive || !archive->readFile(bytes, entry.folder, entry.name, L""))
            return false;
        source.text = moduleChunkText(entry, bytes);
        source.chunkName = source.text;
    } else {
        std::wstring path = nativePath(entry.folder, entry.name);
        if (!StorageFileAccess::exists(path))
            return false;
        source.chunkName = "@" + StringUtil::wideToAnsi(path);
        // An unreadable file fails when it is run, with the error of its chunk.
        source.readable = StorageFileAccess::readFile(path, bytes);
        if (!source.readable)
            return true;
        source.text = scriptFileText(bytes);
    }
    source.digest = digestOf(source.text);
    return true;
}

// A cached chunk that fails while running is recorded and the module is run from its source.
bool LuaEnv::loadFromCache(const std::wstring& cachePath, const std::string& digest) {
    if (digest.empty() || !StorageFileAccess::exists(cachePath) ||
        !loadCompiledChunk(cachePath, digest))
        return false;
    if (lua_pcall(state_, 0, LUA_MULTRET, 0) == LUA_OK)
        return true;
    recordError();
    return false;
}

bool LuaEnv::runChunk(const ChunkSource& source, const std::wstring& cachePath) {
    Nesting nesting(*this);
    bool succeeded = loadChunk(source);
    if (succeeded) {
        if (!cachePath.empty() && !source.digest.empty() && lua_isfunction(state_, -1) &&
            !lua_iscfunction(state_, -1))
            writeCompiledChunk(cachePath, source.digest);
        succeeded = lua_pcall(state_, 0, LUA_MULTRET, 0) == LUA_OK;
    }
    if (!succeeded) {
        // A broken chunk is never reused.
        if (!cachePath.empty())
            StorageFileAccess::remove(cachePath);
        recordError();
    }
    return succeeded;
}

// Sources load as text only: precompiled chunks come from the host's own cache alone.
bool LuaEnv::loadChunk(const ChunkSource& source) {
    if (!source.readable) {
        lua_pushstring(state_, ("cannot read " + source.chunkName.substr(1)).c_str());
        return false;
    }
    return luaL_loadbufferx(state_, source.text.data(), source.text.size(),
                            source.chunkName.c_str(), "t") == LUA_OK;
}

void LuaEnv::writeCompiledChunk(const std::wstring& cachePath, const std::string& digest) {
    std::vector<unsigned char> chunk;
    if (lua_dump(state_, appendDumped, &chunk) != 0 || chunk.empty())
        return;
    std::vector<unsigned char> bytes(kCacheHeaderSize + chunk.size());
    auto next = std::copy(kCacheTag, kCacheTag + sizeof kCacheTag, bytes.begin());
    next = std::copy(digest.begin(), digest.end(), next);
    std::copy(chunk.begin(), chunk.end(), next);
    if (StorageFileAccess::writeFile(cachePath, bytes))
        StorageFileAccess::setFileTime(cachePath, referenceTime());
}

bool LuaEnv::loadCompiledChunk(const std::wstring& cachePath, const std::string& digest) {
    if (StorageFileAccess::getFileTimeOf(cachePath) != referenceTime())
        return false;
    std::vector<unsigned char> bytes;
    if (!StorageFileAccess::readFile(cachePath, bytes) || !recordsDigest(bytes, digest))
        return false;
    CacheReader reader{bytes.data() + kCacheHeaderSize, bytes.size() - kCacheHeaderSize, false};
    std::string chunkName = StringUtil::wideToAnsi(cachePath);
    if (lua_load(state_, readCache, &reader, chunkName.c_str(), "b") != LUA_OK) {
        lua_pop(state_, 1);
        return false;
    }
    return true;
}

// A cache stays valid while the archive, or without a storage the source file, keeps its time.
DateTime LuaEnv::referenceTime() const {
    if (storage_) {
        auto readOnly = storage_->getReadOnly();
        return readOnly ? readOnly->getArchiveTime() : DateTime();
    }
    if (moduleStack_.empty())
        return DateTime();
    return StorageFileAccess::getFileTimeOf(
        nativePath(moduleStack_.back().folder, moduleStack_.back().name));
}

void LuaEnv::recordError() {
    bool isText = lua_type(state_, -1) == LUA_TSTRING;
    std::string text = isText ? lua_tostring(state_, -1) : "";
    lua_pop(state_, 1);
    if (!isText)
        return;
    std::wstring message;
    if (!moduleStack_.empty())
        message = moduleStack_.back().folder + moduleStack_.back().name + L" :\n";
    std::wstring description = StringUtil::ansiToWide(text);
    boost::xpressive::wsmatch match;
    if (boost::xpressive::regex_match(description, match, chunkErrorPattern()))
        message += L"Line " + match[1].str() + L"\n";
    else
        message += description + L"\n";
    addError(message);
}

std::wstring LuaEnv::cachePathOf(const ModuleEntry& entry) const {
    std::wstring path = nativePath(entry.folder, entry.name) + L"c";
    if (storage_)
        path = storage_->getCommonFolder() + path;
    return path;
}

// "script/lua/" and "common.lua" give "script.lua.common".
std::string LuaEnv::moduleNameOf(const ModuleEntry& entry) {
    std::wstring name = entry.folder + entry.name;
    size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos)
        name.erase(dot);
    return StringUtil::wideToAnsi(StringUtil::replaceChar(name, L'/', L'.'));
}

// The prefix stands on the module's first line, so Lua's line numbers are the file's.
std::string LuaEnv::moduleChunkText(const ModuleEntry& entry,
                                    const std::vector<unsigned char>& bytes) {
    std::string text(bytes.begin(), bytes.end());
    text.erase(std::min(text.find('\0'), text.size()));
    return "local _MODULE = " + quoted(moduleNameOf(entry)) + "    " + text;
}
