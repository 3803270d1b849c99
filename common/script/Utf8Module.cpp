#include <luabind/luabind.hpp>

#include <string>

#include "common/foundation/StringUtil.h"
#include "common/script/BuiltinModuleProvider.h"

namespace {

// The bytes up to the first zero, read in the system code page.
std::string encode(const std::string& text) {
    return StringUtil::wideToUtf8(StringUtil::ansiToWide(text));
}

// Malformed UTF-8 anywhere gives the empty string; characters the code page lacks become its
// default character.
std::string decode(const std::string& text) {
    return StringUtil::wideToAnsi(StringUtil::utf8ToWide(text));
}

}  // namespace

void builtin::buildUtf8Module(lua_State* state) {
    unbind(state, "UTF8", {"decode", "encode"});
    luabind::module(state,
                    "UTF8")[luabind::def("decode", &decode), luabind::def("encode", &encode)];
}
