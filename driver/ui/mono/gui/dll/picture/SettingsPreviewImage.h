// The picture of a saved settings set: the renderer plug-in paints the set's values, completed
// with paper dimensions, at twice the size, the image primitives shrink it by supersampling,
// and the result is a BMP file image.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "driver/ui/mono/gui/dll/picture/IPP_Interface.h"
#include "driver/ui/mono/gui/dll/picture/RenderPlugin.h"

class Application;
class CriticalSectionLock;
class LocalStorage;
class PrinterHandle;

class SettingsPreviewImage {
  public:
    using Values = RenderPlugin::Values;

    // Empty when the renderer cannot be made; an allocation failure is passed on.
    static std::shared_ptr<SettingsPreviewImage> create(
        HWND window, CriticalSectionLock* lock, HMODULE module, PrinterHandle* printer,
        const std::shared_ptr<Application>& model, const std::shared_ptr<LocalStorage>& storage,
        int32_t width, int32_t height, const std::wstring& configFileUri,
        const std::wstring& dllName);
    virtual ~SettingsPreviewImage();
    SettingsPreviewImage(const SettingsPreviewImage&) = delete;
    SettingsPreviewImage& operator=(const SettingsPreviewImage&) = delete;

    // True when a picture was made: it then replaces the picture's bytes.
    virtual bool render(const Values& values, std::vector<uint8_t>& picture);
    virtual bool initialize(CriticalSectionLock* lock, HMODULE module, PrinterHandle* printer,
                            const std::shared_ptr<LocalStorage>& storage,
                            const std::wstring& configFileUri, const std::wstring& dllName);
    // The values with the renderer's items added: the paper sizes of "documentsize" and
    // "printsize" as "_x" and "_y", and the page's current value of each item the values
    // lack. Nothing the values hold is replaced.
    virtual Values buildItems(const Values& values);
    virtual bool findValue(const std::wstring& name, const Values& values, std::wstring& value);
    virtual bool getCurrentValue(const std::wstring& name, std::wstring& value);
    // The paper's size as decimal texts; "0" and "0" for a paper the model does not know.
    virtual bool getPaperSize(const std::wstring& feature, const std::wstring& paper,
                              std::wstring& width, std::wstring& height);

    int32_t getWidth() const { return width_; }
    int32_t getHeight() const { return height_; }

  protected:
    SettingsPreviewImage(HWND window, std::shared_ptr<Application> model, int32_t width,
                         int32_t height);

  private:
    // The plug-in's picture of the items at twice the size, as padded bottom-up rows.
    bool paintDoubleSize(const Values& items, std::vector<uint8_t>& rows);
    void addPaperSize(const std::wstring& feature, const std::wstring& paper, Values& items);

    HWND window_;
    std::shared_ptr<Application> model_;
    int32_t width_;
    int32_t height_;
    std::shared_ptr<RenderPlugin> renderer_;
    std::unique_ptr<IPP_Interface::Holder> imagePrimitives_;
};
