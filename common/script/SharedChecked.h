// Shared handles of newly made objects: an object that could not be made (null) is reported as
// the script host's allocation failure instead of becoming an empty handle. An object that
// keeps a weak reference to itself (a setSelf operation, as components and coordinators have)
// receives the new handle.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "common/script/BadAllocation.h"

namespace sharedchecked {

template <class T, class = void>
struct HasSelf : std::false_type {};
template <class T>
struct HasSelf<
    T, std::void_t<decltype(std::declval<T&>().setSelf(std::declval<const std::shared_ptr<T>&>()))>>
    : std::true_type {};

}  // namespace sharedchecked

template <class T>
std::shared_ptr<T> makeSharedChecked(T* object) {
    if (object == nullptr)
        throw BadAllocation();
    std::shared_ptr<T> shared(object);
    if constexpr (sharedchecked::HasSelf<T>::value)
        object->setSelf(shared);
    return shared;
}
