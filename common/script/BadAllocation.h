// The allocation failure the script host raises: a standard allocation error whose text is
// "Bad Allocation", which the binding layer hands to the calling script as its Lua error.
#pragma once

#include <new>

class BadAllocation : public std::bad_alloc {
  public:
    const char* what() const noexcept override { return "Bad Allocation"; }
};
