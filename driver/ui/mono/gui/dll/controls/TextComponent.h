// A read-only text in a multi-line edit control, optionally with commands for Enter and Escape.
// With automatic scroll bars it gives itself the bars its text needs, replacing its window
// when they change.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"

class TextComponent : public GuiComponent {
  public:
    // The caption is only recorded: the window starts empty and shows what setText sets.
    static std::shared_ptr<TextComponent> create(const std::wstring& name,
                                                 const GeometryRecord& geometry, HWND parentWindow,
                                                 const std::shared_ptr<ControlIdPool>& idPool,
                                                 MetaDataIF* metaData,
                                                 const std::shared_ptr<Command>& enterCommand,
                                                 const std::shared_ptr<Command>& escapeCommand,
                                                 bool autoScrollBars, const std::wstring& caption);

    void show() override;
    void setText(const std::wstring& text) override;
    HWND createWindow() override;
    std::wstring getTypeName() const override { return L"TextComponent"; }

    bool horizontalBarShown() const { return horizontalBarShown_; }
    bool verticalBarShown() const { return verticalBarShown_; }

  private:
    using GuiComponent::GuiComponent;

    // Which bars the text needs in the box.
    void neededBars(const std::wstring& text, bool& horizontal, bool& vertical);
    void replaceWindow();

    bool clientEdge_ = false;
    bool autoScrollBars_ = false;
    bool horizontalBarShown_ = false;
    bool verticalBarShown_ = false;
};
