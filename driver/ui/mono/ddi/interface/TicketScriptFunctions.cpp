// The functions of Mogu.PrintTicket and Mogu.PrintCapabilities. The number of arguments picks
// the form; an argument that is not a string counts as the empty text. Each returns one value.
#include <lua.hpp>

#include <string>
#include <vector>

#include "common/script/LuaArguments.h"
#include "common/script/LuaGuard.h"
#include "common/script/LuaTableBuilder.h"
#include "driver/ui/mono/ddi/interface/PrintTicketModuleProvider.h"
#include "driver/ui/mono/ddi/interface/TicketHandler.h"

namespace {

// Used when set_processiong_instruction is not called with exactly one string argument.
const char kDefaultDeclaration[] = "version=\"1.0\" encoding=\"UTF-8\"";

// One call's handler and arguments.
class Call {
  public:
    // The handler comes from the first upvalue of the running function, where the module's table
    // builder put it, and the arguments from the stack. Both are read here, so a Call has to be
    // made before the function pushes anything.
    explicit Call(lua_State* state) : state_(state), arguments_(state) {
        LuaArguments upvalues(state);
        upvalues.setMode(LuaArguments::Upvalues);
        handler_ = static_cast<TicketHandler*>(upvalues.read(1).firstPointer());
        arguments_.read(0);
    }

    TicketHandler* handler() const { return handler_; }
    int count() const { return arguments_.count(); }
    bool isString(int i) const { return arguments_.at(i).type() == LuaValue::String; }
    // Indexes count from 0. The text ends at the first zero character, as it is built from a C
    // string.
    std::string text(int i) const {
        const char* value = arguments_.at(i).string();
        return value ? std::string(value) : std::string();
    }

    // The returned 1 tells Lua that one pushed value is the result. Pass texts as std::string: a
    // plain C string would choose this overload, because a pointer converts to bool by a built-in
    // conversion, and the script would get true.
    int answer(bool flag) const {
        lua_pushboolean(state_, flag);
        return 1;
    }
    int answer(const std::string& value) const {
        lua_pushlstring(state_, value.data(), value.size());
        return 1;
    }
    int answer(const std::vector<std::string>& values) const {
        LuaTableBuilder::pushStringArray(state_, values);
        return 1;
    }
    int answerNil() const {
        lua_pushnil(state_);
        return 1;
    }

  private:
    lua_State* state_;
    LuaArguments arguments_;
    TicketHandler* handler_ = nullptr;
};

int setNamespace(lua_State* state) {
    Call call(state);
    // Without a handler, or with any count but one, the test stops before the handler is used and
    // the script gets false.
    return call.answer(call.handler() && call.count() == 1 &&
                       call.handler()->setSelectionNamespaces(call.text(0)));
}

int enumParameterInit(lua_State* state) {
    Call call(state);
    // Arguments are ignored. Without a handler the script still gets a table, an empty one, so it
    // can loop over the result without a nil test.
    return call.answer(call.handler() ? call.handler()->parameterInitNames()
                                      : std::vector<std::string>());
}

int enumFeatures(lua_State* state) {
    Call call(state);
    return call.answer(call.handler() ? call.handler()->featureNames()
                                      : std::vector<std::string>());
}

int enumOptions(lua_State* state) {
    Call call(state);
    if (!call.handler())
        return call.answer(std::vector<std::string>());
    // One argument picks the options of that feature, even when it is not a string and so names
    // the empty feature; no argument, or two and more, gives the options of all features.
    return call.answer(call.count() == 1 ? call.handler()->optionNames(call.text(0))
                                         : call.handler()->allOptionNames());
}

int enumProperties(lua_State* state) {
    Call call(state);
    return call.answer(call.handler() ? call.handler()->propertyNames()
                                      : std::vector<std::string>());
}

int enumScoredProperties(lua_State* state) {
    Call call(state);
    if (!call.handler() || call.count() != 2)
        return call.answer(std::vector<std::string>());
    return call.answer(call.handler()->scoredPropertyNames(call.text(0), call.text(1)));
}

int getText(lua_State* state) {
    Call call(state);
    if (!call.handler() || call.count() != 1)
        return call.answer(std::string());
    return call.answer(call.handler()->text(call.text(0)));
}

int isExistText(lua_State* state) {
    Call call(state);
    return call.answer(call.handler() && call.count() == 1 &&
                       call.handler()->hasText(call.text(0)));
}

int getAttribute(lua_State* state) {
    Call call(state);
    if (!call.handler() || call.count() != 2)
        return call.answer(std::vector<std::string>());
    return call.answer(call.handler()->attributeValuesOf(call.text(0), call.text(1)));
}

int getValue(lua_State* state) {
    Call call(state);
    std::string value;
    // One argument names a parameter; three name a feature, an option and a scored property. Two
    // arguments match neither branch, so the value stays empty and the answer is nil. A value that
    // is present but empty gives nil too.
    if (call.handler() && call.count() == 1)
        value = call.handler()->parameterValue(call.text(0));
    else if (call.handler() && call.count() == 3)
        value = call.handler()->scoredPropertyValue(call.text(0), call.text(1), call.text(2));
    return value.empty() ? call.answerNil() : call.answer(value);
}

int getDevmodeSnapshot(lua_State* state) {
    Call call(state);
    std::map<std::string, std::string> fields;
    // Needs no handler, because the decoding is static and works on the passed Base64 text alone.
    // Anything but one string leaves the map empty, and the script gets an empty table rather than
    // nil.
    if (call.count() == 1 && call.isString(0))
        fields = TicketHandler::devmodeSnapshot(call.text(0));
    LuaTableBuilder builder(state);
    LuaTableBuilder& table = builder.beginTable(nullptr, nullptr);
    for (const auto& [name, text] : fields)
        table.addString(name.c_str(), text.c_str());
    table.endTable();
    return 1;
}

int setProcessingInstruction(lua_State* state) {
    Call call(state);
    // The type is tested here because text() would turn a non-string into the empty text, and the
    // default declaration would not be used.
    const std::string data =
        call.count() == 1 && call.isString(0) ? call.text(0) : std::string(kDefaultDeclaration);
    return call.answer(call.handler() && call.handler()->addXmlDeclaration(data));
}

int setElement(lua_State* state) {
    Call call(state);
    if (!call.handler())
        return call.answer(false);
    // Edits go straight to the document, past the handler's map of prefixes. A namespace that
    // set_element or set_attribute declares on the document element is therefore known to
    // get_prefix and get_uri only after a later set_namespace or set_processiong_instruction has
    // the map read again.
    DomDocument& document = call.handler()->document();
    if (call.count() == 3)
        return call.answer(document.appendElement(call.text(0), call.text(1), call.text(2)));
    if (call.count() == 5)
        return call.answer(document.appendElementWithAttribute(
            call.text(0), call.text(1), call.text(2), call.text(3), call.text(4)));
    return call.answer(false);
}

int setAttribute(lua_State* state) {
    Call call(state);
    return call.answer(call.handler() && call.count() == 4 &&
                       call.handler()->document().setAttribute(call.text(0), call.text(1),
                                                               call.text(2), call.text(3)));
}

// The third argument must be there; it is not used.
int setText(lua_State* state) {
    Call call(state);
    return call.answer(call.handler() && call.count() == 3 &&
                       call.handler()->document().setText(call.text(0), call.text(1)));
}

int deleteNode(lua_State* state) {
    Call call(state);
    return call.answer(call.handler() && call.count() == 1 &&
                       call.handler()->document().removeAll(call.text(0)));
}

int saveXml(lua_State* state) {
    Call call(state);
    return call.answer(call.handler() && call.count() == 1 &&
                       call.handler()->document().save(call.text(0)));
}

int getPrefix(lua_State* state) {
    Call call(state);
    if (!call.handler() || call.count() != 1)
        return call.answer(std::string());
    return call.answer(call.handler()->prefixOf(call.text(0)));
}

int getUri(lua_State* state) {
    Call call(state);
    if (!call.handler() || call.count() != 1)
        return call.answer(std::string());
    return call.answer(call.handler()->uriOf(call.text(0)));
}

// The editing functions both modules have, in their registration order after set_namespace.
void addEditing(LuaTableBuilder& module) {
    // The quoted names are the ones a script calls, so a changed letter breaks its calls. Each
    // function goes through luaguard::noThrow because its strings and vectors may throw, and a C++
    // exception must not unwind through Lua's own frames.
    module.addFunction("set_processiong_instruction", &luaguard::noThrow<setProcessingInstruction>)
        .addFunction("set_element", &luaguard::noThrow<setElement>)
        .addFunction("set_attribute", &luaguard::noThrow<setAttribute>)
        .addFunction("set_text", &luaguard::noThrow<setText>)
        .addFunction("delete_node", &luaguard::noThrow<deleteNode>)
        .addFunction("save_xml", &luaguard::noThrow<saveXml>)
        .addFunction("get_prefix", &luaguard::noThrow<getPrefix>)
        .addFunction("get_uri", &luaguard::noThrow<getUri>);
}

}  // namespace

void ticketmodules::buildPrintTicket(lua_State* state, TicketHandler* handler) {
    LuaTableBuilder builder(state);
    // The handler given with the inner table is what each function's Call finds as its first
    // upvalue. It is passed as a bare pointer, so the handler has to outlive the script's use of
    // the module.
    LuaTableBuilder& module =
        builder.beginTable("Mogu", nullptr).beginTable("PrintTicket", handler);
    module.addFunction("set_namespace", &luaguard::noThrow<setNamespace>)
        .addFunction("enum_parameterinit", &luaguard::noThrow<enumParameterInit>)
        .addFunction("enum_features", &luaguard::noThrow<enumFeatures>)
        .addFunction("enum_options", &luaguard::noThrow<enumOptions>)
        .addFunction("enum_properties", &luaguard::noThrow<enumProperties>)
        .addFunction("enum_scored_properties", &luaguard::noThrow<enumScoredProperties>)
        .addFunction("get_text", &luaguard::noThrow<getText>)
        .addFunction("is_exist_text", &luaguard::noThrow<isExistText>)
        .addFunction("get_attribute", &luaguard::noThrow<getAttribute>)
        .addFunction("get_value", &luaguard::noThrow<getValue>)
        .addFunction("get_devmode_snapshot", &luaguard::noThrow<getDevmodeSnapshot>);
    addEditing(module);
    // The first endTable closes PrintTicket, the second Mogu.
    module.endTable().endTable();
}

void ticketmodules::buildPrintCapabilities(lua_State* state, TicketHandler* handler) {
    LuaTableBuilder builder(state);
    LuaTableBuilder& module =
        builder.beginTable("Mogu", nullptr).beginTable("PrintCapabilities", handler);
    // The query functions are not added here, so a script finds no get_text or get_value in this
    // module.
    module.addFunction("set_namespace", &luaguard::noThrow<setNamespace>);
    addEditing(module);
    module.endTable().endTable();
}
