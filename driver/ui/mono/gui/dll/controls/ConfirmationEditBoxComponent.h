// A pair of edit boxes whose entries must match (passwords and the like): the second box is
// made beside the first, both report to one coordinator, and most operations act on both.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/controls/EditBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/PairedComponent.h"

class ConfirmationEditBoxComponent : public PairedComponent<EditBoxComponent, EditBoxComponent> {
  public:
    // The second box is named after the first with "_confirmation".
    static std::shared_ptr<ConfirmationEditBoxComponent> create(
        const std::wstring& name, const GeometryRecord& geometry,
        const GeometryRecord& confirmationGeometry, HWND parentWindow,
        std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
        MetaDataIF* metaData, bool password);

    bool handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT& result) override;
    void show() override;
    void moveBy(int32_t dx, int32_t dy) override;
    void activate() override;
    void setLengthLimits(uint32_t minimum, uint32_t maximum) override;
    void setCharacterClass(const std::wstring& classes) override;
    void setCheckEmpty(bool check) override;
    RECT getRect() override;
    bool setFocus() override;
    void restoreDefaults() override;
    // 2 the texts differ (the second box is emptied), 1 either box is invalid, else 0.
    int32_t hasInvalidInput() override;
    std::wstring getTypeName() const override { return L"ConfirmationEditBoxComponent"; }

    const std::shared_ptr<EditBoxComponent>& confirmation() const { return partner_; }

  private:
    using PairedComponent::PairedComponent;
};
