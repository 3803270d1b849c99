/*
 * Builds the Lua table Native, through which scripts allocate memory, describe structures and call
 * library exports. The class helpers return luabind scopes that merely describe bindings;
 * buildNativeModule registers them in one go, once markBuilt has claimed the state. Casts pick a
 * C++ overload where one Lua name has several, and the return policy on chaining methods gives the
 * script back the object it called.
 */
#include <luabind/luabind.hpp>
#include <luabind/operator.hpp>
#include <luabind/return_reference_to_policy.hpp>

#include <windows.h>

#include <cstdint>
#include <string>

#include "common/script/BuiltinModuleProvider.h"
#include "common/script/NativeDll.h"
#include "common/script/NativeMemory.h"
#include "common/script/NativeStruct.h"

namespace {

// Both address and element size are 0, so move leaves this pointer at 0 whatever the count.
Native::Pointer nullPointer() {
    return Native::Pointer();
}

// The platform keeps this code per thread and later API calls may overwrite it, so a script should
// ask right after the call it cares about.
uint32_t lastError() {
    return GetLastError();
}

// Byte size of a field kind; exact names only.
uint32_t sizeOfKind(const std::string& kind) {
    // The comparison is case-sensitive: "dword" gives 4, but "DWORD" falls through to 0. So does
    // "struct", whose size depends on its layout and comes from Struct's size instead.
    if (kind == "byte")
        return 1;
    if (kind == "word")
        return 2;
    if (kind == "dword" || kind == "int")
        return 4;
    // The sizes have to agree with elementSizeOf in NativeStruct.cpp, or blocks that scripts
    // measure with them would not match the packed fields.
    if (kind == "ptr")
        return 8;
    return 0;
}

// A fixed answer, in step with the 8-byte pointers used for fields and kinds.
std::string platformName() {
    return "x64";
}

// The one constructor takes a size and makes an owner; scripts obtain views through other calls,
// such as memory on a Pointer. Both ptr entries share a Lua name, and luabind chooses between them
// by the arguments given.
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

// No constructor is bound, so scripts get pointers from null_ptr, ptr, get_ptr or call_ptr. move
// changes the object in place: two Lua variables that name the same Pointer both see the new
// address.
luabind::scope pointerClass() {
    using Native::Pointer;
    return luabind::class_<Pointer>("Pointer")
        .def("move", &Pointer::move, luabind::return_reference_to(_1))
        .def("memory", &Pointer::memory)
        .def("value", &Pointer::value)
        .def(luabind::const_self == luabind::const_self);
}

// Objects have no constructor in Lua either; they come from instance, assign and get_struct, which
// join a layout to memory.
luabind::scope objectClass() {
    using Native::Pointer;
    using Native::StructObject;
    luabind::class_<StructObject> object("Object");
    object.def("memory", &StructObject::memory);
    // The numeric accessors of every kind are one operation: the field's kind decides.
    struct Names {
        // The plain names take a field name, while the array names also take an element index that
        // counts from 1.
        const char* get;
        const char* getArray;
        const char* set;
        const char* setArray;
    };
    // The width in a name does not narrow the value: get_byte on a dword field holding 70000 gives
    // 70000, not 112.
    const Names numeric[] = {
        {"get_byte", "get_byte_array", "set_byte", "set_byte_array"},
        {"get_word", "get_word_array", "set_word", "set_word_array"},
        {"get_dword", "get_dword_array", "set_dword", "set_dword_array"},
        {"get_int", "get_int_array", "set_int", "set_int_array"},
    };
    for (const Names& names : numeric) {
        object.def(names.get, &StructObject::get_number1)
            .def(names.getArray, &StructObject::get_number)
            .def(names.set, &StructObject::set_number, luabind::return_reference_to(_1))
            .def(names.setArray, &StructObject::set_number_array, luabind::return_reference_to(_1));
    }
    // get_struct answers a new object over the same bytes, so a write through it changes the outer
    // structure, with no need for set_struct afterwards.
    object.def("get_string", &StructObject::get_string1)
        .def("get_string_array", &StructObject::get_string)
        .def("get_ptr", &StructObject::get_ptr1)
        .def("get_ptr_array", &StructObject::get_ptr)
        .def("get_struct", &StructObject::get_struct1)
        .def("get_struct_array", &StructObject::get_struct)
        .def("set_string", &StructObject::set_string, luabind::return_reference_to(_1))
        .def("set_string_array", &StructObject::set_string_array, luabind::return_reference_to(_1))
        .def("set_ptr", &StructObject::set_ptr, luabind::return_reference_to(_1))
        .def("set_ptr_array", &StructObject::set_ptr_array, luabind::return_reference_to(_1))
        .def("set_struct", &StructObject::set_struct, luabind::return_reference_to(_1))
        .def("set_struct_array", &StructObject::set_struct_array, luabind::return_reference_to(_1));
    // The loop needed a named object to add to; its collected definitions are handed over here as
    // a plain scope.
    return std::move(object);
}

// The shared_ptr holder lets objects and enclosing layouts keep a Struct alive after Lua has
// collected the script's own reference to it.
luabind::scope structClass() {
    using Native::Memory;
    using Native::Struct;
    using Native::StructObject;
    using Name = const std::string&;
    // One policy value serves the whole chain, so a script can define several fields and end with
    // pack on the same Struct. The fields can be found by name only after that pack.
    auto self = luabind::return_reference_to(_1);
    return luabind::class_<Struct, std::shared_ptr<Struct>>("Struct")
        .def(luabind::constructor<>())
        .def("byte", &Struct::byte, self)
        .def("word", &Struct::word, self)
        .def("dword", &Struct::dword, self)
        .def("int", &Struct::int_, self)
        .def("ptr", static_cast<Struct& (Struct::*)(Name)>(&Struct::ptr), self)
        .def("ptr", static_cast<Struct& (Struct::*)(Name, uint32_t)>(&Struct::ptr), self)
        .def("struct", &Struct::structure, self)
        .def("byte_array", &Struct::byte_array, self)
        .def("word_array", &Struct::word_array, self)
        .def("dword_array", &Struct::dword_array, self)
        .def("int_array", &Struct::int_array, self)
        .def("ptr_array", static_cast<Struct& (Struct::*)(Name, uint16_t)>(&Struct::ptr_array),
             self)
        .def("ptr_array",
             static_cast<Struct& (Struct::*)(Name, uint32_t, uint16_t)>(&Struct::ptr_array), self)
        .def("struct_array", &Struct::struct_array, self)
        .def("pack", static_cast<Struct& (Struct::*)()>(&Struct::pack), self)
        .def("pack", static_cast<Struct& (Struct::*)(uint16_t)>(&Struct::pack), self)
        .def("size", &Struct::size)
        .def("byte_boundary", &Struct::byte_boundary)
        .def("instance", &Struct::instance)
        .def("assign", static_cast<StructObject (Struct::*)(const Memory&)>(&Struct::assign))
        .def("assign",
             static_cast<StructObject (Struct::*)(const Memory&, uint16_t)>(&Struct::assign))
        .scope[objectClass()];
}

// Queuing does not narrow, so with_byte(300) passes 300. Narrowing happens to results: when the
// callee returns 0x1234, call_byte gives 0x34.
luabind::scope dllClass() {
    using Native::Dll;
    using Native::Pointer;
    // Handing back the same object matters here because the end of a Dll unloads the library that
    // the rest of the chain is about to call.
    auto self = luabind::return_reference_to(_1);
    // The four widths queue the same sign-extended value.
    return luabind::class_<Dll>("Dll")
        .def(luabind::constructor<const std::string&>())
        .def("api", &Dll::api, self)
        .def("with_byte", &Dll::with_int, self)
        .def("with_word", &Dll::with_int, self)
        .def("with_dword", &Dll::with_int, self)
        .def("with_int", &Dll::with_int, self)
        .def("with_string", &Dll::with_string, self)
        .def("with_ptr", &Dll::with_ptr, self)
        .def("call", &Dll::call)
        .def("call_byte", &Dll::call_byte)
        .def("call_word", &Dll::call_word)
        .def("call_dword", &Dll::call_dword)
        .def("call_int", &Dll::call_int)
        .def("call_ptr", static_cast<Pointer (Dll::*)()>(&Dll::call_ptr))
        .def("call_ptr", static_cast<Pointer (Dll::*)(uint32_t)>(&Dll::call_ptr));
}

// The binding library aborts on a class registered twice in one state: a state that has the
// classes keeps them, and a second build changes nothing.
bool markBuilt(lua_State* state) {
    // The address of this static serves as the registry key, not its value, so it cannot clash
    // with string keys or with another object's address.
    static const char key = 0;
    // On the first visit the entry is nil, which lua_toboolean reads as false.
    lua_rawgetp(state, LUA_REGISTRYINDEX, &key);
    bool built = lua_toboolean(state, -1) != 0;
    lua_pop(state, 1);
    if (built)
        return false;
    lua_pushboolean(state, 1);
    // This pops the boolean, so the stack is level on both ways out.
    lua_rawsetp(state, LUA_REGISTRYINDEX, &key);
    return true;
}

}  // namespace

void builtin::buildNativeModule(lua_State* state) {
    if (!markBuilt(state))
        return;
    // luabind has to be open in this state already. The commas inside the brackets are luabind's
    // own operator, joining the scopes into one list that is registered together.
    luabind::module(state, "Native")[
        // clang-format off
        luabind::def("null_ptr", &nullPointer),
        luabind::def("get_last_error", &lastError),
        luabind::def("sizeof", &sizeOfKind),
        luabind::def("platform", &platformName),
        memoryClass(),
        pointerClass(),
        structClass(),
        dllClass()
        // clang-format on
    ];
}
