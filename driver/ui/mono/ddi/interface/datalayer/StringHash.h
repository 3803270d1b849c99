// The data layer's table from wide-text keys to wide-text values: a fixed set of buckets,
// exact keys (case matters), and, when asked for at construction, the list of its elements in
// the reverse order of their addition, which is the order a table is walked and written in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class StringHash {
  public:
    // A prime, so that the multiplicative hash spreads over every bucket.
    static constexpr uint32_t kBucketCount = 1987;

    // The key and value are NUL-terminated texts owned by the table, valid as long as it is.
    struct Element {
        const wchar_t* key;
        const wchar_t* value;
        Element* next;
    };

    // Walks the element list: the key added last comes first.
    class Iterator {
      public:
        const Element& operator*() const { return **position_; }
        const Element* operator->() const { return *position_; }
        Iterator& operator++() {
            ++position_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return position_ == other.position_; }
        bool operator!=(const Iterator& other) const { return position_ != other.position_; }

      private:
        friend class StringHash;
        explicit Iterator(std::vector<Element*>::const_reverse_iterator position)
            : position_(position) {}
        std::vector<Element*>::const_reverse_iterator position_;
    };

    explicit StringHash(bool keepList);
    virtual ~StringHash();
    StringHash(const StringHash&) = delete;
    StringHash& operator=(const StringHash&) = delete;

    // False for a null key or value, or when memory runs out (the table is then as before).
    // A key already present takes the new value; what find gave for it stays readable.
    bool add(const wchar_t* key, const wchar_t* value);
    // Each text up to its first NUL, as above.
    bool add(const std::wstring& key, const std::wstring& value) {
        return add(key.c_str(), value.c_str());
    }
    // The stored value, owned by the table; null for a null or absent key.
    const wchar_t* find(const wchar_t* key) const;
    const wchar_t* find(const std::wstring& key) const { return find(key.c_str()); }

    bool keepsList() const { return keepList_; }
    uint64_t count() const { return count_; }
    // Empty ranges for a table without the list.
    Iterator begin() const { return Iterator(list_.crbegin()); }
    Iterator end() const { return Iterator(list_.crend()); }

    // h = h * 137 + unit over the key's UTF-16 units, modulo the bucket count.
    static uint32_t bucketOf(const wchar_t* key);

  private:
    // Texts and elements are carved from blocks that grow geometrically, so that a table read
    // from a file makes a few allocations instead of three for each key.
    template <typename T>
    struct Blocks {
        std::vector<std::unique_ptr<T[]>> blocks;
        size_t used = 0, size = 0;
        T* take(size_t count, size_t firstSize, size_t largestSize);
    };
    const wchar_t* copyText(const wchar_t* text, size_t length);

    std::unique_ptr<Element*[]> buckets_;
    // In order of addition; walked backwards.
    std::vector<Element*> list_;
    Blocks<wchar_t> texts_;
    Blocks<Element> elements_;
    uint64_t count_ = 0;
    bool keepList_;
};
