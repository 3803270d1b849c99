/*
 * Serves Lua scripts the module Mogu.CapsDB from the live settings model of a screen and leaves
 * other module names to a CapsModuleProvider. Loading first tries to bind the screen's model and
 * the names of its private features, then builds the table. The table's functions carry a pointer
 * to that binding and read the model through it on each call, so the provider must outlive the
 * scripts' use of the module. Private features are left out of the lists and answered like unknown
 * ones.
 */
#include "driver/ui/mono/gui/dll/ScreenCapsModuleProvider.h"

#include <json/value.h>
#include <lua.hpp>

#include <new>
#include <string>
#include <vector>

#include "common/foundation/JsonPath.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/foundation/StringUtil.h"
#include "common/include/CdbRecords.h"
#include "common/script/CapsModuleProvider.h"
#include "common/script/LuaArguments.h"
#include "common/script/LuaGuard.h"
#include "common/script/LuaTableBuilder.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"

using capsmodules::ansi;
using capsmodules::wideArguments;

namespace {

// Upvalue 1 is the pointer that buildModule gave to the CapsDB table; it points into the provider.
ScreenModelBinding* bindingOf(lua_State* state) {
    LuaArguments upvalues(state);
    upvalues.setMode(LuaArguments::Upvalues);
    return static_cast<ScreenModelBinding*>(upvalues.read(1).firstPointer());
}

// The model of the call, or null when there is none.
Application* modelOf(lua_State* state) {
    ScreenModelBinding* binding = bindingOf(state);
    return binding != nullptr ? binding->model.get() : nullptr;
}

// Uses the binding without a null test, so callers establish through modelOf first that there is
// one.
bool isHidden(lua_State* state, const std::wstring& name) {
    return bindingOf(state)->hiddenFeatures.count(name) != 0;
}

// The feature named by the first argument, when there is a model and the name is a visible
// text.
bool visibleFeature(lua_State* state, std::wstring& name) {
    // The order matters: the model test guards isHidden's use of the binding, and the name is
    // filled before it is looked up.
    return modelOf(state) != nullptr && wideArguments(state, {&name}) && !isHidden(state, name);
}

int pushVisibleNames(lua_State* state, const std::vector<std::wstring>& names) {
    const ScreenModelBinding& binding = *bindingOf(state);
    LuaTableBuilder builder(state);
    builder.beginTable(nullptr, nullptr);
    for (const std::wstring& name : names) {
        // Private names are taken out of the option list as well as the feature list. When none
        // remain the script gets an empty table, not nil.
        if (binding.hiddenFeatures.count(name) == 0)
            builder.addString(nullptr, StringUtil::wideToAnsi(name).c_str());
    }
    builder.endTable();
    return 1;
}

int features(lua_State* state) {
    Application* model = modelOf(state);
    return model != nullptr ? pushVisibleNames(state, model->getFeatureNames()) : 0;
}

int options(lua_State* state) {
    Application* model = modelOf(state);
    return model != nullptr ? pushVisibleNames(state, model->getOptionNames()) : 0;
}

int getDetail(lua_State* state) {
    std::wstring name;
    // No results read as nil in Lua, so a script cannot tell a private feature from an unknown
    // one.
    if (!visibleFeature(state, name))
        return 0;
    const CDB_Item_S* item = modelOf(state)->getItemInfo(name);
    if (item == nullptr)
        return 0;
    capsmodules::pushItemDetail(state, *item);
    return 1;
}

int get(lua_State* state) {
    std::wstring name;
    if (!visibleFeature(state, name))
        return 0;
    const CDB_Item_S* item = modelOf(state)->getItemInfo(name);
    // An empty current value reads as nil.
    if (item == nullptr || item->currentValue == nullptr || *item->currentValue == L'\0')
        return 0;
    // Lua copies the string, so the temporary may go at the end of the statement.
    lua_pushstring(state, ansi(item->currentValue).c_str());
    return 1;
}

bool setFeature(lua_State* state) {
    std::wstring name, value;
    Application* model = modelOf(state);
    if (model == nullptr || !wideArguments(state, {&name, &value}) || isHidden(state, name))
        return false;
    const CDB_Item_S* item = model->getItemInfo(name);
    // A missing item or kind does not stop the call; the feature is then watched as not being
    // text, and setValue decides the result.
    const bool text =
        item != nullptr && item->kind != nullptr && std::wstring(item->kind) == L"string";
    model->watchFeature(name, text);
    return model->setValue(name, value, true);
}

int set(lua_State* state) {
    // Refusals give false, where the reading functions give nil.
    lua_pushboolean(state, setFeature(state));
    return 1;
}

int modelName(lua_State* state) {
    Application* model = modelOf(state);
    if (model == nullptr)
        return 0;
    const std::wstring name = model->getModelName();
    if (name.empty())
        return 0;
    lua_pushstring(state, StringUtil::wideToAnsi(name).c_str());
    return 1;
}

void buildModule(lua_State* state, ScreenModelBinding* binding) {
    LuaTableBuilder builder(state);
    LuaTableBuilder& module = builder.beginTable("Mogu", nullptr).beginTable("CapsDB", binding);
    module.addFunction("features", &luaguard::noThrow<features>)
        .addFunction("options", &luaguard::noThrow<options>)
        .addFunction("get_detail", &luaguard::noThrow<getDetail>)
        .addFunction("get", &luaguard::noThrow<get>)
        .addFunction("set", &luaguard::noThrow<set>)
        .addFunction("model_name", &luaguard::noThrow<modelName>);
    module.endTable().endTable();
}

}  // namespace

std::shared_ptr<ScreenCapsModuleProvider> ScreenCapsModuleProvider::create(
    const std::shared_ptr<ScreenContext>* context) {
    auto provider = makeSharedChecked(new (std::nothrow) ScreenCapsModuleProvider(context));
    // The first name is served here, the other two by the delegate.
    provider->names_ = {"Mogu.CapsDB", "Mogu.LangDB", "Mogu.PaperDB"};
    return provider;
}

// Keeps the address of the caller's shared pointer, which must outlive the provider; a context put
// there later is still found by load. The delegate takes its metaData now and gets null without a
// context.
ScreenCapsModuleProvider::ScreenCapsModuleProvider(const std::shared_ptr<ScreenContext>* context)
    : delegate_(CapsModuleProvider::create(context != nullptr && *context ? (*context)->metaData
                                                                          : nullptr)),
      context_(context) {}

ScreenCapsModuleProvider::~ScreenCapsModuleProvider() = default;

bool ScreenCapsModuleProvider::load(lua_State* state, const std::string& name) {
    if (name != "Mogu.CapsDB")
        return delegate_->load(state, name);
    if (!binding_.model)
        bindModel();
    // Built even without a model; since the functions read the binding when called, they begin to
    // answer once a later load finds one.
    buildModule(state, &binding_);
    return true;
}

// Until a model is found, every load looks again; the names read are kept either way.
void ScreenCapsModuleProvider::bindModel() {
    if (context_ == nullptr || !*context_)
        return;
    const ScreenContext& context = **context_;
    binding_.model = context.getApplication();
    std::shared_ptr<LocalStorage> storage = context.getLocalStorage();
    std::shared_ptr<LocalStorage::ReadOnly> archive = storage ? storage->getReadOnly() : nullptr;
    const Json::Value* settings =
        archive ? archive->getDocument(L"gui/main", L"fixed_settings") : nullptr;
    if (settings == nullptr)
        return;
    // The set absorbs names read again on a retry. With A in the array, the lists omit A, get on A
    // gives nil and set on A gives false.
    for (const std::wstring& feature : JsonPath::getStringArray(*settings, L".private_features"))
        binding_.hiddenFeatures.insert(feature);
}
