// How string coordinators drive a text entry without knowing its type. A separate interface from
// ValueAccessor: its operations are those of a text entry, not of a list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class StringAccessor {
  public:
    virtual ~StringAccessor() = default;

    virtual std::wstring getText() = 0;
    virtual void setText(const std::wstring& text) = 0;
    virtual void setLengthLimits(uint32_t minimum, uint32_t maximum) = 0;
    // "class;0xNN,^0xNN": an input class, then characters let through or always removed.
    virtual void setCharacterClasses(const std::wstring& classes) = 0;
    // Whether an empty entry is held to the minimum length.
    virtual void setRequired(bool required) = 0;
    // Texts the entry may not equal.
    virtual void setRejectedWords(const std::vector<std::wstring>& words) = 0;
};
