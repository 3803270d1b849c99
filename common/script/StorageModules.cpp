// Mogu.LocalStorage (settings values by locator), Mogu.ExtensionInfo (the installed
// extensions) and Mogu.ModuleArchive (entries of the plug-in archive as local files).
#include <lua.hpp>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "common/foundation/ExtensionInfo.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/StringUtil.h"
#include "common/script/DriverModuleProvider.h"
#include "common/script/LuaArguments.h"
#include "common/script/LuaGuard.h"
#include "common/script/LuaTableBuilder.h"
#include "common/script/ResourceResolver.h"
#include "driver/ui/mono/ddi/interface/services/DataFileLocator.h"

namespace {

// A script function finds its native object here: the pointer that the build function gave to
// beginTable for the module's table arrives as the first upvalue. It is untyped, so the cast in
// each script function must match the pointer type passed in the build function; change both
// together. Callers test the result for null before they use it.
void* upvalueOf(lua_State* state) {
    LuaArguments upvalues(state);
    upvalues.setMode(LuaArguments::Upvalues);
    return upvalues.read(1).firstPointer();
}

// A value that is not a string is the empty text.
std::wstring textOf(const LuaValue& value) {
    const char* text = value.string();
    return text != nullptr ? StringUtil::ansiToWide(text) : std::wstring();
}

// The first argument, with "?path=." and the second appended when there is a path.
std::wstring locatorOf(const LuaArguments& arguments, bool withPath) {
    std::wstring locator = textOf(arguments.at(0));
    if (withPath)
        locator += L"?path=." + textOf(arguments.at(1));
    return locator;
}

// The pointer leads to the shared_ptr, not to the storage itself, so each script call works with
// whatever storage the handle holds at that moment. A null pointer gives a resolver over an empty
// handle.
ResourceResolver resolverOf(void* storage) {
    return ResourceResolver(storage != nullptr
                                ? *static_cast<const std::shared_ptr<LocalStorage>*>(storage)
                                : std::shared_ptr<LocalStorage>());
}

// Truncated toward zero; beyond the 32-bit range the nearest end, NaN 0.
int32_t toInt32(double number) {
    // NaN has to be sorted out first: both comparisons below are false for it, and it would reach
    // the cast, which is undefined for NaN.
    if (std::isnan(number))
        return 0;
    // Both limits are exact as doubles, so 2147483648.5 becomes 2147483647 and nothing outside the
    // range gets to the cast.
    if (number >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (number <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(number);
}

// Gives the script one value, or no value at all when there is no storage, no argument, no valid
// address or a type other than the three below.
int storageGet(lua_State* state) {
    void* storage = upvalueOf(state);
    LuaArguments arguments(state);
    arguments.read(0);
    if (storage == nullptr || arguments.count() == 0)
        return 0;
    // One argument is a complete locator; a second is a path into it: get('doc', 'x.y') reads
    // "doc?path=.x.y".
    std::wstring locator = locatorOf(arguments, arguments.count() >= 2);
    ResourceResolver resolver = resolverOf(storage);
    if (!resolver.isAddress(locator))
        return 0;
    // The type found at the locator, not the script, decides which getter runs and which Lua type
    // comes back.
    switch (resolver.getType(locator)) {
        case 1:
            lua_pushnumber(state, resolver.getInt(locator));
            return 1;
        case 2:
            lua_pushstring(state, StringUtil::wideToAnsi(resolver.getString(locator)).c_str());
            return 1;
        case 3:
            lua_pushboolean(state, resolver.getBool(locator));
            return 1;
        default:
            return 0;
    }
}

// Here the Lua type of the value chooses the setter; the type already at the locator is not asked
// for. A number is stored as an integer, so 2.9 becomes 2. Nil, tables and other types write
// nothing and give false. True means that a setter was called, as the setters' outcome is not
// looked at.
bool storeValue(const ResourceResolver& resolver, const std::wstring& locator,
                const LuaValue& value) {
    switch (value.type()) {
        case LuaValue::Boolean:
            resolver.setBool(locator, value.boolean());
            return true;
        case LuaValue::Number:
            resolver.setInt(locator, toInt32(value.number()));
            return true;
        case LuaValue::String:
            resolver.setString(locator, textOf(value));
            return true;
        default:
            return false;
    }
}

// Answers with a boolean in every case, so a script can tell a refused call from a stored one.
int storageSet(lua_State* state) {
    void* storage = upvalueOf(state);
    LuaArguments arguments(state);
    arguments.read(0);
    bool stored = false;
    if (storage != nullptr && arguments.count() >= 2) {
        // The value is the last of two or three arguments: set('doc', 5) writes to "doc",
        // set('doc', 'x', 5) to "doc?path=.x". With two arguments the second is thus a value here
        // but a path in get.
        bool withPath = arguments.count() >= 3;
        std::wstring locator = locatorOf(arguments, withPath);
        ResourceResolver resolver = resolverOf(storage);
        if (resolver.isAddress(locator))
            stored = storeValue(resolver, locator, arguments.at(withPath ? 2 : 1));
    }
    lua_pushboolean(state, stored);
    return 1;
}

// Takes a locator only, without a separate path, because a whole document is saved and not a
// single value.
int storageSerialize(lua_State* state) {
    void* storage = upvalueOf(state);
    LuaArguments arguments(state);
    arguments.read(0);
    bool saved = false;
    if (storage != nullptr && arguments.count() > 0) {
        std::wstring locator = textOf(arguments.at(0));
        ResourceResolver resolver = resolverOf(storage);
        // A reference to the handle itself: it can be empty even though the upvalue is not null,
        // hence the separate test below.
        const std::shared_ptr<LocalStorage>& documents =
            *static_cast<const std::shared_ptr<LocalStorage>*>(storage);
        ResourceResolver::Document document = resolver.resolve(locator);
        // Without a storage there is nothing to save.
        if (documents && resolver.isAddress(locator) && !document.folder.empty() &&
            !document.name.empty() &&
            ResourceResolver::isStorageDocument(document.folder, document.name)) {
            // True once the document was handed over: a failed write is the storage's to tell.
            documents->saveDocument(document.folder, document.name, true);
            saved = true;
        }
    }
    lua_pushboolean(state, saved);
    return 1;
}

// Without an extension list the script still gets a table, an empty one, and can loop over the
// result without a nil test.
int extensionNames(lua_State* state) {
    auto* extensions = static_cast<ExtensionInfo*>(upvalueOf(state));
    LuaTableBuilder builder(state);
    builder.beginTable(nullptr, nullptr);
    if (extensions != nullptr) {
        for (const std::wstring& name : extensions->getNames())
            builder.addString(nullptr, StringUtil::wideToAnsi(name).c_str());
    }
    builder.endTable();
    return 1;
}

// Gives the properties of one extension as a table keyed by property name. A missing or non-string
// name gives no value, while an entry without properties gives an empty table.
int extensionGet(lua_State* state) {
    auto* extensions = static_cast<ExtensionInfo*>(upvalueOf(state));
    LuaArguments arguments(state);
    arguments.read(1);
    const char* name = arguments.at(0).string();
    if (extensions == nullptr || name == nullptr)
        return 0;
    LuaTableBuilder builder(state);
    builder.beginTable(nullptr, nullptr);
    for (const auto& property : extensions->getEntry(StringUtil::ansiToWide(name)))
        builder.addString(StringUtil::wideToAnsi(property.first).c_str(),
                          StringUtil::wideToAnsi(property.second).c_str());
    builder.endTable();
    return 1;
}

// Gives the path of the local file for an archive entry; no value means that the name was not a
// string or that no file was found.
int archiveExtract(lua_State* state) {
    auto* archive = static_cast<DataFileLocator*>(upvalueOf(state));
    LuaArguments arguments(state);
    arguments.read(1);
    const char* text = arguments.at(0).string();
    if (archive == nullptr || text == nullptr)
        return 0;
    std::pair<std::wstring, std::wstring> entry =
        drivermodules::splitEntry(StringUtil::ansiToWide(text));
    std::wstring path = archive->findFile(entry.first, entry.second);
    if (path.empty())
        return 0;
    lua_pushstring(state, StringUtil::wideToAnsi(path).c_str());
    return 1;
}

}  // namespace

// The address of the handle is kept, not a copy, so the shared_ptr must stay in place for as long
// as scripts can call these functions. The const_cast only serves the untyped parameter; the
// script functions cast back to a const handle.
void drivermodules::buildLocalStorage(lua_State* state,
                                      const std::shared_ptr<LocalStorage>* storage) {
    LuaTableBuilder builder(state);
    LuaTableBuilder& module =
        builder.beginTable("Mogu", nullptr)
            .beginTable("LocalStorage", const_cast<std::shared_ptr<LocalStorage>*>(storage));
    // The functions build strings and can therefore throw, and a C++ exception must not unwind
    // through Lua's C frames. A new function needs the same wrapper.
    module.addFunction("get", &luaguard::noThrow<storageGet>)
        .addFunction("set", &luaguard::noThrow<storageSet>)
        .addFunction("serialize", &luaguard::noThrow<storageSerialize>);
    module.endTable().endTable();
}

// Unlike the storage, the object's own address is passed, which is what the casts in
// extensionNames and extensionGet expect.
void drivermodules::buildExtensionInfo(lua_State* state, ExtensionInfo* extensions) {
    LuaTableBuilder builder(state);
    LuaTableBuilder& module =
        builder.beginTable("Mogu", nullptr).beginTable("ExtensionInfo", extensions);
    module.addFunction("names", &luaguard::noThrow<extensionNames>)
        .addFunction("get", &luaguard::noThrow<extensionGet>);
    module.endTable().endTable();
}

// The archive pointer is stored as it is and cast back in archiveExtract, so the archive has to
// outlive the script's use of the module.
void drivermodules::buildModuleArchive(lua_State* state, DataFileLocator* archive) {
    LuaTableBuilder builder(state);
    LuaTableBuilder& module =
        builder.beginTable("Mogu", nullptr).beginTable("ModuleArchive", archive);
    module.addFunction("extract", &luaguard::noThrow<archiveExtract>);
    module.endTable().endTable();
}
