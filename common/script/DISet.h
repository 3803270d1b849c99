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

    const std::shared_ptr<Storage>& storage() const { return storage_; }

  private:
    std::shared_ptr<Storage> storage_;
    std::set<std::wstring> names_;
};

}  // namespace DI
