// Native record layouts for scripts: a Struct collects field definitions and pack lays them out
// (a field moves to the next multiple of the byte boundary only when it would cross it); an
// Object reads and writes the fields of a layout by name over a block of memory.
//
// Layouts are held by shared references, so an Object or an outer layout keeps the layouts it
// uses alive. Accesses through an owned block stay inside it: what would fall outside reads
// the default and writes nothing. Views of addresses the script supplied cannot be checked.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/script/NativeMemory.h"

namespace Native {

enum class FieldKind : int32_t { Byte = 0, Word = 1, Dword = 2, Int = 3, Ptr = 4, Struct = 5 };

class Struct;
class StructObject;

struct FieldDef {
    std::string name;
    uint32_t elementSize;
    uint16_t count;
    FieldKind kind;
    uint32_t pointeeSize;            // ptr fields
    std::shared_ptr<Struct> nested;  // struct fields
};

struct FieldLayout {
    uint32_t offset;
    uint32_t elementSize;
    uint16_t count;
    FieldKind kind;
    uint32_t pointeeSize;
    std::shared_ptr<Struct> nested;
};

class Struct : public std::enable_shared_from_this<Struct> {
  public:
    Struct() = default;
    virtual ~Struct() = default;

    Struct& byte(const std::string& name) { return define(name, FieldKind::Byte, 1); }
    Struct& word(const std::string& name) { return define(name, FieldKind::Word, 1); }
    Struct& dword(const std::string& name) { return define(name, FieldKind::Dword, 1); }
    Struct& int_(const std::string& name) { return define(name, FieldKind::Int, 1); }
    Struct& ptr(const std::string& name) { return definePointer(name, 0, 1); }
    Struct& ptr(const std::string& name, uint32_t pointeeSize) {
        return definePointer(name, pointeeSize, 1);
    }
    Struct& structure(const std::string& name, Struct& nested) {
        return defineStructure(name, nested, 1);
    }
    Struct& byte_array(const std::string& name, uint16_t count) {
        return define(name, FieldKind::Byte, count);
    }
    Struct& word_array(const std::string& name, uint16_t count) {
        return define(name, FieldKind::Word, count);
    }
    Struct& dword_array(const std::string& name, uint16_t count) {
        return define(name, FieldKind::Dword, count);
    }
    Struct& int_array(const std::string& name, uint16_t count) {
        return define(name, FieldKind::Int, count);
    }
    Struct& ptr_array(const std::string& name, uint16_t count) {
        return definePointer(name, 0, count);
    }
    Struct& ptr_array(const std::string& name, uint32_t pointeeSize, uint16_t count) {
        return definePointer(name, pointeeSize, count);
    }
    Struct& struct_array(const std::string& name, Struct& nested, uint16_t count) {
        return defineStructure(name, nested, count);
    }

    // Lays out the definitions since the last pack and forgets them; the earlier layout goes.
    Struct& pack();
    // The boundary (0 counts as 1) first.
    Struct& pack(uint16_t boundary);
    uint32_t size() const { return size_; }
    uint32_t byte_boundary() const { return boundary_; }

    // Over a new zero-filled block of the layout's size. Throws BadAllocation.
    StructObject instance();
    // Over a copy of the Memory (sharing its block).
    StructObject assign(const Memory& memory);
    // Over element index (from 1) of an array of such records in the Memory.
    StructObject assign(const Memory& memory, uint16_t index);

    // Null for a name the layout does not hold.
    const FieldLayout* find(const std::string& name) const;
    // Null when the layout is not held by a shared reference.
    std::shared_ptr<Struct> shared() { return weak_from_this().lock(); }

  private:
    Struct& define(const std::string& name, FieldKind kind, uint16_t count);
    Struct& definePointer(const std::string& name, uint32_t pointeeSize, uint16_t count);
    Struct& defineStructure(const std::string& name, Struct& nested, uint16_t count);
    Struct& append(FieldDef definition, uint16_t alignment);

    uint16_t boundary_ = 1;
    uint32_t size_ = 0;
    std::vector<FieldDef> definitions_;
    std::map<std::string, FieldLayout> layout_;
};

class StructObject {
  public:
    // The owned block the memory lies in (null when the memory is a view of an address
    // nobody can check), with its size.
    struct Block {
        Memory::Buffer buffer;
        uint32_t size = 0;
    };

    StructObject(std::shared_ptr<Struct> layout, Memory memory, Block block);
    virtual ~StructObject() = default;
    // A layout without fields over no memory: every read the default, every write nothing.
    static StructObject empty();

    Memory memory() const { return memory_; }

    // By the field's kind, whatever the method's name: byte and word unsigned, dword and int
    // the signed 32 bits, ptr and struct 0.
    int32_t get_number(const std::string& name, uint16_t index = 1) const;
    std::string get_string(const std::string& name, uint16_t index = 1) const;
    Pointer get_ptr(const std::string& name, uint16_t index = 1) const;
    StructObject get_struct(const std::string& name, uint16_t index = 1) const;
    StructObject& set_number(const std::string& name, int32_t value) {
        return set_number_array(name, 1, value);
    }
    StructObject& set_number_array(const std::string& name, uint16_t index, int32_t value);
    StructObject& set_string(const std::string& name, const std::string& text) {
        return set_string_array(name, 1, text);
    }
    // Throws BadAllocation when the copy for a ptr field cannot be made.
    StructObject& set_string_array(const std::string& name, uint16_t index,
                                   const std::string& text);
    StructObject& set_ptr(const std::string& name, const Pointer& pointer) {
        return set_ptr_array(name, 1, pointer);
    }
    StructObject& set_ptr_array(const std::string& name, uint16_t index, const Pointer& pointer);
    StructObject& set_struct(const std::string& name, const StructObject& source) {
        return set_struct_array(name, 1, source);
    }
    StructObject& set_struct_array(const std::string& name, uint16_t index,
                                   const StructObject& source);

    // Lua forms of the getters for element 1.
    int32_t get_number1(const std::string& name) const { return get_number(name); }
    std::string get_string1(const std::string& name) const { return get_string(name); }
    Pointer get_ptr1(const std::string& name) const { return get_ptr(name); }
    StructObject get_struct1(const std::string& name) const { return get_struct(name); }

  private:
    struct Element {
        unsigned char* address;
        const FieldLayout* field;
        uint64_t room;  // bytes from the address to the end of the owned block
    };

    // Null address for an unknown name, an index of 0 or beyond the count, or no data.
    Element element(const std::string& name, uint16_t index) const;
    uint64_t roomAt(const unsigned char* address) const;

    std::shared_ptr<Struct> layout_;
    Memory memory_;
    Block block_;
    std::shared_ptr<std::vector<std::unique_ptr<char[]>>> texts_;
};

}  // namespace Native
