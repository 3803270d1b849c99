// The register button's coordinator: stores the current settings as a new settings set under
// the name and comment typed into the sheet's temporary values, makes it current and stores
// everything. Its "register" button is enabled only while the settings match no set.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"
#include "driver/ui/mono/gui/dll/shortcut/NamedControls.h"

class GuiComponent;
class ShortcutModel;

class ShortcutRegister : public Coordinator {
  public:
    // Attached to the settings model; empty when construction failed.
    static std::shared_ptr<ShortcutRegister> create(
        const std::wstring& name, const std::shared_ptr<Application>& settings,
        const std::shared_ptr<ShortcutModel>& shortcuts);

    void onModelUpdate() override {}
    // Registers the set; nothing without a typed name.
    void execute() override;
    void onValueChanged() override { updateControl(); }
    std::wstring getTypeName() const override { return L"ShortcutRegister"; }

    void addControl(const std::wstring& name, const std::shared_ptr<GuiComponent>& component) {
        controls_.add(name, component);
    }

  private:
    ShortcutRegister(const std::wstring& name, const std::shared_ptr<Application>& settings,
                     std::shared_ptr<ShortcutModel> shortcuts);

    void updateControl();

    NamedControls controls_;
    std::shared_ptr<ShortcutModel> shortcuts_;
};
