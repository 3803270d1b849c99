// Shows a picture a renderer plug-in paints from its configuration file and the current values
// of the features it asks for. The drawing size is taken at the first paint and kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"
#include "driver/ui/mono/gui/dll/picture/RenderPlugin.h"

class CriticalSectionLock;
class GuiComponent;
class LocalStorage;
class PrinterHandle;

class ConfigImageCoordinator : public Coordinator {
  public:
    using Values = RenderPlugin::Values;

    static std::shared_ptr<ConfigImageCoordinator> create(
        const std::wstring& name, CriticalSectionLock* lock,
        const std::shared_ptr<Application>& model, HWND window,
        const std::shared_ptr<LocalStorage>& storage, PrinterHandle* printer,
        const std::wstring& configFileUri, const std::wstring& dllName, bool transparent,
        bool eraseDefault);
    ~ConfigImageCoordinator() override;

    // Creates the renderer when there is none yet.
    void onModelUpdate() override;
    // Paints with this renderer, and its name lists, instead of loading one (a renderer the
    // owner already holds).
    void setRenderer(const std::shared_ptr<RenderPlugin>& renderer);
    // Paints: the image box runs it while it draws.
    void execute() override;
    void onValueChanged() override;
    std::wstring getTypeName() const override { return L"ConfigImageCoordinator"; }
    // The first non-empty component given stays.
    virtual void setGui(const std::shared_ptr<GuiComponent>& component);
    virtual std::wstring getConfigFileUri() { return configFileUri_; }
    virtual std::wstring getDllName() { return dllName_; }
    // The paper sizes of "documentsize" and "printsize" as "_x" and "_y" values.
    virtual void addSizeValues(Values& values);
    virtual bool needsErase(const Values& values, const Values& previousValues);

    const Values& values() const { return values_; }
    int32_t drawingWidth() const { return width_; }
    int32_t drawingHeight() const { return height_; }

  private:
    ConfigImageCoordinator(const std::wstring& name, CriticalSectionLock* lock,
                           const std::shared_ptr<Application>& model, HWND window,
                           std::shared_ptr<LocalStorage> storage, PrinterHandle* printer)
        : Coordinator(name, model, window, nullptr),
          storage_(std::move(storage)),
          lock_(lock),
          printer_(printer) {}

    void addSizeOf(Values& values, const std::wstring& feature);
    // A new bitmap of the drawing size in the memory context; false when none could be made.
    bool prepareBitmap(HDC dc);

    HDC memoryDc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ originalBitmap_ = nullptr;
    std::vector<std::wstring> itemNames_;
    std::vector<std::wstring> eraseTriggers_;
    Values values_;
    Values previousValues_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::shared_ptr<GuiComponent> imageBox_;
    std::shared_ptr<LocalStorage> storage_;
    std::shared_ptr<RenderPlugin> renderer_;
    CriticalSectionLock* lock_;
    PrinterHandle* printer_;
    std::wstring configFileUri_;
    std::wstring dllName_;
    bool transparent_ = false;
    bool eraseDefault_ = false;
};
