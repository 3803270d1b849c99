// A read-only text as a coordinator's list: the texts of the options that can be chosen, one a
// line. Nothing is selected and nothing read back.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/controls/TextComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/ValueAccessor.h"

class EnumTextAccessor : public ValueAccessor {
  public:
    explicit EnumTextAccessor(std::shared_ptr<TextComponent> text) : text_(std::move(text)) {}

    void clearItems() override {
        buffer_.clear();
        show();
    }
    void addItemByValue(const std::wstring& /*value*/, const std::wstring& text,
                        bool disabled) override {
        append(text, disabled);
    }
    void addItem(const std::wstring& value, bool disabled) override { append(value, disabled); }

  private:
    void append(const std::wstring& text, bool disabled) {
        if (!disabled)
            buffer_ += text + L"\r\n";
        show();
    }
    void show() {
        if (text_)
            text_->setText(buffer_);
    }

    std::shared_ptr<TextComponent> text_;
    std::wstring buffer_;
};
