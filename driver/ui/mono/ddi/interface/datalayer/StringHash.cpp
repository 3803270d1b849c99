#include "driver/ui/mono/ddi/interface/datalayer/StringHash.h"

#include <cwchar>
#include <new>

// Buckets hold only chain heads, made with the first key: many tables are made and released
// without a key, and most hold few.
StringHash::StringHash(bool keepList) : keepList_(keepList) {}

StringHash::~StringHash() {
    // Long chains are released one element at a time, not by recursion.
    for (uint32_t i = 0; buckets_ && i < kBucketCount; ++i) {
        std::unique_ptr<Element> next = std::move(buckets_[i]);
        while (next)
            next = std::move(next->next);
    }
}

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

bool StringHash::add(const wchar_t* key, const wchar_t* value) {
    if (!key || !value)
        return false;
    try {
        return insert(std::wstring(key), std::wstring(value));
    } catch (...) {
        return false;  // "Bad Allocation : StringHash::Element" and its siblings
    }
}

bool StringHash::add(std::wstring&& key, std::wstring&& value) {
    try {
        key.resize(std::wcslen(key.c_str()));
        value.resize(std::wcslen(value.c_str()));
        return insert(std::move(key), std::move(value));
    } catch (...) {
        return false;
    }
}

// Everything that can fail is made before the table changes.
bool StringHash::insert(std::wstring&& key, std::wstring&& value) {
    if (!buckets_)
        buckets_.reset(new std::unique_ptr<Element>[kBucketCount]());
    std::unique_ptr<Element>* slot = &buckets_[bucketOf(key.c_str())];
    while (*slot && (*slot)->key != key)
        slot = &(*slot)->next;
    if (*slot) {
        (*slot)->value.swap(value);
        return true;
    }
    reserveListRoom();
    // The texts move in only once the element's memory is there.
    *slot = std::unique_ptr<Element>(new Element{std::move(key), std::move(value), true, nullptr});
    return enter(slot->get());
}

// Room for one more list entry, made before the table changes; the list grows geometrically so
// that adding n keys stays linear.
void StringHash::reserveListRoom() {
    if (keepList_ && list_.size() == list_.capacity())
        list_.reserve(list_.empty() ? 64 : list_.capacity() * 2);
}

bool StringHash::enter(Element* element) {
    ++count_;
    if (keepList_)
        list_.push_back(element);  // room was reserved
    return true;
}

const wchar_t* StringHash::find(const wchar_t* key) const {
    if (!key || !buckets_)
        return nullptr;
    for (const Element* element = buckets_[bucketOf(key)].get(); element;
         element = element->next.get()) {
        if (element->key == key)
            return element->value.c_str();
    }
    return nullptr;
}
