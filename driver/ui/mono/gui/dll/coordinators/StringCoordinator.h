// The coordinator of a free-text feature ("string") on an edit box: length limits, character
// class and the required flag come from the item; a changed text is written without telling
// the sheet's other screens.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/coordinators/ValueCoordinator.h"

class StringAccessor;

class StringCoordinator : public ValueCoordinator {
  public:
    // Served through the model's metadata adapter.
    static std::shared_ptr<StringCoordinator> create(const std::wstring& name,
                                                     const std::shared_ptr<Application>& model,
                                                     HWND window);

    std::wstring getTypeName() const override { return L"StringCoordinator"; }
    void setupComponent() override;
    int32_t checkInput() override;
    // A disabled item whose value its constraint did not force shows an empty box.
    void showValue(const CDB_Item_S& item) override;
    void revertInput() override;
    // The first accessor given stays.
    virtual void setAccessor(const std::shared_ptr<StringAccessor>& accessor);

  private:
    StringCoordinator(const std::wstring& name, std::shared_ptr<Application> model, HWND window)
        : ValueCoordinator(name, std::move(model), window) {}

    std::shared_ptr<StringAccessor> accessor_;
};
