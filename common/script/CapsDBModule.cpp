// Mogu.CapsDB: features, options, item details and current values of the capability database.
#include <lua.hpp>

#include <initializer_list>
#include <string>

#include "common/foundation/StringUtil.h"
#include "common/foundation/TableText.h"
#include "common/include/CdbRecords.h"
#include "common/script/CapsModuleProvider.h"
#include "common/script/LuaArguments.h"
#include "common/script/LuaGuard.h"
#include "common/script/LuaTableBuilder.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"

namespace {

// The database travels as an upvalue: buildCapsDB hands it to the CapsDB table, and the functions
// added there fetch it back here. It may be null, so each caller tests it before use.
CapsDBIF* databaseOf(lua_State* state) {
    LuaArguments upvalues(state);
    upvalues.setMode(LuaArguments::Upvalues);
    return static_cast<CapsDBIF*>(upvalues.read(1).firstPointer());
}

using capsmodules::ansi;
using capsmodules::wideArguments;

// A missing text (or one of another type) stays missing.
bool wideArgument(const LuaValue& value, std::wstring& out) {
    const char* text = value.string();
    if (text == nullptr)
        return false;
    out = StringUtil::ansiToWide(text);
    return true;
}

// Leaves one table on the stack. A null list gives an empty table, so features and options answer
// a table even without a database.
int pushNameList(lua_State* state, const CDB_Name_S* names) {
    LuaTableBuilder builder(state);
    builder.beginTable(nullptr, nullptr);
    for (const CDB_Name_S* name = names; name != nullptr; name = name->next)
        builder.addString(nullptr, ansi(name->name).c_str());
    builder.endTable();
    return 1;
}

int features(lua_State* state) {
    CapsDBIF* database = databaseOf(state);
    return pushNameList(state, database != nullptr ? database->getFeatureNameList() : nullptr);
}

int options(lua_State* state) {
    CapsDBIF* database = databaseOf(state);
    return pushNameList(state, database != nullptr ? database->getOptionNameList() : nullptr);
}

// Writes a table keyed by option name instead of a plain list. The record's disabled field is
// turned round into "enabled", so only 0 reads as enabled. Each entry is closed before the next
// one opens, and "elements" after the last.
void addPickOne(LuaTableBuilder& detail, const CDB_PickOne_S* options) {
    LuaTableBuilder& elements = detail.beginTable("elements", nullptr);
    for (const CDB_PickOne_S* option = options; option != nullptr; option = option->next) {
        LuaTableBuilder& entry = elements.beginTable(ansi(option->name).c_str(), nullptr);
        entry.addBoolean("enabled", option->disabled == 0)
            .addBoolean("locked", option->locked != 0);
        entry.endTable();
    }
    elements.endTable();
}

void addTableColumns(LuaTableBuilder& detail, const CDB_Table_S& table) {
    LuaTableBuilder& columns = detail.beginTable("columns", nullptr);
    // A null column text is replaced by an empty one before it is split.
    for (const std::wstring& column : splitListRow(table.columns != nullptr ? table.columns : L""))
        columns.addString(nullptr, StringUtil::wideToAnsi(column).c_str());
    columns.endTable();
}

// The rows that depend on the item's kind; other kinds add nothing.
void addKindRecord(LuaTableBuilder& detail, const CDB_Item_S& item) {
    // The kind text alone decides which record type the untyped pointer is cast to, so without it
    // the record cannot be read.
    if (item.kindRecord == nullptr || item.kind == nullptr)
        return;
    // Copied into a wstring so that the comparisons below compare characters, not pointers.
    const std::wstring kind = item.kind;
    if (kind == L"pickone") {
        addPickOne(detail, static_cast<const CDB_PickOne_S*>(item.kindRecord));
    } else if (kind == L"range") {
        const auto& range = *static_cast<const CDB_Range_S*>(item.kindRecord);
        // The limits keep their sign, as a range may start below zero. "decimalnum" is the
        // magnification field unchanged, not a computed number of decimals.
        detail.addInteger("min", range.min).addInteger("max", range.max);
        detail.addUnsigned("decimalnum", static_cast<uint32_t>(range.magnification));
    } else if (kind == L"string") {
        const auto& text = *static_cast<const CDB_String_S*>(item.kindRecord);
        // These bounds go out unsigned: a minLength of -1 would arrive as 4294967295.
        detail.addUnsigned("min", static_cast<uint32_t>(text.minLength))
            .addUnsigned("max", static_cast<uint32_t>(text.maxLength))
            .addString("chartype", ansi(text.charType).c_str());
    } else if (kind == L"table") {
        const auto& table = *static_cast<const CDB_Table_S*>(item.kindRecord);
        detail.addUnsigned("min", static_cast<uint32_t>(table.minRows))
            .addUnsigned("max", static_cast<uint32_t>(table.maxRows));
        addTableColumns(detail, table);
    }
}

// Returning 0 results makes the call yield nil in an assignment; that is the answer for a missing
// argument, a missing database and an unknown feature alike.
int getDetail(lua_State* state) {
    CapsDBIF* database = databaseOf(state);
    std::wstring feature;
    if (!wideArguments(state, {&feature}) || database == nullptr)
        return 0;
    CDB_Item_S* item = database->getItem(feature.c_str());
    if (item == nullptr)
        return 0;
    // The detail table must be filled before the item is released, because its texts are read from
    // the item's memory.
    capsmodules::pushItemDetail(state, *item);
    database->releaseList(item);
    return 1;
}

int get(lua_State* state) {
    CapsDBIF* database = databaseOf(state);
    std::wstring feature;
    if (!wideArguments(state, {&feature}) || database == nullptr)
        return 0;
    wchar_t* value = database->getItemCurrentValue(feature.c_str());
    if (value == nullptr)
        return 0;
    // Converted into an own string first, as the value must not be read once it has been released.
    std::string text = ansi(value);
    database->releaseStream(value);
    // An empty value is answered like a missing one, so a script cannot tell the two apart.
    if (text.empty())
        return 0;
    lua_pushstring(state, text.c_str());
    return 1;
}

int set(lua_State* state) {
    CapsDBIF* database = databaseOf(state);
    std::wstring feature, value;
    // The order matters: the arguments are converted first, and the database is called only when
    // both texts are there and the pointer is not null. Every failure ends in false, never in nil.
    bool done = wideArguments(state, {&feature, &value}) && database != nullptr &&
                database->setItemCurrentValue(feature.c_str(), value.c_str(), 0);
    lua_pushboolean(state, done);
    return 1;
}

// True means only that the text was handed to the database. It does not tell whether any of the
// settings took effect.
int setMulti(lua_State* state) {
    CapsDBIF* database = databaseOf(state);
    std::wstring settings;
    bool handed = wideArguments(state, {&settings}) && database != nullptr;
    if (handed)
        database->setMultiItemCurrentValue(settings.c_str());
    lua_pushboolean(state, handed);
    return 1;
}

int modelName(lua_State* state) {
    CapsDBIF* database = databaseOf(state);
    const wchar_t* name = database != nullptr ? database->getModelName() : nullptr;
    // A null and an empty model name both give the script nil.
    if (name == nullptr || *name == L'\0')
        return 0;
    lua_pushstring(state, ansi(name).c_str());
    return 1;
}

int getDataItemList(lua_State* state) {
    CapsDBIF* database = databaseOf(state);
    std::wstring itemName;
    // Unlike in getDetail, a missing argument or database does not end the call: the list stays
    // null and the script receives an empty table.
    CDB_DataItem_S* items = wideArguments(state, {&itemName}) && database != nullptr
                                ? database->getDataItemList(itemName.c_str())
                                : nullptr;
    LuaTableBuilder builder(state);
    builder.beginTable(nullptr, nullptr);
    for (const CDB_DataItem_S* item = items; item != nullptr; item = item->next)
        builder.addString(nullptr, ansi(item->value).c_str());
    builder.endTable();
    // Released only after the loop, which still reads the values and next pointers; a null list is
    // not handed back.
    if (items != nullptr)
        database->releaseList(items);
    return 1;
}

}  // namespace

// Reads as many arguments as there are targets and fills them in order: with feature and value,
// argument 0 goes to the first and 1 to the second. It stops at the first missing text, when
// earlier targets are already written, so the targets count only after true.
bool capsmodules::wideArguments(lua_State* state, std::initializer_list<std::wstring*> out) {
    LuaArguments arguments(state);
    arguments.read(static_cast<int>(out.size()));
    int i = 0;
    for (std::wstring* text : out) {
        if (!wideArgument(arguments.at(i++), *text))
            return false;
    }
    return true;
}

// Null becomes an empty string, so callers can pass optional record fields without testing them.
std::string capsmodules::ansi(const wchar_t* text) {
    return text != nullptr ? StringUtil::wideToAnsi(text) : std::string();
}

// Leaves one table on the stack and does not release the item, which remains the caller's to hand
// back.
void capsmodules::pushItemDetail(lua_State* state, const CDB_Item_S& item) {
    LuaTableBuilder builder(state);
    LuaTableBuilder& detail = builder.beginTable(nullptr, nullptr);
    detail.addString("current", ansi(item.currentValue).c_str())
        .addString("default", ansi(item.defaultValue).c_str())
        .addString("type", ansi(item.kind).c_str())
        .addBoolean("enabled", item.disabled == 0)
        .addBoolean("visible", item.hidden == 0)
        .addBoolean("locked", item.locked != 0);
    // Has to run before endTable, so that the rows for the kind land in the same table as the
    // common ones.
    addKindRecord(detail, item);
    detail.endTable();
}

// databaseOf casts the untyped pointer back to CapsDBIF, so it must have been made from a CapsDBIF
// pointer; one made from a derived class could hold a different address.
void capsmodules::buildCapsDB(lua_State* state, void* database) {
    LuaTableBuilder builder(state);
    LuaTableBuilder& module = builder.beginTable("Mogu", nullptr).beginTable("CapsDB", database);
    // Every function is registered through the noThrow wrapper, because the string conversions
    // inside them allocate and can throw.
    module.addFunction("features", &luaguard::noThrow<features>)
        .addFunction("options", &luaguard::noThrow<options>)
        .addFunction("get_detail", &luaguard::noThrow<getDetail>)
        .addFunction("get", &luaguard::noThrow<get>)
        .addFunction("set", &luaguard::noThrow<set>)
        .addFunction("set_multi", &luaguard::noThrow<setMulti>)
        .addFunction("model_name", &luaguard::noThrow<modelName>)
        .addFunction("get_data_item_list", &luaguard::noThrow<getDataItemList>);
    // Closes CapsDB first and then the Mogu table around it.
    module.endTable().endTable();
}
