// How value coordinators drive a control without knowing its type. One interface serves two
// roles; an adapter implements the operations of its role and inherits nothing-doing ones for
// the other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ValueAccessor {
  public:
    ValueAccessor() = default;
    virtual ~ValueAccessor() = default;

    // The list role (pick-one coordinators): values are option names, texts their display.
    virtual void clearItems() {}
    virtual void addItemByValue(const std::wstring& /*value*/, const std::wstring& /*text*/,
                                bool /*disabled*/) {}
    // The control finds the display text itself.
    virtual void addItem(const std::wstring& /*value*/, bool /*disabled*/) {}
    virtual void setValue(const std::wstring& /*value*/) {}
    virtual std::wstring getValue() { return std::wstring(); }
    virtual void selectNext() {}

    // The text role (string coordinators).
    virtual std::wstring getText() { return std::wstring(); }
    virtual void setText(const std::wstring& /*text*/) {}
    virtual void setLengthRange(int32_t /*min*/, int32_t /*max*/) {}
    virtual void setCharType(const std::wstring& /*characterClass*/) {}
    // Whether an empty text is checked against the minimum length.
    virtual void setRequired(bool /*required*/) {}
    // Texts the value may not equal.
    virtual void setWordList(const std::vector<std::wstring>& /*words*/) {}
};
