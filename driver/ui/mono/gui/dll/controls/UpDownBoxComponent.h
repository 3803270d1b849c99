// A spin control bound to a value box that holds and checks the number: the arrows move the
// value by one unit of the box's fixed-point value, the box clamps it to its range, and the
// coordinator hears of every click.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/controls/PairedComponent.h"
#include "driver/ui/mono/gui/dll/controls/ValueEditBoxComponent.h"

class UpDownBoxComponent : public PairedComponent<GuiComponent, ValueEditBoxComponent> {
  public:
    // Empty when the value box cannot be made.
    static std::shared_ptr<UpDownBoxComponent> create(const std::wstring& name,
                                                      const GeometryRecord& geometry,
                                                      HWND parentWindow,
                                                      std::weak_ptr<Coordinator> coordinator,
                                                      const std::shared_ptr<ControlIdPool>& idPool,
                                                      MetaDataIF* metaData);

    bool handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT& result) override;
    void show() override;
    void moveBy(int32_t dx, int32_t dy) override;
    void activate() override;
    RECT getRect() override;
    HWND createWindow() override;
    std::wstring getTypeName() const override { return L"UpDownBoxComponent"; }

    virtual void onDeltaPos(int32_t position, int32_t delta);
    // The bounds in either order: the up arrow always increases the value.
    virtual void setRange(int32_t a, int32_t b, int32_t decimals);
    virtual int32_t getIntValue();
    virtual void setPos(int32_t value);

    const std::shared_ptr<ValueEditBoxComponent>& buddy() const { return partner_; }

  private:
    using PairedComponent::PairedComponent;
};
