// Exceptions of the capability database.
#pragma once

#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "driver/capsdb/capsdb/CapsAllocationError.h"

// The module's own error: carries the narrow message it is given and is caught by reference.
class CapsDBError : public std::runtime_error {
  public:
    explicit CapsDBError(const std::string& message = std::string())
        : std::runtime_error(message) {}
};

// Takes over an object a stream reader allocated with new (std::nothrow); raises the
// allocation error when there is none.
template <typename T>
std::unique_ptr<T> readerAllocation(T* object) {
    if (object == nullptr) {
        throw CapsAllocationError();
    }
    return std::unique_ptr<T>(object);
}
