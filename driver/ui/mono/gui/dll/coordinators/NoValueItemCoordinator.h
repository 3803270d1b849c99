// The coordinator of a control without a value of its own (an action button): shown and
// enabled exactly while its item is known, not hidden, not disabled and not locked; it never
// writes a value.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/coordinators/ValueCoordinator.h"

class NoValueItemCoordinator : public ValueCoordinator {
  public:
    static std::shared_ptr<NoValueItemCoordinator> create(const std::wstring& name,
                                                          const std::shared_ptr<Application>& model,
                                                          HWND window);

    std::wstring getTypeName() const override { return L"NoValueItemCoordinator"; }
    void setupComponent() override {}
    int32_t checkInput() override { return Unchanged; }
    void showValue(const CDB_Item_S&) override {}
    void revertInput() override {}

  private:
    NoValueItemCoordinator(const std::wstring& name, std::shared_ptr<Application> model,
                           HWND window)
        : ValueCoordinator(name, std::move(model), window) {}
};
