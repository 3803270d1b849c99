/*
 * Offers a script one module with two functions that share the process-wide table of thread ids
 * and page windows. A load request for the module's name registers both in the Lua state; when a
 * script later calls one, it looks up the window under the current thread's id. The table must
 * therefore be filled with add before the script runs on that thread and cleared with remove
 * afterwards, since a second add for the same id is refused.
 */
#include "driver/ui/mono/gui/dll/WindowModuleProvider.h"

#include <luabind/luabind.hpp>

#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>

#include "common/foundation/StringUtil.h"
#include "common/script/BuiltinModuleProvider.h"
#include "common/script/LuaArguments.h"
#include "common/script/LuaTableBuilder.h"
#include "common/script/NativeMemory.h"
#include "common/script/SharedChecked.h"

namespace {

struct WindowTable {
    std::mutex lock;
    std::map<DWORD, HWND> windows;
};

WindowTable& windowTable() {
    static WindowTable table;
    return table;
}

Native::Pointer threadWindow() {
    HWND window = ThreadWindowMap::find(GetCurrentThreadId());
    return Native::Pointer(reinterpret_cast<uintptr_t>(window), 0);
}

// A value that yields no text becomes an empty string, so MessageBoxW is not handed a null
// caption, which it would replace with its own default title.
std::wstring wideText(const LuaValue& value) {
    const char* text = value.string();
    return text != nullptr ? StringUtil::ansiToWide(text) : std::wstring();
}

// The style argument truncated towards zero; 0 (absent) for a value that has no 32-bit form.
UINT styleOf(const LuaValue& value) {
    if (value.type() != LuaValue::Number)
        return 0;
    const double style = std::trunc(value.number());
    if (!std::isfinite(style) || style < -2147483648.0 || style > 4294967295.0)
        return 0;
    // The step through int64_t serves negative and large styles alike: 3.9 becomes 3, and -1
    // becomes 0xFFFFFFFF.
    return static_cast<UINT>(static_cast<int64_t>(style));
}

// A C++ exception must not leave a function that Lua calls, so a failure answers 0, the value
// MessageBoxW itself returns when it fails.
int alert(lua_State* state) {
    int answer = 0;
    try {
        // Arguments after the third are ignored.
        lua_settop(state, 3);
        LuaArguments arguments(state);
        arguments.read(3);
        const std::wstring text = wideText(arguments.at(0));
        const std::wstring caption = wideText(arguments.at(1));
        const UINT style = styleOf(arguments.at(2));
        HWND owner = ThreadWindowMap::find(GetCurrentThreadId());
        answer = MessageBoxW(owner, text.c_str(), caption.c_str(), style);
    } catch (...) {
        answer = 0;
    }
    lua_settop(state, 0);
    lua_pushnumber(state, answer);
    return 1;
}

}  // namespace

bool ThreadWindowMap::add(DWORD thread, HWND window) {
    WindowTable& table = windowTable();
    std::lock_guard<std::mutex> hold(table.lock);
    return table.windows.emplace(thread, window).second;
}

void ThreadWindowMap::remove(DWORD thread) {
    WindowTable& table = windowTable();
    std::lock_guard<std::mutex> hold(table.lock);
    table.windows.erase(thread);
}

HWND ThreadWindowMap::find(DWORD thread) {
    WindowTable& table = windowTable();
    std::lock_guard<std::mutex> hold(table.lock);
    auto found = table.windows.find(thread);
    return found != table.windows.end() ? found->second : nullptr;
}

std::shared_ptr<WindowModuleProvider> WindowModuleProvider::create() {
    return makeSharedChecked(new (std::nothrow) WindowModuleProvider);
}

WindowModuleProvider::WindowModuleProvider() {
    names_ = {"Mogu.Window"};
}

bool WindowModuleProvider::load(lua_State* state, const std::string& name) {
    if (name != "Mogu.Window")
        return false;
    // get answers a Native Pointer, whose class must be known to the state.
    builtin::buildNativeModule(state);
    luabind::module(state,
                    "Mogu")[luabind::namespace_("Window")[luabind::def("get", &threadWindow)]];
    LuaTableBuilder builder(state);
    LuaTableBuilder& module = builder.beginTable("Mogu", nullptr).beginTable("Window", nullptr);
    // alert reads its arguments from the stack itself and is set as a plain C function, while
    // luabind converts the result of get.
    lua_pushcfunction(state, &alert);
    module.setField("alert");
    module.endTable().endTable();
    return true;
}
