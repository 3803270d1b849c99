// The small icon beside a feature that explains why the feature is locked: an owner-drawn
// button showing the bitmap "balloon" 1 pixel in from its corner, transparently. By default it
// is shown exactly while its group is disabled; in manual mode its coordinator decides. It
// keeps itself centred vertically on the component it belongs to.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/controls/ImageBoxComponent.h"

class BalloonIconComponent : public ImageBoxComponent {
  public:
    static std::shared_ptr<BalloonIconComponent> create(
        const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
        std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
        MetaDataIF* metaData, const std::shared_ptr<LocalStorage>& storage, bool manual);

    bool handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT& result) override;
    void onCommand(uint16_t code) override;
    void show() override;
    void setEnabled() override;
    void setDisabled(bool hide) override;
    HWND createWindow() override;
    std::wstring getTypeName() const override { return L"BalloonIconComponent"; }

    // Manual mode only.
    virtual void showIcon();
    virtual void hideIcon();
    // Re-centres the icon whenever the target's window is resized.
    virtual void setBalloonTarget(const std::shared_ptr<GuiComponent>& component);
    virtual void drawFocus(const DRAWITEMSTRUCT& item);
    virtual void setHandCursor();
    virtual void alignToTarget();

  private:
    BalloonIconComponent(const std::wstring& name, const GeometryRecord& geometry, uint16_t id,
                         HWND parentWindow, std::weak_ptr<Coordinator> coordinator,
                         std::shared_ptr<ControlIdPool> idPool, MetaDataIF* metaData,
                         std::shared_ptr<LocalStorage> storage, bool manual);

    bool onDrawItemMessage(const DRAWITEMSTRUCT& item);

    bool manual_;
    bool drawn_ = false;
    std::shared_ptr<GuiComponent> balloonTarget_;
};
