// The two collections of description values: DI::Set::Hash (values by name, the names in UTF-16
// code-unit order) and DI::Set::Array (values in the order added, each name taken once). Both
// keep the first value of a name and share, never copy, what they hold.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/foundation/Utf16.h"
#include "common/script/DIValue.h"

namespace DI {

// The object a value stands for: a registered object, or the component of a referred item.
std::shared_ptr<void> objectOf(Value& value);
// Whether the value's type name matches the pattern as a whole; an empty pattern matches all.
bool typeMatches(const Value& value, const std::wstring& pattern);

class Set : public Value {
  public:
    class Hash;
    class Array;

    // An empty value or a name already taken adds nothing; the storage is made all the same.
    virtual void add(const std::shared_ptr<Value>& value, const std::wstring& name) = 0;
    virtual std::shared_ptr<Value> getMember(const std::wstring& name) = 0;
    // Drops every member: what the container does when it goes, so that items referring to
    // each other through their parameters are freed.
    virtual void clear() = 0;
};

class Set::Hash : public Set {
  public:
    using Storage = std::map<std::wstring, std::shared_ptr<Value>, Utf16::Less>;

    // The Storage; empty before the first add.
    std::shared_ptr<void> getValue() override { return storage_; }
    std::wstring getTypeName() const override { return L"DI::Set::Hash"; }
    // An empty name is refused.
    void add(const std::shared_ptr<Value>& value, const std::wstring& name) override;
    std::shared_ptr<Value> getMember(const std::wstring& name) override;
    void clear() override { storage_.reset(); }
    virtual std::vector<std::wstring> getNames() const;

    // Typed readers: a member counts only when its type name matches the pattern as a whole;
    // an absent or mistyped member gives the default.
    int32_t getInteger(const std::wstring& name, int32_t fallback,
                       const std::wstring& pattern = L"DI::Integer");
    bool getBoolean(const std::wstring& name, bool fallback,
                    const std::wstring& pattern = L"DI::Boolean");
    std::wstring getString(const std::wstring& name, const std::wstring& fallback,
                           const std::wstring& pattern = L"DI::String");
    // The referred item's component, or the registered object.
    std::shared_ptr<void> getObject(const std::wstring& name, const std::shared_ptr<void>& fallback,
                                    const std::wstring& pattern);
    // The member itself; an empty pattern takes any type.
    std::shared_ptr<Value> getValue(const std::wstring& name, const std::wstring& pattern);
    template <class T>
    std::shared_ptr<T> getSet(const std::wstring& name, const wchar_t* pattern) {
        return std::static_pointer_cast<T>(getValue(name, pattern));
    }
    std::shared_ptr<Hash> getHash(const std::wstring& name) {
        return getSet<Hash>(name, L"DI::Set::Hash");
    }
    std::shared_ptr<Array> getArray(const std::wstring& name) {
        return getSet<Array>(name, L"DI::Set::Array");
    }

    const std::shared_ptr<Storage>& storage() const { return storage_; }

  private:
    std::shared_ptr<Storage> storage_;
};

class Set::Array : public Set {
  public:
    using Storage = std::vector<std::shared_ptr<Value>>;

    // The Storage; empty before the first add.
    std::shared_ptr<void> getValue() override { return storage_; }
    std::wstring getTypeName() const override { return L"DI::Set::Array"; }
    // A value under an empty name is always appended.
    void add(const std::shared_ptr<Value>& value, const std::wstring& name) override;
    // The member at the position the name gives in decimal; a name that is no unsigned number
    // raises boost::bad_lexical_cast once there is storage.
    std::shared_ptr<Value> getMember(const std::wstring& name) override;
    void clear() override {
        storage_.reset();
        names_.clear();
    }

    // The texts of the members whose type matches; an empty pattern takes every text member,
    // and a member that holds no text is skipped.
    std::vector<std::wstring> getStrings(const std::wstring& pattern);
    std::vector<int32_t> getIntegers(const std::wstring& pattern = L"DI::Integer");
    // The objects of the members that refer to "Gui::.*" items, in order.
    std::vector<std::shared_ptr<void>> getComponents();

    const std::shared_ptr<Storage>& storage() const { return storage_; }

  private:
    std::shared_ptr<Storage> storage_;
    std::set<std::wstring> names_;
};

}  // namespace DI
