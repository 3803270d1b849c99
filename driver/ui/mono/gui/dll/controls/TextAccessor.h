// A read-only text as a coordinator's text: it shows what it is given and is never read back.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/controls/TextComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/ValueAccessor.h"

class TextAccessor : public ValueAccessor {
  public:
    explicit TextAccessor(std::shared_ptr<TextComponent> text) : text_(std::move(text)) {}

    void setText(const std::wstring& text) override {
        if (text_)
            text_->setText(text);
    }

  private:
    std::shared_ptr<TextComponent> text_;
};
