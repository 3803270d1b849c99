#include "driver/ui/mono/ddi/interface/datalayer/StringHash.h"

#include <algorithm>
#include <cwchar>

namespace {

// Room for texts: a first block of a few short keys, growing to 64 KB.
constexpr size_t kFirstTextBlock = 256, kLargestTextBlock = 16384;
constexpr size_t kFirstElementBlock = 8, kLargestElementBlock = 1024;

}  // namespace

// Buckets hold only chain heads, made with the first key: many tables are made and released
// without a key, and most hold few.
StringHash::StringHash(bool keepList) : keepList_(keepList) {}

StringHash::~StringHash() = default;

uint32_t StringHash::bucketOf(const wchar_t* key) {
    uint32_t h = 0;
    for (const wchar_t* c = key; *c; ++c) {
        const uint32_t unit = static_cast<uint32_t>(*c);
        if (unit > 0xFFFF) {
            const uint32_t v = unit - 0x10000;
            h = h * 137 + (0xD800 + (v >> 10));
            h = h * 137 + (0xDC00 + (v & 0x3FF));
        } else {
            h = h * 137 + unit;
        }
    }
    return h % kBucketCount;
}

// count items from the current block, or from a new one of twice the last size (at least
// count) when it has too little room left; what the old block had left stays unused.
template <typename T>
T* StringHash::Blocks<T>::take(size_t count, size_t firstSize, size_t largestSize) {
    if (blocks.empty() || size - used < count) {
        const size_t grown = blocks.empty() ? firstSize : std::min(size * 2, largestSize);
        const size_t room = std::max(grown, count);
        std::unique_ptr<T[]> fresh(new T[room]);
        blocks.push_back(std::move(fresh));
        size = room;
        used = 0;
    }
    T* taken = blocks.back().get() + used;
    used += count;
    return taken;
}

const wchar_t* StringHash::copyText(const wchar_t* text, size_t length) {
    wchar_t* copy = texts_.take(length + 1, kFirstTextBlock, kLargestTextBlock);
    std::wmemcpy(copy, text, length);
    copy[length] = L'\0';
    return copy;
}

// Everything that can fail is made before the table changes: room taken in the blocks and not
// linked leaves the table as it was.
bool StringHash::add(const wchar_t* key, const wchar_t* value) {
    if (!key || !value)
        return false;
    try {
        if (!buckets_)
            buckets_.reset(new Element*[kBucketCount]());
        Element** slot = &buckets_[bucketOf(key)];
        while (*slot && std::wcscmp((*slot)->key, key) != 0)
            slot = &(*slot)->next;
        // A value set again as it stands keeps its text: replaced texts stay until the table
        // goes, and some callers set the same value at every lookup.
        if (*slot && std::wcscmp((*slot)->value, value) == 0)
            return true;
        const wchar_t* valueCopy = copyText(value, std::wcslen(value));
        if (*slot) {
            (*slot)->value = valueCopy;
            return true;
        }
        if (keepList_ && list_.size() == list_.capacity())
            list_.reserve(list_.empty() ? 64 : list_.capacity() * 2);
        const wchar_t* keyCopy = copyText(key, std::wcslen(key));
        Element* fresh = elements_.take(1, kFirstElementBlock, kLargestElementBlock);
        *fresh = Element{keyCopy, valueCopy, nullptr};
        *slot = fresh;
        ++count_;
        if (keepList_)
            list_.push_back(fresh);  // room was reserved
        return true;
    } catch (...) {
        return false;  // "Bad Allocation : StringHash::Element" and its siblings
    }
}

const wchar_t* StringHash::find(const wchar_t* key) const {
    if (!key || !buckets_)
        return nullptr;
    for (const Element* element = buckets_[bucketOf(key)]; element; element = element->next) {
        if (std::wcscmp(element->key, key) == 0)
            return element->value;
    }
    return nullptr;
}
