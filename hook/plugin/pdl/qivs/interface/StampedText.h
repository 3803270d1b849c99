// A text field that takes a new stamp whenever it changes. A stamp is never given twice in the
// process, so a reader that keeps the stamp it saw can tell, without comparing the text, that
// the field still holds what it read: no change can reach the text except through this class.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

class StampedText {
  public:
    StampedText() : stamp_(nextStamp()) {}
    StampedText(std::wstring text) : text_(std::move(text)), stamp_(nextStamp()) {}
    StampedText(const wchar_t* text) : text_(text), stamp_(nextStamp()) {}
    StampedText(const StampedText& other) : text_(other.text_), stamp_(nextStamp()) {}
    // The moved-from field changes too.
    StampedText(StampedText&& other) noexcept : text_(std::move(other.text_)), stamp_(nextStamp()) {
        other.stamp_ = nextStamp();
    }
    StampedText& operator=(const StampedText& other) { return assign(other.text_); }
    StampedText& operator=(StampedText&& other) noexcept {
        text_ = std::move(other.text_);
        stamp_ = nextStamp();
        other.stamp_ = nextStamp();
        return *this;
    }
    StampedText& operator=(const std::wstring& text) { return assign(text); }
    StampedText& operator=(std::wstring&& text) {
        text_ = std::move(text);
        stamp_ = nextStamp();
        return *this;
    }
    StampedText& operator=(const wchar_t* text) { return assign(text); }

    operator const std::wstring&() const { return text_; }
    const std::wstring& str() const { return text_; }
    const wchar_t* c_str() const { return text_.c_str(); }
    bool empty() const { return text_.empty(); }
    size_t size() const { return text_.size(); }
    uint64_t stamp() const { return stamp_; }

  private:
    template <typename Text>
    StampedText& assign(const Text& text) {
        text_ = text;
        stamp_ = nextStamp();
        return *this;
    }
    static uint64_t nextStamp();

    std::wstring text_;
    uint64_t stamp_;
};

inline bool operator==(const StampedText& a, const StampedText& b) {
    return a.str() == b.str();
}
inline bool operator==(const StampedText& a, const std::wstring& b) {
    return a.str() == b;
}
inline bool operator==(const std::wstring& a, const StampedText& b) {
    return a == b.str();
}
inline bool operator==(const StampedText& a, const wchar_t* b) {
    return a.str() == b;
}
inline bool operator==(const wchar_t* a, const StampedText& b) {
    return a == b.str();
}
template <typename Other>
bool operator!=(const StampedText& a, const Other& b) {
    return !(a == b);
}
inline bool operator!=(const std::wstring& a, const StampedText& b) {
    return !(a == b);
}
inline bool operator!=(const wchar_t* a, const StampedText& b) {
    return !(a == b);
}
