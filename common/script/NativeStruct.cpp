/*
 * Lays out structures at run time and reads or writes their fields by name over raw memory. A
 * Struct collects definitions, pack turns them into offsets and a total size, and instance or
 * assign joins the layout to memory as a StructObject. The accessors resolve name and index
 * through element, which also reports the room left in the owned block. When field, kind or room
 * does not fit, a getter gives an empty answer and a setter changes nothing.
 */
#include "common/script/NativeStruct.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "common/script/BadAllocation.h"

namespace Native {

namespace {

uint32_t elementSizeOf(FieldKind kind) {
    switch (kind) {
        case FieldKind::Byte:
            return 1;
        case FieldKind::Word:
            return 2;
        case FieldKind::Dword:
        case FieldKind::Int:
            return 4;
        case FieldKind::Ptr:
            return 8;
        // A nested structure has no fixed size; defineStructure takes it from the nested layout.
        default:
            return 0;
    }
}

unsigned char* addressOf(uint64_t address) {
    return reinterpret_cast<unsigned char*>(static_cast<uintptr_t>(address));
}

// One shared layout without fields replaces a missing one, so layout_ can be used without a null
// test and lookups in it find nothing.
const std::shared_ptr<Struct>& emptyLayout() {
    static const std::shared_ptr<Struct> layout = std::make_shared<Struct>();
    return layout;
}

// Only an owned, non-empty buffer yields a block. For a view the block stays empty, which roomAt
// takes as unlimited room.
StructObject::Block blockOf(const Memory& memory) {
    if (memory.buffer() && memory.size() != 0)
        return {memory.buffer(), memory.size()};
    return {};
}

}  // namespace

// ---- Struct -------------------------------------------------------------------------------

Struct& Struct::define(const std::string& name, FieldKind kind, uint16_t count) {
    uint32_t size = elementSizeOf(kind);
    // The alignment is that of one element, not of the array: ten words ask for a boundary of 2,
    // not 20.
    return append({name, size, count, kind, 0, nullptr}, static_cast<uint16_t>(size));
}

Struct& Struct::definePointer(const std::string& name, uint32_t pointeeSize, uint16_t count) {
    // An element takes 8 bytes whatever pointeeSize says; that size becomes the step of the
    // Pointer that get_ptr answers.
    return append({name, 8, count, FieldKind::Ptr, pointeeSize, nullptr}, 8);
}

// The nested layout counts with the size and boundary it has now.
Struct& Struct::defineStructure(const std::string& name, Struct& nested, uint16_t count) {
    // The nested Struct has to be packed before this call. Its size is copied, but the layout
    // itself is shared, and get_struct looks fields up in it later.
    return append({name, nested.size_, count, FieldKind::Struct, 0, nested.shared()},
                  nested.boundary_);
}

Struct& Struct::append(FieldDef definition, uint16_t alignment) {
    definitions_.push_back(std::move(definition));
    boundary_ = std::max(boundary_, alignment);
    return *this;
}

Struct& Struct::pack() {
    layout_.clear();
    uint32_t b = boundary_;
    uint32_t offset = 0;
    for (const FieldDef& field : definitions_) {
        uint32_t r = offset % b;
        // A field moves to the next multiple of b only when it would cross it. With b = 4, a byte
        // lands at 0, a word at 1 because 2 bytes still fit in the remaining 3, and a dword moves
        // from 3 to 4.
        if (r != 0 && field.elementSize > b - r)
            offset += b - r;
        layout_.emplace(field.name, FieldLayout{offset, field.elementSize, field.count, field.kind,
                                                field.pointeeSize, field.nested});
        offset += static_cast<uint32_t>(field.count) * field.elementSize;
    }
    // The tail is padded so that consecutive elements start on the boundary: 9 bytes with b = 4
    // become 12.
    if (offset % b != 0)
        offset += b - offset % b;
    size_ = offset;
    // A later pack sees just the fields defined after this one; without any it leaves an empty
    // layout of size 0, also for objects that share this Struct.
    definitions_.clear();
    return *this;
}

Struct& Struct::pack(uint16_t boundary) {
    // pack divides by the boundary, so 0 becomes 1, which means no padding at all. The given value
    // replaces the one gathered from the fields, even when it is smaller.
    boundary_ = boundary == 0 ? 1 : boundary;
    return pack();
}

StructObject Struct::instance() {
    // With size 0 there is neither buffer nor address, and element then refuses every field.
    Memory memory(size_);
    StructObject::Block block = blockOf(memory);
    return StructObject(shared(), std::move(memory), std::move(block));
}

StructObject Struct::assign(const Memory& memory) {
    // The memory may be smaller than the layout, since room is tested per access: over 6 bytes, a
    // dword at offset 0 works and one at offset 4 is refused.
    return StructObject(shared(), memory, blockOf(memory));
}

// Over an owned block the element's view keeps the block alive, so that it is checked against
// the block and never outlives it. Index 0 gives an object without memory.
StructObject Struct::assign(const Memory& memory, uint16_t index) {
    unsigned char* data = memory.dataAddress();
    if (!data || index == 0)
        return StructObject(shared(), Memory::view(0, 0), {});
    // The index counts from 1: with a size of 12, index 3 lies 24 bytes past the start.
    uint64_t address = reinterpret_cast<uintptr_t>(data) +
                       (static_cast<int64_t>(index) - 1) * static_cast<int64_t>(size_);
    return StructObject(shared(), Memory::view(address, size_), blockOf(memory));
}

const FieldLayout* Struct::find(const std::string& name) const {
    auto found = layout_.find(name);
    return found == layout_.end() ? nullptr : &found->second;
}

// ---- StructObject -------------------------------------------------------------------------

StructObject::StructObject(std::shared_ptr<Struct> layout, Memory memory, Block block)
    : layout_(layout ? std::move(layout) : emptyLayout()),
      memory_(std::move(memory)),
      block_(std::move(block)),
      texts_(std::make_shared<std::vector<std::unique_ptr<char[]>>>()) {}

// The constructor swaps the null layout for emptyLayout, so a script can go on calling the result
// and gets 0 or empty text.
StructObject StructObject::empty() {
    return StructObject(nullptr, Memory::view(0, 0), {});
}

uint64_t StructObject::roomAt(const unsigned char* address) const {
    if (!block_.buffer)
        return std::numeric_limits<uint64_t>::max();
    uintptr_t begin = reinterpret_cast<uintptr_t>(block_.buffer.get());
    uintptr_t at = reinterpret_cast<uintptr_t>(address);
    // The order of the tests matters, as the unsigned subtraction would wrap for an address below
    // the block. In a 16-byte block, offset 12 leaves room for 4.
    if (at < begin || at - begin >= block_.size)
        return 0;
    return block_.size - (at - begin);
}

StructObject::Element StructObject::element(const std::string& name, uint16_t index) const {
    const FieldLayout* field = layout_->find(name);
    unsigned char* data = memory_.dataAddress();
    if (!field || index == 0 || index > field->count || !data)
        return {nullptr, nullptr, 0};
    // For a field at offset 4 with 2-byte elements, index 3 gives 4 + 2 * 2 = 8 bytes past the
    // start. The test above rules out index 0, so index - 1 is not negative.
    uintptr_t address = reinterpret_cast<uintptr_t>(data) + field->offset +
                        static_cast<uint64_t>(index - 1) * field->elementSize;
    unsigned char* at = addressOf(address);
    // A non-null address does not mean that the element fits; callers have to compare room with
    // the bytes they touch.
    return {at, field, roomAt(at)};
}

int32_t StructObject::get_number(const std::string& name, uint16_t index) const {
    Element e = element(name, index);
    if (!e.address || e.field->kind == FieldKind::Ptr || e.field->kind == FieldKind::Struct ||
        e.room < e.field->elementSize)
        return 0;
    switch (e.field->kind) {
        case FieldKind::Byte:
            return *e.address;
        case FieldKind::Word: {
            uint16_t value;
            // pack can put a word at an odd offset, so wider values are copied rather than read
            // through a typed pointer.
            std::memcpy(&value, e.address, sizeof value);
            return value;
        }
        // Dword and Int both end here and come back signed: 0xFFFFFFFF reads as -1, whereas a byte
        // of 0xFF reads as 255.
        default: {
            int32_t value;
            std::memcpy(&value, e.address, sizeof value);
            return value;
        }
    }
}

std::string StructObject::get_string(const std::string& name, uint16_t index) const {
    Element e = element(name, index);
    if (!e.address)
        return std::string();
    if (e.field->kind == FieldKind::Byte) {
        // Text may run on to the end of the array: with count 8 and index 3, at most 6 bytes are
        // searched, fewer if the block ends sooner.
        uint64_t limit = std::min<uint64_t>(e.field->count - index + 1, e.room);
        const void* zero = std::memchr(e.address, 0, limit);
        size_t length = zero ? static_cast<const unsigned char*>(zero) - e.address : limit;
        return std::string(reinterpret_cast<const char*>(e.address), length);
    }
    if (e.field->kind == FieldKind::Ptr && e.room >= 8) {
        uint64_t stored;
        std::memcpy(&stored, e.address, sizeof stored);
        const char* text = reinterpret_cast<const char*>(addressOf(stored));
        // No length is known for the stored address, so it has to lead to zero-terminated text.
        return text ? std::string(text) : std::string();
    }
    return std::string();
}

Pointer StructObject::get_ptr(const std::string& name, uint16_t index) const {
    Element e = element(name, index);
    if (!e.address || e.field->kind != FieldKind::Ptr || e.room < 8)
        return Pointer();
    uint64_t stored;
    std::memcpy(&stored, e.address, sizeof stored);
    return Pointer(stored, e.field->pointeeSize);
}

StructObject StructObject::get_struct(const std::string& name, uint16_t index) const {
    Element e = element(name, index);
    if (!e.address || e.field->kind != FieldKind::Struct)
        return empty();
    uint32_t size = e.field->nested ? e.field->nested->size() : 0;
    // Passing block_ on keeps the outer block alive and has the inner fields checked against it.
    return StructObject(e.field->nested, Memory::view(reinterpret_cast<uintptr_t>(e.address), size),
                        block_);
}

StructObject& StructObject::set_number_array(const std::string& name, uint16_t index,
                                             int32_t value) {
    Element e = element(name, index);
    if (!e.address || e.field->kind == FieldKind::Ptr || e.field->kind == FieldKind::Struct ||
        e.room < e.field->elementSize)
        return *this;
    // Narrow fields keep the low bits: 300 in a byte field is stored as 44, and -1 in a word field
    // reads back as 65535.
    uint32_t bits = static_cast<uint32_t>(value);
    if (e.field->kind == FieldKind::Byte) {
        *e.address = static_cast<uint8_t>(bits);
    } else if (e.field->kind == FieldKind::Word) {
        uint16_t word = static_cast<uint16_t>(bits);
        std::memcpy(e.address, &word, sizeof word);
    } else {
        std::memcpy(e.address, &bits, sizeof bits);
    }
    return *this;
}

StructObject& StructObject::set_string_array(const std::string& name, uint16_t index,
                                             const std::string& text) {
    Element e = element(name, index);
    if (!e.address)
        return *this;
    if (e.field->kind == FieldKind::Byte) {
        uint64_t room = std::min<uint64_t>(e.field->count - index + 1, e.room);
        // strlen stops at an embedded zero. Text that fills the room gets no terminator, which
        // get_string allows for.
        size_t length = std::min<uint64_t>(std::strlen(text.c_str()), room);
        std::memcpy(e.address, text.data(), length);
        if (length < room)
            e.address[length] = 0;
    } else if (e.field->kind == FieldKind::Ptr && e.room >= 8) {
        std::unique_ptr<char[]> copy(new (std::nothrow) char[text.size() + 1]);
        if (!copy)
            throw BadAllocation();
        std::memcpy(copy.get(), text.c_str(), text.size() + 1);
        uint64_t stored = reinterpret_cast<uintptr_t>(copy.get());
        std::memcpy(e.address, &stored, sizeof stored);
        // The field holds a bare address, so texts_ has to own the copy. Moving the unique_ptr
        // does not move the characters, and the text lives as long as texts_, not as long as the
        // memory that points to it.
        texts_->push_back(std::move(copy));
    }
    return *this;
}

StructObject& StructObject::set_ptr_array(const std::string& name, uint16_t index,
                                          const Pointer& pointer) {
    Element e = element(name, index);
    if (!e.address || e.field->kind != FieldKind::Ptr || e.room < 8)
        return *this;
    // The pointer's element size is not stored; get_ptr answers with the pointee size from the
    // definition.
    uint64_t stored = pointer.address();
    std::memcpy(e.address, &stored, sizeof stored);
    return *this;
}

// The source's bytes are read only where its own block holds them.
StructObject& StructObject::set_struct_array(const std::string& name, uint16_t index,
                                             const StructObject& source) {
    Element e = element(name, index);
    const unsigned char* from = source.memory_.dataAddress();
    uint32_t size = e.address ? e.field->elementSize : 0;
    if (!e.address || e.field->kind != FieldKind::Struct || !from || e.room < size ||
        source.roomAt(from) < size)
        return *this;
    // Source and target may overlap, for instance when the source came from get_struct on this
    // same memory, hence memmove. Pointer fields are copied as addresses, so texts they lead to
    // still belong to the source object.
    std::memmove(e.address, from, size);
    return *this;
}

}  // namespace Native
