// The graphics module's internal failure: a short text raised inside a DDI function and caught
// in the same function, which turns it into its failure result.
#pragma once

#include <stdexcept>

class GrException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
