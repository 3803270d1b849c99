// An owner-drawn static control that shows a bitmap: one fixed image named by the layout, or
// whatever its coordinator draws into it while the control paints (WM_DRAWITEM).
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/controls/BitmapCache.h"
#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"

class LocalStorage;

class ImageBoxComponent : public GuiComponent {
  public:
    // Drawn by its coordinator. Empty without metadata.
    static std::shared_ptr<ImageBoxComponent> create(
        const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
        std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
        MetaDataIF* metaData, const std::shared_ptr<LocalStorage>& storage, bool transparent);
    // Always showing the named image, without coordinator. Empty without metadata.
    static std::shared_ptr<ImageBoxComponent> createWithImage(
        const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
        const std::shared_ptr<ControlIdPool>& idPool, MetaDataIF* metaData,
        const std::shared_ptr<LocalStorage>& storage, const std::wstring& imageName,
        bool transparent);

    bool handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT& result) override;
    HWND createWindow() override;
    std::wstring getTypeName() const override { return L"ImageBoxComponent"; }

    // Copies width x height of the source; the transparent choice stays for later drawing.
    virtual void drawImage(HDC source, int32_t width, int32_t height, bool transparent);
    // The bitmap of the name, or of name "_" suffix when the suffix is not empty; whether one
    // was found and drawn.
    virtual bool drawNamedImage(const std::wstring& name, const std::wstring& suffix);
    virtual HDC getPaintDC();
    virtual void onDrawItem(HDC dc);
    // To (margin, margin) of the paint context, the source's pixel (0, 0) transparent when
    // drawing transparently.
    virtual void blit(HDC source, int32_t width, int32_t height);

  protected:
    // The id of a new box from the pool; "metadata is NULL." without metadata.
    static uint16_t drawId(const std::shared_ptr<ControlIdPool>& idPool, MetaDataIF* metaData);

    struct Image {
        bool fixed = false;
        std::wstring name;
        bool transparent = false;
        int32_t margin = 0;
    };
    ImageBoxComponent(const std::wstring& name, const GeometryRecord& geometry, uint16_t id,
                      HWND parentWindow, std::weak_ptr<Coordinator> coordinator,
                      std::shared_ptr<ControlIdPool> idPool, MetaDataIF* metaData,
                      std::shared_ptr<LocalStorage> storage, const Image& image);

  private:
    HDC paintDC_ = nullptr;
    bool fixedImage_;
    std::wstring imageName_;
    bool transparent_;
    BitmapCache bitmaps_;
    int32_t margin_;
};
