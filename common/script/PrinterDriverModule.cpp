// Mogu.PrinterDriver: the driver's and printer's names, printer data, paths of the module
// settings file and the version information of the driver's files.
#include <lua.hpp>

#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "common/foundation/DateTime.h"
#include "common/foundation/DriverInfo.h"
#include "common/foundation/FileVersion.h"
#include "common/foundation/ModuleIni.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/WinSpool.h"
#include "common/script/DriverModuleProvider.h"
#include "common/script/LuaArguments.h"
#include "common/script/LuaGuard.h"
#include "common/script/LuaTableBuilder.h"

namespace {

// Pairs the field name a script sees with the string name looked up in a file's version
// information.
struct VersionKey {
    const char* scriptKey;
    const wchar_t* resourceName;
};

// addFileTable walks this table, so a new row is enough to give scripts one more field for each
// file that has version information.
const VersionKey kVersionKeys[] = {
    {"comments", L"Comments"},
    {"internal_name", L"InternalName"},
    {"product_name", L"ProductName"},
    {"company_name", L"CompanyName"},
    {"legal_copyright", L"LegalCopyright"},
    {"product_version", L"ProductVersion"},
    {"file_description", L"FileDescription"},
    {"legal_trademarks", L"LegalTrademarks"},
    {"private_build", L"PrivateBuild"},
    {"file_version", L"FileVersion"},
    {"original_filename", L"OriginalFilename"},
    {"special_build", L"SpecialBuild"},
};

// The provider travels as a bare pointer in the first upvalue of the called function. Nothing here
// owns it or checks its type, so it must be a DriverModuleProvider and outlive the Lua functions.
// Callers handle null themselves.
DriverModuleProvider* providerOf(lua_State* state) {
    LuaArguments upvalues(state);
    upvalues.setMode(LuaArguments::Upvalues);
    return static_cast<DriverModuleProvider*>(upvalues.read(1).firstPointer());
}

// A null string becomes the empty text here, so ansiToWide is not handed a null pointer.
std::wstring textOf(const LuaValue& value) {
    const char* text = value.string();
    return text != nullptr ? StringUtil::ansiToWide(text) : std::wstring();
}

// No value for an empty text.
int returnText(lua_State* state, const std::wstring& text) {
    // With no result pushed, a script that assigns the call to a variable gets nil.
    if (text.empty())
        return 0;
    // Lua copies the text, so the converted temporary may end with this statement.
    lua_pushstring(state, StringUtil::wideToAnsi(text).c_str());
    return 1;
}

// The texts a function reads: at most two, the last two when there are more; a value that is
// not a string is the empty text.
struct TwoTexts {
    int32_t count;
    std::wstring first;
    std::wstring second;
};

TwoTexts twoTexts(lua_State* state) {
    LuaArguments arguments(state);
    arguments.read(2);
    return {arguments.count(), textOf(arguments.at(0)), textOf(arguments.at(1))};
}

// A missing provider or missing driver information gives no result, just as an empty name does; a
// script cannot tell these cases apart.
int driverName(lua_State* state) {
    DriverModuleProvider* provider = providerOf(state);
    if (provider == nullptr || provider->driverInfo() == nullptr)
        return 0;
    return returnText(state, provider->driverInfo()->getDriverName());
}

int printerName(lua_State* state) {
    DriverModuleProvider* provider = providerOf(state);
    if (provider == nullptr || provider->driverInfo() == nullptr)
        return 0;
    return returnText(state, provider->driverInfo()->getPrinterName());
}

// A DWORD value as a number, a string value as a string, a multi-string as an array.
int getPrinterData(lua_State* state) {
    DriverModuleProvider* provider = providerOf(state);
    // The arguments are read before anything is pushed, while the stack still holds just what the
    // script passed.
    TwoTexts texts = twoTexts(state);
    DriverInfo* info = provider != nullptr ? provider->driverInfo() : nullptr;
    // Unlike the name functions, this one pushes an explicit nil, so the call yields exactly one
    // value even on failure.
    if (info == nullptr) {
        lua_pushnil(state);
        return 1;
    }
    // The scope comes first only when there are two arguments: ("A", "B") reads B in scope A,
    // while ("B") alone reads B with an empty scope.
    const std::wstring scope = texts.count == 2 ? texts.first : std::wstring();
    const std::wstring name = texts.count == 2 ? texts.second : texts.first;
    DWORD number = 0;
    std::wstring text;
    std::vector<std::wstring> list;
    // The readers are tried in this order and the first to succeed fixes the Lua type. Success is
    // judged by the returned flag, not the value, so a stored 0 still arrives as a number.
    if (info->getPrinterDataDword(name, number, scope)) {
        lua_pushnumber(state, number);
    } else if (info->getPrinterDataString(name, text, scope)) {
        // Pushed directly rather than through returnText, which would turn an empty text into no
        // value.
        lua_pushstring(state, StringUtil::wideToAnsi(text).c_str());
    } else if (info->getPrinterDataStringList(name, list, scope)) {
        LuaTableBuilder builder(state);
        builder.beginTable(nullptr, nullptr);
        for (const std::wstring& item : list)
            builder.addString(nullptr, StringUtil::wideToAnsi(item).c_str());
        builder.endTable();
    } else {
        lua_pushnil(state);
    }
    return 1;
}

int modulePath(lua_State* state) {
    DriverModuleProvider* provider = providerOf(state);
    TwoTexts texts = twoTexts(state);
    if (provider == nullptr)
        return 0;
    // getPath receives the script's texts in reverse: ("a", "b") passes b and then a. Both stay
    // alive in texts for the length of the call.
    return returnText(
        state, ModuleIni::getPath(provider->module(), texts.second.c_str(), texts.first.c_str()));
}

// Driver path, data file, configuration file, help file, then the dependent files.
std::vector<std::wstring> driverFiles(const DRIVER_INFO_3W& info) {
    std::vector<std::wstring> files;
    // Null and empty entries are skipped, so a position in the result does not tell which role a
    // file has.
    for (const wchar_t* file : {info.pDriverPath, info.pDataFile, info.pConfigFile, info.pHelpFile})
        if (file != nullptr && *file != L'\0')
            files.push_back(file);
    // The dependent files are zero-terminated texts in a row, closed by an empty one. For
    // "a.dll\0b.dll\0\0" the pointer advances 5 + 1 characters to b.dll, then 6 more to the
    // closing zero, where the loop stops.
    for (const wchar_t* file = info.pDependentFiles; file != nullptr && *file != L'\0';
         file += std::wcslen(file) + 1)
        files.push_back(file);
    return files;
}

// Adds one nested table keyed by the file's path; it has to be closed again before the outer table
// takes its next entry.
void addFileTable(LuaTableBuilder& outer, const std::wstring& path) {
    LuaTableBuilder& file = outer.beginTable(StringUtil::wideToAnsi(path).c_str(), nullptr);
    if (std::unique_ptr<FileVersion> version = FileVersion::create(path)) {
        for (const VersionKey& key : kVersionKeys)
            file.addString(key.scriptKey,
                           StringUtil::wideToAnsi(version->getString(key.resourceName)).c_str());
    }
    // Outside the version block, so a file without version information still gets a table holding
    // its date.
    file.addString(
        "date",
        StringUtil::wideToAnsi(DateTime::format(StorageFileAccess::getFileTimeOf(path))).c_str());
    file.endTable();
}

int configuration(lua_State* state) {
    DriverModuleProvider* provider = providerOf(state);
    if (provider == nullptr)
        return 0;
    std::unique_ptr<WinSpool> spool(WinSpool::create(provider->printer(), provider->lock()));
    std::vector<BYTE> buffer;
    // The size is checked before the buffer is viewed as a DRIVER_INFO_3W. Failures return before
    // any table is begun, so no half-built result is left behind.
    if (!spool || !spool->getDriverInfo3(buffer) || buffer.size() < sizeof(DRIVER_INFO_3W))
        return 0;
    // The structure's text pointers lead into this same buffer, so it must not be resized or
    // released until driverFiles has copied the paths.
    const auto& info = *reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
    LuaTableBuilder builder(state);
    builder.beginTable(nullptr, nullptr);
    for (const std::wstring& path : driverFiles(info))
        addFileTable(builder, path);
    builder.endTable();
    return 1;
}

}  // namespace

// Registers the script functions in a table nested in the global module table. The provider given
// to the inner beginTable is what providerOf expects to find again when a function is called.
void drivermodules::buildPrinterDriver(lua_State* state, DriverModuleProvider* provider) {
    LuaTableBuilder builder(state);
    LuaTableBuilder& module =
        builder.beginTable("Mogu", nullptr).beginTable("PrinterDriver", provider);
    // Each function is wrapped in noThrow because a C++ exception must not unwind through Lua's C
    // frames; a new function needs the same wrapper.
    module.addFunction("driver_name", &luaguard::noThrow<driverName>)
        .addFunction("printer_name", &luaguard::noThrow<printerName>)
        .addFunction("get_printer_data", &luaguard::noThrow<getPrinterData>)
        .addFunction("module_path", &luaguard::noThrow<modulePath>)
        .addFunction("configuration", &luaguard::noThrow<configuration>);
    // Closes the inner table first, then the outer one.
    module.endTable().endTable();
}
