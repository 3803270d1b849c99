// Values of a list-like control and the small integers its items carry as data: asking for a
// value's id enters it, ids count from 0 in the order values are first asked for, and an
// exhausted table answers -1.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class ValueIdTable {
  public:
    // Wide strings in the order of their UTF-16 code units.
    struct Utf16Less {
        bool operator()(const std::wstring& a, const std::wstring& b) const;
    };

    ValueIdTable() = default;
    virtual ~ValueIdTable() = default;

    virtual int32_t idFor(const std::wstring& value);
    // Empty when no value has that id.
    virtual std::wstring valueFor(int32_t id) const;
    virtual void clear();

    const int32_t first = 0;
    const int32_t last = INT32_MAX;
    const int32_t none = -1;

  private:
    int64_t next_ = first;
    std::map<std::wstring, int32_t, Utf16Less> ids_;
};
