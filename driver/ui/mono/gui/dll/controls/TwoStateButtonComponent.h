// A two-state button: a check box of its own, or one automatic radio button of a group. The
// control keeps the check state; the coordinator reads it after a click.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"

class TwoStateButtonComponent : public GuiComponent {
  public:
    // Style bit 0x1 or 0x8 makes an automatic radio button, else a check box that starts a tab
    // group.
    static std::shared_ptr<TwoStateButtonComponent> create(
        const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
        std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
        MetaDataIF* metaData);

    void onCommand(uint16_t code) override;
    HWND createWindow() override;
    std::wstring getTypeName() const override { return L"TwoStateButtonComponent"; }

    // Shown with the option text of (group, own name); the caption stays as it was.
    virtual void showAsOption(const std::wstring& group);
    virtual void check();
    virtual void uncheck();
    virtual bool isChecked();
    // The user's flip: only with a coordinator and while enabled; a newly checked box takes
    // the focus; the coordinator runs after it.
    virtual void toggle();

  private:
    using GuiComponent::GuiComponent;
    void setCheck(WPARAM state);
};
