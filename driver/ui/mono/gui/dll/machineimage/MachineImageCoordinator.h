// Shows the printer picture of the settings' model in an image box: the machine with the
// options the settings install and, when asked, the trays the settings use. Values repaint the
// picture; a new model name rebuilds it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/coordinators/ImageCoordinator.h"
#include "driver/ui/mono/gui/dll/machineimage/PictureTypes.h"

class LocalStorage;
class MachineImage;

class MachineImageCoordinator : public ImageCoordinator {
  public:
    // Throws "Initialize faled : MachineImageCoordinator" when initialising fails.
    static std::shared_ptr<MachineImageCoordinator> create(
        const std::wstring& name, const std::shared_ptr<Application>& model, HWND window,
        std::shared_ptr<LocalStorage> settings, std::shared_ptr<LocalStorage> pictures,
        bool displaySelectedTray);
    ~MachineImageCoordinator() override;

    void onModelUpdate() override {}
    // Paints into a memory bitmap and hands it to the image box.
    void execute() override;
    // Reads values, tray roles and the model name again.
    void onValueChanged() override;
    std::wstring getTypeName() const override { return L"MachineImageCoordinator"; }

    virtual bool initialize() { return true; }
    virtual std::shared_ptr<MachineImage> createImage(const std::wstring& modelName);
    virtual TrayRoles collectTrayRoles();
    virtual void addTrayRole(TrayRoles& roles, const std::wstring& tray,
                             const std::wstring& role) const;
    // Empty for a feature the model does not describe.
    virtual std::wstring getFeatureValue(const std::wstring& name);
    virtual bool hasChanged() const;

    const std::shared_ptr<MachineImage>& picture() const { return picture_; }
    const FeatureValues& featureValues() const { return values_; }
    bool displaysSelectedTray() const { return displaySelectedTray_; }

  protected:
    MachineImageCoordinator(const std::wstring& name, const std::shared_ptr<Application>& model,
                            HWND window, std::shared_ptr<LocalStorage> settings,
                            std::shared_ptr<LocalStorage> pictures, bool displaySelectedTray);

  private:
    FeatureValues readFeatureValues();
    void refresh();
    void paint(HDC target, SIZE size);
    bool isOn(const std::wstring& name) { return getFeatureValue(name) == L"on"; }

    std::shared_ptr<LocalStorage> settings_;
    std::shared_ptr<LocalStorage> pictures_;
    std::shared_ptr<MachineImage> picture_;
    FeatureValues values_;
    FeatureValues previousValues_;
    TrayRoles trayRoles_;
    TrayRoles previousTrayRoles_;
    std::wstring modelName_;
    std::wstring previousModelName_;
    bool displaySelectedTray_;
};
