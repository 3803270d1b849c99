// A control as the coordinators without option lists drive it. One interface serves two roles;
// an adapter implements the operations of its role and inherits nothing-doing ones for the
// other.
#pragma once

#include <cstdint>
#include <string>

class SimpleAccessor {
  public:
    virtual ~SimpleAccessor() = default;

    // The range role: a numeric control with a range, decimals and a value.
    virtual void setRange(int32_t /*min*/, int32_t /*max*/, int32_t /*decimals*/) {}
    virtual int32_t getValue() { return 0; }
    virtual void setValue(int32_t /*value*/) {}

    // The list role (the configuration list): rows fed one by one between begin and finish,
    // each under the path of the row it belongs to.
    virtual void begin() {}
    virtual void addItem(const std::wstring& /*path*/, const std::wstring& /*key*/,
                         const std::wstring& /*text*/) {}
    virtual void finish() {}
};
