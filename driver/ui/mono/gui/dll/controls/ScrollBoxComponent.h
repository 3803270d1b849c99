// A scroll bar paired with a value box that holds the position: lines, pages, the thumb, the
// ends and the mouse wheel move the value; typing in the box moves the bar. The coordinator is
// told only when the position has moved at least a step, or reached either end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/controls/PairedComponent.h"
#include "driver/ui/mono/gui/dll/controls/ValueEditBoxComponent.h"

class ScrollBoxComponent : public PairedComponent<GuiComponent, ValueEditBoxComponent> {
  public:
    // Empty when the value box cannot be made.
    static std::shared_ptr<ScrollBoxComponent> create(const std::wstring& name,
                                                      const GeometryRecord& barGeometry,
                                                      const GeometryRecord& valueGeometry,
                                                      HWND parentWindow,
                                                      std::weak_ptr<Coordinator> coordinator,
                                                      const std::shared_ptr<ControlIdPool>& idPool,
                                                      MetaDataIF* metaData);

    bool handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT& result) override;
    void show() override;
    void activate() override;
    void setStyle(uint32_t bits, bool replace) override;
    void clearStyle(uint32_t bits) override;
    // The scroll box never takes the focus.
    bool setFocus() override { return false; }
    HWND createWindow() override;
    std::wstring getTypeName() const override { return L"ScrollBoxComponent"; }

    virtual void onScroll(uint16_t code);
    // The bar's range sorted; the value box gets the bounds as given.
    virtual void setRange(int32_t a, int32_t b, int32_t step, int32_t decimals);
    virtual void setPageWindow(HWND window);
    virtual int32_t getIntValue();
    virtual void setPosition(int32_t position);
    virtual void setScrollPos(int32_t position);

    const std::shared_ptr<ValueEditBoxComponent>& buddy() const { return partner_; }
    int32_t step() const { return step_; }

  private:
    using PairedComponent::PairedComponent;

    // Sends every part of the kept scroll information set so far.
    void sendScrollInfo(UINT parts);
    int32_t limited(int32_t position) const;
    int32_t lastPageStart() const;
    bool wheelOverBox(LPARAM lParam);
    int32_t positionFor(uint16_t code, int32_t current);

    SCROLLINFO scrollInfo_{};
    int32_t step_ = 0;
    int32_t lastPosition_ = 0;
    HWND pageWindow_ = nullptr;
};
