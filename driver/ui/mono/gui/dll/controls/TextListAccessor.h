// The configuration list's rows as lines of a read-only text, without the root's line and,
// with indent on, indented by their depth.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/coordinators/SimpleAccessor.h"

class TextComponent;

class TextListAccessor : public SimpleAccessor {
  public:
    TextListAccessor(std::shared_ptr<TextComponent> text, bool indent)
        : text_(std::move(text)), indent_(indent) {}

    void begin() override;
    void addItem(const std::wstring& path, const std::wstring& key,
                 const std::wstring& text) override;
    // An empty result leaves the control's text as it is; an unchanged one is not shown again.
    void finish() override;

  private:
    std::shared_ptr<TextComponent> text_;
    std::wstring buffer_;
    std::wstring shown_;
    bool skipFirst_ = true;
    bool indent_;
};
