// The failure of an export's frame to make one of its objects: the text is "Bad Allocation : ",
// the object's name and a full stop. It never leaves the module: every export catches it.
#pragma once

#include <stdexcept>
#include <string>

class BadAllocation : public std::runtime_error {
  public:
    explicit BadAllocation(const std::string& name)
        : std::runtime_error("Bad Allocation : " + name + ".") {}
};

// The object, or BadAllocation naming it when it is missing.
template <typename T>
T* required(T* object, const char* name) {
    if (!object)
        throw BadAllocation(name);
    return object;
}
