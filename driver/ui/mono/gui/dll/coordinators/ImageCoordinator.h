// Shows in an image box the picture of a feature's current value, and its "_disabled" variant
// while the feature is disabled; the printer picture's coordinator builds on it.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

class GuiComponent;

class ImageCoordinator : public Coordinator {
  public:
    // An empty feature name is the coordinator's own.
    static std::shared_ptr<ImageCoordinator> create(const std::wstring& name,
                                                    const std::shared_ptr<Application>& model,
                                                    HWND window, const std::wstring& featureName,
                                                    const std::wstring& prefix);
    ~ImageCoordinator() override;

    void onModelUpdate() override;
    // Paints: the image box runs it while it draws.
    void execute() override;
    void onValueChanged() override;
    std::wstring getTypeName() const override { return L"ImageCoordinator"; }
    // The first component given stays.
    virtual void setGui(const std::shared_ptr<GuiComponent>& component);

  protected:
    ImageCoordinator(const std::wstring& name, const std::shared_ptr<Application>& model,
                     HWND window, const std::wstring& featureName, const std::wstring& prefix);

    const std::shared_ptr<GuiComponent>& imageBox() const { return imageBox_; }

  private:
    std::wstring value_;
    bool disabled_ = false;
    std::shared_ptr<GuiComponent> imageBox_;
    std::wstring featureName_;
    std::wstring prefix_;
};
