// Keeps a menu's selection and the layout its sub-screen shows in step: the menu offers the
// layout names, picking another entry switches the sub-screen to it once the page being left
// is valid.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

class SubScreen;
class ValueAccessor;

class SubScreenCoordinator : public Coordinator {
  public:
    // Attached to the model before it is answered. An allocation failure passes on; any
    // other failure answers empty.
    static std::shared_ptr<SubScreenCoordinator> create(const std::wstring& name,
                                                        const std::shared_ptr<Application>& model,
                                                        HWND owner,
                                                        const std::shared_ptr<SubScreen>& target,
                                                        const std::vector<std::wstring>& names,
                                                        const std::wstring& current);

    // Fills the menu and shows the current layout (the first one when it is not offered).
    void onModelUpdate() override;
    // The user picked an entry.
    void execute() override;
    void onValueChanged() override {}
    std::wstring getTypeName() const override { return L"SubScreenCoordinator"; }
    // Keeps the first accessor given.
    virtual void setGui(const std::shared_ptr<ValueAccessor>& menu);

    const std::wstring& currentName() const { return current_; }

  private:
    SubScreenCoordinator(const std::wstring& name, std::shared_ptr<Application> model, HWND owner)
        : Coordinator(name, std::move(model), owner, nullptr) {}

    std::shared_ptr<ValueAccessor> menu_;
    std::vector<std::wstring> names_;
    std::wstring current_;
    std::shared_ptr<SubScreen> target_;
};
