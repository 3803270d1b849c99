// Exceptions of the capability database.
#pragma once

#include <new>
#include <stdexcept>
#include <string>

// The module's own error: carries the narrow message it is given and is caught by reference.
class CapsDBError : public std::runtime_error {
  public:
    explicit CapsDBError(const std::string& message = std::string())
        : std::runtime_error(message) {}
};

// Raised when an object of the item model cannot be allocated while it is being read.
class CapsAllocationError : public std::bad_alloc {
  public:
    const char* what() const noexcept override { return "allocation error\n"; }
};
