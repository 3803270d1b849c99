/*
 * Keeps tagged values whose string payload is a heap copy owned by the slot. The setters pass
 * through setNil first, which frees a string while the tag still says there is one. The list hands
 * out slots in order, and clear empties them for reuse.
 */
#include "common/script/LuaValueList.h"

#include <cstring>
#include <new>

void LuaValue::setNil() {
    if (type_ == String)
        delete[] payload_.string;
    type_ = Nil;
    payload_.pointer = nullptr;
}

void LuaValue::setBoolean(bool flag) {
    setNil();
    type_ = Boolean;
    payload_.boolean = flag ? 1 : 0;
}

void LuaValue::setPointer(void* pointer) {
    setNil();
    type_ = Pointer;
    payload_.pointer = pointer;
}

void LuaValue::setNumber(double number) {
    setNil();
    type_ = Number;
    payload_.number = number;
}

// The text must not lie in this slot's own string, which is freed before the copy.
void LuaValue::setString(const char* text) {
    setNil();
    type_ = String;
    if (!text)
        return;
    size_t length = std::strlen(text);
    payload_.string = new (std::nothrow) char[length + 1];
    if (payload_.string)
        std::memcpy(payload_.string, text, length + 1);
}

const LuaValue& LuaValueList::at(int32_t i) const {
    static const LuaValue none;
    if (i < 0 || i >= count_)
        return none;
    return values_[i];
}

void LuaValueList::clear() {
    for (int32_t i = 0; i < count_; ++i)
        values_[i].setNil();
    count_ = 0;
}

LuaValue* LuaValueList::appendSlot() {
    if (count_ >= capacity)
        return nullptr;
    return &values_[count_++];
}
