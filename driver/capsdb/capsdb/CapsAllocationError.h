// Raised when an object of the item model cannot be allocated while it is being read.
#pragma once

#include <new>

class CapsAllocationError : public std::bad_alloc {
  public:
    const char* what() const noexcept override { return "allocation error\n"; }
};
