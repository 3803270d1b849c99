#include "common/script/DISet.h"

#include <boost/lexical_cast.hpp>

#include <cstdint>

#include "common/script/SharedChecked.h"

namespace DI {

const wchar_t* const undefinedType = L"#Undefined#";

void Set::Hash::add(const std::shared_ptr<Value>& value, const std::wstring& name) {
    if (!storage_)
        storage_ = makeSharedChecked(new Storage());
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
    if (!name.empty() && !names_.insert(name).second)
        return;
    storage_->push_back(value);
}

std::shared_ptr<Value> Set::Array::getMember(const std::wstring& name) {
    if (name.empty() || !storage_)
        return nullptr;
    const uint64_t index = boost::lexical_cast<uint64_t>(name);
    return index < storage_->size() ? (*storage_)[index] : nullptr;
}

}  // namespace DI
