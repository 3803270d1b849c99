// Shared handles of newly made objects: an object that could not be made (null) is reported as
// the script host's allocation failure instead of becoming an empty handle.
#pragma once

#include <memory>

#include "common/script/BadAllocation.h"

template <class T>
std::shared_ptr<T> makeSharedChecked(T* object) {
    if (object == nullptr)
        throw BadAllocation();
    return std::shared_ptr<T>(object);
}
