// Mogu.LangDB (the language and texts by key) and Mogu.PaperDB (paper and printable sizes and
// offsets in several units).
#include <lua.hpp>

#include <cstdint>
#include <string>

#include "common/foundation/StringUtil.h"
#include "common/include/LangDB.h"
#include "common/script/CapsModuleProvider.h"
#include "common/script/LuaArguments.h"
#include "common/script/LuaGuard.h"
#include "common/script/LuaTableBuilder.h"
#include "driver/ui/mono/ddi/interface/datalayer/PaperDB.h"

namespace {

// Gives the pointer bound as upvalue 1 when the module was built. It arrives as void*, so each
// caller's cast has to match the builder that registered it: language and text belong to
// buildLangDB, selector and paperSize to buildPaperDB.
void* databaseOf(lua_State* state) {
    LuaArguments upvalues(state);
    upvalues.setMode(LuaArguments::Upvalues);
    return upvalues.read(1).firstPointer();
}

// No value for a missing text; an empty one only when asked.
int returnText(lua_State* state, const wchar_t* text, bool emptyToo) {
    if (text == nullptr || (*text == L'\0' && !emptyToo))
        return 0;
    lua_pushstring(state, StringUtil::wideToAnsi(text).c_str());
    return 1;
}

int language(lua_State* state) {
    auto* database = static_cast<LangDB*>(databaseOf(state));
    return database != nullptr ? returnText(state, database->getLanguage(), false) : 0;
}

int text(lua_State* state) {
    auto* database = static_cast<LangDB*>(databaseOf(state));
    LuaArguments arguments(state);
    // read(1) takes the topmost stack value, which is the last argument: get(key) and a call with
    // a colon, where the table comes first, both yield the key.
    arguments.read(1);
    const char* key = arguments.at(0).string();
    if (database == nullptr || key == nullptr)
        return 0;
    return returnText(state, database->getText(StringUtil::ansiToWide(key).c_str(), 0), false);
}

int selector(lua_State* state) {
    auto* database = static_cast<PaperDB*>(databaseOf(state));
    // An empty selector is returned as an empty string, so a script can tell it from a missing
    // one.
    return database != nullptr ? returnText(state, database->getSelector(), true) : 0;
}

// The comparison is exact, so "Inch" gives 0 like any unknown unit. The argument must not be null,
// which paperSize checks beforehand.
int unitOf(const char* unit) {
    const std::string text = unit;
    if (text == "inch")
        return 1;
    if (text == "point")
        return 2;
    if (text == "pixel")
        return 3;
    return 0;
}

// Truncated to 16 bits; missing -1, another type 0.
int16_t resolutionOf(const LuaArguments& arguments, int32_t index) {
    // A nil passed explicitly still fills a slot, so it gives 0 and not -1.
    if (index >= arguments.count())
        return -1;
    const LuaValue& value = arguments.at(index);
    if (value.type() != LuaValue::Number)
        return 0;
    // The step through 64 bits keeps a number beyond 16 bits from being converted directly, which
    // is undefined for a double: 600.9 gives 600 and 70000 gives 4464.
    return static_cast<int16_t>(static_cast<int64_t>(value.number()));
}

int paperSize(lua_State* state) {
    auto* database = static_cast<PaperDB*>(databaseOf(state));
    LuaArguments arguments(state);
    arguments.read(0);
    const char* feature = arguments.at(0).string();
    const char* paper = arguments.at(1).string();
    const char* unitText = arguments.at(2).string();
    if (database == nullptr || feature == nullptr || paper == nullptr || unitText == nullptr)
        return 0;
    const std::wstring table = StringUtil::ansiToWide(feature);
    const std::wstring name = StringUtil::ansiToWide(paper);
    const int unit = unitOf(unitText);
    const int16_t horizontal = resolutionOf(arguments, 3);
    const int16_t vertical = resolutionOf(arguments, 4);
    int32_t size[2] = {0, 0}, page[2] = {0, 0}, offset[2] = {0, 0};
    if (!database->getPaperSize(size, table.c_str(), name.c_str(), unit, horizontal, vertical) ||
        !database->getPrintableSize(page, table.c_str(), name.c_str(), unit, horizontal,
                                    vertical) ||
        !database->getMargins(offset, table.c_str(), name.c_str(), unit, horizontal, vertical))
        return 0;
    // The table is begun only after all three queries succeeded, so a failure returns no value
    // instead of a partly filled table.
    LuaTableBuilder builder(state);
    builder.beginTable(nullptr, nullptr)
        .addInteger("width", size[0])
        .addInteger("height", size[1])
        .addInteger("page_width", page[0])
        .addInteger("page_height", page[1])
        .addInteger("offset_x", offset[0])
        .addInteger("offset_y", offset[1]);
    builder.endTable();
    return 1;
}

}  // namespace

// The functions cast the database pointer back on each call, so it must outlive every script that
// can reach them. The two endTable calls close LangDB and then Mogu.
void capsmodules::buildLangDB(lua_State* state, void* database) {
    LuaTableBuilder builder(state);
    LuaTableBuilder& module = builder.beginTable("Mogu", nullptr).beginTable("LangDB", database);
    module.addFunction("language", &luaguard::noThrow<language>)
        .addFunction("get", &luaguard::noThrow<text>);
    module.endTable().endTable();
}

void capsmodules::buildPaperDB(lua_State* state, void* database) {
    LuaTableBuilder builder(state);
    LuaTableBuilder& module = builder.beginTable("Mogu", nullptr).beginTable("PaperDB", database);
    module.addFunction("selector", &luaguard::noThrow<selector>)
        .addFunction("get", &luaguard::noThrow<paperSize>);
    module.endTable().endTable();
}
