// The coordinator of a numeric feature ("range") on a spin box: the item's limits and decimals
// set the box's range; a value outside the limits is refused before anything is written, and
// a written value is announced to the sheet's other screens.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/coordinators/ValueCoordinator.h"

class SimpleAccessor;

class RangeCoordinator : public ValueCoordinator {
  public:
    static std::shared_ptr<RangeCoordinator> create(const std::wstring& name,
                                                    const std::shared_ptr<Application>& model,
                                                    HWND window);

    std::wstring getTypeName() const override { return L"RangeCoordinator"; }
    void setupComponent() override;
    int32_t checkInput() override;
    void showValue(const CDB_Item_S& item) override;
    void revertInput() override;
    // The first accessor given stays.
    virtual void setAccessor(const std::shared_ptr<SimpleAccessor>& accessor);

    // Leading white space and one sign, then digits up to the first other character; no
    // digits read as 0, numbers beyond 32 bits as the nearest bound.
    static int32_t readInteger(const std::wstring& text);

  private:
    RangeCoordinator(const std::wstring& name, std::shared_ptr<Application> model, HWND window)
        : ValueCoordinator(name, std::move(model), window) {}

    std::shared_ptr<SimpleAccessor> accessor_;
};
