// Description parameters for agent tests: a hash of typed values with the screen context.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/script/DIContainer.h"
#include "common/script/DISet.h"

namespace guitest {

using Params = std::shared_ptr<DI::Set::Hash>;

inline Params hash() {
    return std::make_shared<DI::Set::Hash>();
}
// The overloads choose the description type from the C++ type of the value, so a plain 7 becomes
// an Integer and true a Boolean.
inline void put(const Params& params, const wchar_t* name, int32_t value) {
    params->add(std::make_shared<DI::Integer>(value), name);
}
inline void put(const Params& params, const wchar_t* name, bool value) {
    params->add(std::make_shared<DI::Boolean>(value), name);
}
// Without this overload a text literal would turn into a bool, since that conversion is preferred
// to one that builds a shared pointer.
inline void put(const Params& params, const wchar_t* name, const wchar_t* value) {
    params->add(std::make_shared<DI::String>(value), name);
}
// Takes values that are already made, such as the results of object and strings.
inline void put(const Params& params, const wchar_t* name,
                const std::shared_ptr<DI::Value>& value) {
    params->add(value, name);
}
// The pointer loses its static type here but keeps its ownership, so the type name has to fit what
// the reader casts it back to.
inline std::shared_ptr<DI::Value> object(const std::shared_ptr<void>& target, const wchar_t* type) {
    return std::make_shared<DI::InstanceValue>(target, type);
}
inline std::shared_ptr<DI::Set::Array> strings(const std::vector<std::wstring>& texts) {
    auto array = std::make_shared<DI::Set::Array>();
    for (const std::wstring& text : texts)
        array->add(std::make_shared<DI::String>(text), L"");
    return array;
}
// Adds the place to an existing hash, where rect makes a new one.
inline void putRect(const Params& params, int32_t x, int32_t y, int32_t width, int32_t height) {
    put(params, L"x", x);
    put(params, L"y", y);
    put(params, L"width", width);
    put(params, L"height", height);
}

}  // namespace guitest
