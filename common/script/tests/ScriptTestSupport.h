// Small helpers the script host's tests share: globals read back from a state, chunks compiled
// the way the host's cache holds them, and a provider that records what it was asked.
#pragma once

#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "common/script/ModuleProvider.h"

namespace scripttest {

// The global as text: its string, "nil", "<number>" for numbers as Lua prints them, or the
// type name.
inline std::string global(lua_State* state, const char* name) {
    lua_getglobal(state, name);
    std::string text;
    if (lua_isnil(state, -1))
        text = "nil";
    else if (lua_type(state, -1) == LUA_TSTRING || lua_type(state, -1) == LUA_TNUMBER)
        text = lua_tostring(state, -1);
    else
        text = luaL_typename(state, -1);
    lua_pop(state, 1);
    return text;
}

// The precompiled chunk of a text, as a fresh state dumps it.
inline std::vector<unsigned char> compiled(const std::string& text) {
    lua_State* state = luaL_newstate();
    std::vector<unsigned char> bytes;
    if (luaL_loadstring(state, text.c_str()) == LUA_OK) {
        lua_dump(
            state,
            [](lua_State*, const void* data, size_t size, void* out) {
                auto* buffer = static_cast<std::vector<unsigned char>*>(out);
                buffer->insert(buffer->end(), static_cast<const unsigned char*>(data),
                               static_cast<const unsigned char*>(data) + size);
                return 0;
            },
            &bytes);
    }
    lua_close(state);
    return bytes;
}

class RecordingProvider : public ModuleProvider {
  public:
    RecordingProvider(std::vector<std::string> served, std::string tag) : tag(std::move(tag)) {
        names_ = std::move(served);
    }
    void attach(lua_State*) override { ++attached; }
    bool load(lua_State* state, const std::string& name) override {
        loaded.push_back(name);
        lua_pushstring(state, tag.c_str());
        lua_setglobal(state, "servedBy");
        return true;
    }
    void detach() override { ++detached; }

    std::string tag;
    int attached = 0;
    int detached = 0;
    std::vector<std::string> loaded;
};

}  // namespace scripttest
