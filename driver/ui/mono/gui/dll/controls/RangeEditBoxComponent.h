// An edit box for page ranges ("1-3, 5"): when the focus leaves it, its text is tidied within
// its lowest and highest page and the coordinator is told.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/controls/EditBoxComponent.h"

class RangeEditBoxComponent : public EditBoxComponent {
  public:
    static std::shared_ptr<RangeEditBoxComponent> create(
        const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
        std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
        MetaDataIF* metaData, int32_t lowestPage, int32_t highestPage);

    void onCommand(uint16_t code) override;
    std::wstring getTypeName() const override { return L"RangeEditBoxComponent"; }

    virtual int32_t getLowestPage() { return lowestPage_; }
    virtual int32_t getHighestPage() { return highestPage_; }
    virtual void setNormalizeOnLeave(bool normalize) { normalizeOnLeave_ = normalize; }

  private:
    using EditBoxComponent::EditBoxComponent;

    int32_t lowestPage_ = 0;
    int32_t highestPage_ = 0;
    bool normalizeOnLeave_ = true;
};
