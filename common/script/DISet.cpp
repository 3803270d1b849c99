/*
 * Stores the members of the two description sets and hands them out as plain C++ types. Both sets
 * create their storage on the first add, so the readers here test for null storage and answer
 * null, the fallback or an empty list. The hash's typed readers go through getValue, which checks
 * presence and type name, and then unwrap the value with scalarOf or objectOf. The array's list
 * readers test the type member by member and skip what does not match.
 */
#include "common/script/DISet.h"

#include <boost/lexical_cast.hpp>

#include <cstdint>

#include "common/foundation/StringUtil.h"
#include "common/script/DIContainer.h"
#include "common/script/SharedChecked.h"

namespace DI {

// The extern declaration in DIValue.h gives this constant external linkage; without it a
// namespace-scope const would be private to this file.
const wchar_t* const undefinedType = L"#Undefined#";

void Set::Hash::add(const std::shared_ptr<Value>& value, const std::wstring& name) {
    if (!storage_)
        storage_ = makeSharedChecked(new Storage());
    // emplace leaves an existing entry alone, which is how the first value of a name wins;
    // operator[] with assignment would replace it.
    if (value && !name.empty())
        storage_->emplace(name, value);
}

std::shared_ptr<Value> Set::Hash::getMember(const std::wstring& name) {
    if (!storage_)
        return nullptr;
    auto found = storage_->find(name);
    return found == storage_->end() ? nullptr : found->second;
}

std::vector<std::wstring> Set::Hash::getNames() const {
    std::vector<std::wstring> names;
    if (storage_) {
        for (const auto& member : *storage_)
            names.push_back(member.first);
    }
    return names;
}

void Set::Array::add(const std::shared_ptr<Value>& value, const std::wstring& name) {
    if (!storage_)
        storage_ = makeSharedChecked(new Storage());
    if (!value)
        return;
    // The name is claimed only after the null check, so a null value does not use it up. Adding x
    // as "a", y as "" and z as "a" stores x and y.
    if (!name.empty() && !names_.insert(name).second)
        return;
    storage_->push_back(value);
}

std::shared_ptr<Value> Set::Array::getMember(const std::wstring& name) {
    if (name.empty() || !storage_)
        return nullptr;
    // Names passed to add play no part here: with two members "0" and "1" find them and "2" gives
    // null.
    const uint64_t index = boost::lexical_cast<uint64_t>(name);
    return index < storage_->size() ? (*storage_)[index] : nullptr;
}

}  // namespace DI

// ---- Typed readers ------------------------------------------------------------------------

namespace DI {

namespace {

// The cast from void is unchecked, so the caller must have matched the type name to T first. The
// result is a copy and outlives the content pointer.
template <class T>
T scalarOf(Value& value, const T& fallback) {
    const std::shared_ptr<void> content = value.getValue();
    return content ? *std::static_pointer_cast<T>(content) : fallback;
}

}  // namespace

bool typeMatches(const Value& value, const std::wstring& pattern) {
    return pattern.empty() || StringUtil::regexMatch(value.getTypeName(), pattern);
}

std::shared_ptr<void> objectOf(Value& value) {
    if (auto* instance = dynamic_cast<InstanceValue*>(&value))
        return instance->object();
    return value.getValue();
}

std::shared_ptr<Value> Set::Hash::getValue(const std::wstring& name, const std::wstring& pattern) {
    if (!storage_)
        return nullptr;
    auto found = storage_->find(name);
    if (found == storage_->end() || !found->second || !typeMatches(*found->second, pattern))
        return nullptr;
    return found->second;
}

int32_t Set::Hash::getInteger(const std::wstring& name, int32_t fallback,
                              const std::wstring& pattern) {
    const std::shared_ptr<Value> value = getValue(name, pattern);
    return value ? scalarOf<int32_t>(*value, fallback) : fallback;
}

bool Set::Hash::getBoolean(const std::wstring& name, bool fallback, const std::wstring& pattern) {
    const std::shared_ptr<Value> value = getValue(name, pattern);
    return value ? scalarOf<bool>(*value, fallback) : fallback;
}

std::wstring Set::Hash::getString(const std::wstring& name, const std::wstring& fallback,
                                  const std::wstring& pattern) {
    const std::shared_ptr<Value> value = getValue(name, pattern);
    return value ? scalarOf<std::wstring>(*value, fallback) : fallback;
}

std::shared_ptr<void> Set::Hash::getObject(const std::wstring& name,
                                           const std::shared_ptr<void>& fallback,
                                           const std::wstring& pattern) {
    const std::shared_ptr<Value> value = getValue(name, pattern);
    return value ? objectOf(*value) : fallback;
}

std::vector<std::wstring> Set::Array::getStrings(const std::wstring& pattern) {
    std::vector<std::wstring> texts;
    if (!storage_)
        return texts;
    for (const std::shared_ptr<Value>& value : *storage_) {
        // The exact type test protects the cast in scalarOf, because an empty pattern lets every
        // type through typeMatches.
        if (value && value->getTypeName() == L"DI::String" && typeMatches(*value, pattern))
            texts.push_back(scalarOf<std::wstring>(*value, std::wstring()));
    }
    return texts;
}

std::vector<int32_t> Set::Array::getIntegers(const std::wstring& pattern) {
    std::vector<int32_t> numbers;
    if (!storage_)
        return numbers;
    for (const std::shared_ptr<Value>& value : *storage_) {
        if (value && value->getTypeName() == L"DI::Integer" && typeMatches(*value, pattern))
            numbers.push_back(scalarOf<int32_t>(*value, 0));
    }
    return numbers;
}

std::vector<std::shared_ptr<void>> Set::Array::getComponents() {
    std::vector<std::shared_ptr<void>> components;
    if (!storage_)
        return components;
    for (const std::shared_ptr<Value>& value : *storage_) {
        if (value && typeMatches(*value, L"Gui::.*"))
            components.push_back(objectOf(*value));
    }
    return components;
}

}  // namespace DI
