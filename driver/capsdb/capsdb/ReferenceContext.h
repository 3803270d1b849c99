// What a value reference may ask of its caller: the name of the logged-on user.
#pragma once

#include <string>

class ReferenceContext {
  public:
    virtual ~ReferenceContext() = default;
    virtual std::wstring userName() const = 0;
};
