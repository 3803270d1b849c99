// What a condition compares against: the current values of the plug-in's features, and behind
// them the host's settings. The feature set keeps the one its resolutions use.
#pragma once

#include <string>

class ValueContext {
  public:
    virtual ~ValueContext() = default;
    // The value of a feature or host setting; false when neither knows the name.
    virtual bool lookup(const std::wstring& name, std::wstring& value) const = 0;
};
