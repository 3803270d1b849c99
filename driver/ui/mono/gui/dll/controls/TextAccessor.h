// A read-only text as a coordinator's text: it shows what it is given and is never read back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/controls/TextComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/StringAccessor.h"

class TextAccessor : public StringAccessor {
  public:
    explicit TextAccessor(std::shared_ptr<TextComponent> text) : text_(std::move(text)) {}

    std::wstring getText() override { return std::wstring(); }
    void setText(const std::wstring& text) override {
        if (text_)
            text_->setText(text);
    }
    // A text takes no input: nothing to limit.
    void setLengthLimits(uint32_t, uint32_t) override {}
    void setCharacterClasses(const std::wstring&) override {}
    void setRequired(bool) override {}
    void setRejectedWords(const std::vector<std::wstring>&) override {}

  private:
    std::shared_ptr<TextComponent> text_;
};
