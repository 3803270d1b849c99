/*
 * Gives scripts the codec's text functions as Base64.decode and Base64.encode; a text that decode
 * refuses reaches the script as an empty string.
 */
#include <luabind/luabind.hpp>

#include "common/script/Base64Codec.h"
#include "common/script/BuiltinModuleProvider.h"

void builtin::buildBase64Module(lua_State* state) {
    unbind(state, "Base64", {"decode", "encode"});
    luabind::module(state, "Base64")[luabind::def("decode", &Base64Codec::decodeText),
                                     luabind::def("encode", &Base64Codec::encodeText)];
}
