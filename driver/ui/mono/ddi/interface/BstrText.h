// Texts between the script side (narrow, in the ANSI code page) and the XML DOM (system
// texts).
#pragma once

#include <oleauto.h>

#include <string>

// Owns one system text made from a narrow text; an allocation failure raises
// "Bad Allocation : BstrText.".
class BstrText {
  public:
    explicit BstrText(const std::string& text);
    ~BstrText();
    BstrText(const BstrText&) = delete;
    BstrText& operator=(const BstrText&) = delete;

    BSTR get() const { return text_; }
    // A text variant that borrows this text: not to be cleared.
    VARIANT variant() const;

  private:
    BSTR text_;
};

// The narrow text of a system text the caller received, which is freed; empty for null.
std::string takeNarrow(BSTR text);
