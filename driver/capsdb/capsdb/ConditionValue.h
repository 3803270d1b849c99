// An optional text: the value of an attribute together with whether the attribute exists.
#pragma once

#include <string>
#include <utility>

class ConditionValue {
  public:
    ConditionValue() = default;
    explicit ConditionValue(std::wstring text) : text_(std::move(text)), present_(true) {}
    ConditionValue(std::wstring text, bool present)
        : text_(present ? std::move(text) : std::wstring()), present_(present) {}

    // The text; empty when not present.
    const std::wstring& text() const { return text_; }
    bool present() const { return present_; }

    bool operator==(const ConditionValue& other) const {
        return present_ == other.present_ && text_ == other.text_;
    }
    bool operator!=(const ConditionValue& other) const { return !(*this == other); }

  private:
    std::wstring text_;
    bool present_ = false;
};
