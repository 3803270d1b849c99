#include <luabind/luabind.hpp>
#include <luabind/operator.hpp>
#include <luabind/return_reference_to_policy.hpp>

#include <windows.h>

#include <cstdint>
#include <string>

#include "common/script/BuiltinModuleProvider.h"
#include "common/script/NativeMemory.h"

namespace {

Native::Pointer nullPointer() {
    return Native::Pointer();
}

uint32_t lastError() {
    return GetLastError();
}

// Byte size of a field kind; exact names only.
uint32_t sizeOfKind(const std::string& kind) {
    if (kind == "byte")
        return 1;
    if (kind == "word")
        return 2;
    if (kind == "dword" || kind == "int")
        return 4;
    if (kind == "ptr")
        return 8;
    return 0;
}

std::string platformName() {
    return "x64";
}

luabind::scope memoryClass() {
    using Native::Memory;
    using Native::Pointer;
    // Methods that answer the object itself hand back the caller's own Lua object, which keeps
    // it alive while the result is held.
    return luabind::class_<Memory>("Memory")
        .def(luabind::constructor<uint32_t>())
        .def("size", &Memory::size)
        .def("ptr", static_cast<Pointer (Memory::*)() const>(&Memory::ptr))
        .def("ptr", static_cast<Pointer (Memory::*)(uint32_t) const>(&Memory::ptr))
        .def("as_byte", &Memory::as_byte)
        .def("as_word", &Memory::as_word)
        .def("as_dword", &Memory::as_dword)
        .def("as_int", &Memory::as_int)
        .def("as_string", &Memory::as_string)
        .def("copy_string", &Memory::copy_string, luabind::return_reference_to(_1))
        .def("deepcopy", &Memory::deepcopy, luabind::return_reference_to(_1))
        .def("protect", &Memory::protect)
        .def(luabind::const_self == luabind::const_self);
}

luabind::scope pointerClass() {
    using Native::Pointer;
    return luabind::class_<Pointer>("Pointer")
        .def("move", &Pointer::move, luabind::return_reference_to(_1))
        .def("memory", &Pointer::memory)
        .def("value", &Pointer::value)
        .def(luabind::const_self == luabind::const_self);
}

}  // namespace

void builtin::buildNativeModule(lua_State* state) {
    luabind::module(
        state,
        "Native")[luabind::def("null_ptr", &nullPointer),
                  luabind::def("get_last_error", &lastError), luabind::def("sizeof", &sizeOfKind),
                  luabind::def("platform", &platformName), memoryClass(), pointerClass()];
}
