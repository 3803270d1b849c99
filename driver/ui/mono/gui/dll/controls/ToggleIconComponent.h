// A clickable feature icon: an image box drawn by its coordinator that steps its feature to the
// next value on each click while it is enabled. Its static window takes no mouse input, so the
// icon works on the dialog's mouse messages over it, which it never reports as handled.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/controls/ImageBoxComponent.h"

class ValueAccessor;

class ToggleIconComponent : public ImageBoxComponent {
  public:
    // The target steps the feature whose value the icon shows.
    static std::shared_ptr<ToggleIconComponent> create(
        const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
        std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
        MetaDataIF* metaData, const std::shared_ptr<LocalStorage>& storage,
        const std::shared_ptr<ValueAccessor>& target, bool transparent);

    bool handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT& result) override;
    std::wstring getTypeName() const override { return L"ToggleIconComponent"; }
    // The hand, then the target's next value.
    virtual void click();
    virtual void setHandCursor();

  private:
    ToggleIconComponent(const std::wstring& name, const GeometryRecord& geometry, uint16_t id,
                        HWND parentWindow, std::weak_ptr<Coordinator> coordinator,
                        std::shared_ptr<ControlIdPool> idPool, MetaDataIF* metaData,
                        std::shared_ptr<LocalStorage> storage,
                        std::shared_ptr<ValueAccessor> target, bool transparent);

    bool underCursor();

    std::shared_ptr<ValueAccessor> target_;
};
