// A push button that runs its coordinator when clicked; when the click disabled it, the focus
// moves on to the next control.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"

class PushButtonComponent : public GuiComponent {
  public:
    // An id of 0xFFFF is drawn from the pool.
    static std::shared_ptr<PushButtonComponent> create(const std::wstring& name,
                                                       const GeometryRecord& geometry,
                                                       HWND parentWindow,
                                                       std::weak_ptr<Coordinator> coordinator,
                                                       const std::shared_ptr<ControlIdPool>& idPool,
                                                       MetaDataIF* metaData, uint16_t id);

    void onCommand(uint16_t code) override;
    HWND createWindow() override;
    std::wstring getTypeName() const override { return L"PushButtonComponent"; }

  private:
    using GuiComponent::GuiComponent;
};
