// The script modules over the driver's metadata: "Mogu.CapsDB" (features, options, item
// details and current values), "Mogu.LangDB" (wordings by key) and "Mogu.PaperDB" (paper and
// printable sizes and offsets). Each function carries its database as upvalue 1.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "common/script/ModuleProvider.h"

class MetaDataIF;
struct CDB_Item_S;

class CapsModuleProvider : public ModuleProvider {
  public:
    // The metadata interface is not owned: it must outlive every environment holding the
    // provider, since the modules keep pointers to its databases.
    static std::shared_ptr<CapsModuleProvider> create(MetaDataIF* metaData);

    // False, building nothing, for another name or when the metadata has no such database.
    bool load(lua_State* state, const std::string& name) override;

  private:
    explicit CapsModuleProvider(MetaDataIF* metaData);

    MetaDataIF* metaData_;
};

// The module builders (CapsDBModule.cpp, LangPaperModules.cpp).
namespace capsmodules {
void buildCapsDB(lua_State* state, void* database);
void buildLangDB(lua_State* state, void* database);
void buildPaperDB(lua_State* state, void* database);

// Helpers the screens' own Mogu.CapsDB shares: the call's first arguments as texts of the ANSI
// code page (false when one is missing or no string), a wide text in ANSI form ("" for null),
// and the detail table of an item record pushed onto the stack.
bool wideArguments(lua_State* state, std::initializer_list<std::wstring*> out);
std::string ansi(const wchar_t* text);
void pushItemDetail(lua_State* state, const CDB_Item_S& item);
}  // namespace capsmodules
