// The base of every coordinator bound to the value of one driver feature: whether the model
// knows the item, showing, hiding, enabling and disabling its control as the item's state says,
// showing the model's value after each pass, and writing the user's change back, marking the
// property page changed when the model took it.
//
// Every operation catches every failure; a failure of a derived step ends the calling
// operation at that point.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/include/CdbRecords.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

class GuiComponent;

class ValueCoordinator : public Coordinator {
  public:
    // What checkInput answers.
    enum InputResult : int32_t { Written = 0, Refused = 1, Unchanged = 2 };

    ~ValueCoordinator() override = default;
    void onModelUpdate() override;
    void execute() override;
    void onValueChanged() override;
    // Keeps the first component given; an empty one is refused.
    virtual void setGui(const std::shared_ptr<GuiComponent>& component);
    // attach, then the model's watchFeature.
    virtual void registerFeature(bool routeThroughAdapter);
    // Prepares the control for the item (options, limits).
    virtual void setupComponent() = 0;
    virtual int32_t checkInput() = 0;
    virtual void showValue(const CDB_Item_S& item) = 0;
    // Shows savedValue in the control again.
    virtual void revertInput() = 0;

    const std::wstring& savedValue() const { return savedValue_; }
    bool isAvailable() const { return available_; }
    const std::shared_ptr<GuiComponent>& component() const { return component_; }

  protected:
    ValueCoordinator(std::wstring name, std::shared_ptr<Application> model, HWND window,
                     MetaDataIF* metaData = nullptr);

  private:
    void checkAvailability();
    void showAvailability();

    std::wstring savedValue_;
    bool available_ = false;
    std::shared_ptr<GuiComponent> component_;
};
