// Shows one group of components by the current value of a settings item: the group registered
// under the value, else the one under "@otherwise"; every other group is hidden, and all of
// them while the item is missing or hidden.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

class GuiComponent;

class DisplaySwitcher : public Coordinator {
  public:
    // Attached to the model before it is answered. An allocation failure passes on; any
    // other failure answers empty.
    static std::shared_ptr<DisplaySwitcher> create(const std::wstring& name,
                                                   const std::shared_ptr<Application>& model,
                                                   HWND window);

    ~DisplaySwitcher() override = default;
    void onModelUpdate() override {}
    void execute() override {}
    void onValueChanged() override;
    std::wstring getTypeName() const override { return L"DisplaySwitcher"; }
    // A value already registered keeps its first group. An empty group may be registered: its
    // value then hides every group.
    virtual void addTarget(const std::wstring& value, const std::shared_ptr<GuiComponent>& group);
    // After each switch the model is refreshed, so that a table in the group shown fills itself.
    virtual void enableRefresh() { refreshAfterSwitch_ = true; }
    // False when the value is the one last switched to.
    virtual bool setCurrent(const std::wstring& value);

  private:
    DisplaySwitcher(const std::wstring& name, std::shared_ptr<Application> model, HWND window)
        : Coordinator(name, std::move(model), window, nullptr) {}

    void deactivateAll();
    void switchTo(const std::shared_ptr<GuiComponent>& chosen);

    std::map<std::wstring, std::shared_ptr<GuiComponent>> targets_;
    std::wstring current_;
    bool refreshAfterSwitch_ = false;
};
