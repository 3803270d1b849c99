// A "Static" control: a label (kind 0), a sunken line (kind 1) or a black frame (kind 2); the
// line and the frame never show text. Other kinds make no window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"

class StaticComponent : public GuiComponent {
  public:
    enum Kind : int32_t { Label = 0, SunkenLine = 1, BlackFrame = 2 };

    // With labelText the caption is looked up as a label (accelerators kept).
    static std::shared_ptr<StaticComponent> create(const std::wstring& name,
                                                   const GeometryRecord& geometry,
                                                   HWND parentWindow,
                                                   const std::shared_ptr<ControlIdPool>& idPool,
                                                   MetaDataIF* metaData, int32_t kind,
                                                   const std::wstring& caption, bool labelText);

    void show() override;
    void setText(const std::wstring& text) override;
    HWND createWindow() override;
    std::wstring getTypeName() const override { return L"StaticComponent"; }

  private:
    using GuiComponent::GuiComponent;

    int32_t kind_ = Label;
};
