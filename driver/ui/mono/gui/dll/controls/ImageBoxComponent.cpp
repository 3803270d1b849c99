/*
 * Paints a bitmap into an owner-drawn static control. A WM_DRAWITEM for this control's id stores
 * the device context in paintDC_, then draws the fixed image or runs the coordinator, which can
 * draw back through drawImage or drawNamedImage. Both end in blit, which takes its target from
 * paintDC_, so drawing belongs inside the handling of that message.
 */
#include "driver/ui/mono/gui/dll/controls/ImageBoxComponent.h"

#include <stdexcept>

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

uint16_t ImageBoxComponent::drawId(const std::shared_ptr<ControlIdPool>& idPool,
                                   MetaDataIF* metaData) {
    // Comes before the allocation so that a box refused for lack of metadata takes no id from the
    // pool.
    if (!metaData)
        throw std::invalid_argument("metadata is NULL.");
    return idPool ? idPool->allocate() : kNoId;
}

std::shared_ptr<ImageBoxComponent> ImageBoxComponent::create(
    const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
    std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
    MetaDataIF* metaData, const std::shared_ptr<LocalStorage>& storage, bool transparent) {
    return guardedCreate([&] {
        const uint16_t id = drawId(idPool, metaData);
        Image image;
        image.transparent = transparent;
        return makeSharedChecked(new ImageBoxComponent(
            name, geometry, id, parentWindow, coordinator, idPool, metaData, storage, image));
    });
}

std::shared_ptr<ImageBoxComponent> ImageBoxComponent::createWithImage(
    const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
    const std::shared_ptr<ControlIdPool>& idPool, MetaDataIF* metaData,
    const std::shared_ptr<LocalStorage>& storage, const std::wstring& imageName, bool transparent) {
    return guardedCreate([&] {
        const uint16_t id = drawId(idPool, metaData);
        Image image{true, imageName, transparent, 0};
        return makeSharedChecked(new ImageBoxComponent(name, geometry, id, parentWindow, {}, idPool,
                                                       metaData, storage, image));
    });
}

ImageBoxComponent::ImageBoxComponent(const std::wstring& name, const GeometryRecord& geometry,
                                     uint16_t id, HWND parentWindow,
                                     std::weak_ptr<Coordinator> coordinator,
                                     std::shared_ptr<ControlIdPool> idPool, MetaDataIF* metaData,
                                     std::shared_ptr<LocalStorage> storage, const Image& image)
    : GuiComponent(name, geometry, id, parentWindow, std::move(coordinator), std::move(idPool),
                   metaData),
      fixedImage_(image.fixed),
      imageName_(image.name),
      transparent_(image.transparent),
      bitmaps_(std::move(storage)),
      margin_(image.margin) {}

bool ImageBoxComponent::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      LRESULT& result) {
    if (GuiComponent::handleMessage(window, message, wParam, lParam, result))
        return true;
    if (message != WM_DRAWITEM || !lParam)
        return false;
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // Windows sends WM_DRAWITEM to the parent window, and a container offers it to one child after
    // another. The id picks out the box that is meant; the others must return false so that the
    // search goes on.
    if (item->CtlID != getId())
        return false;
    onDrawItem(item->hDC);
    result = TRUE;
    return true;
}

HWND ImageBoxComponent::createWindow() {
    // SS_OWNERDRAW is what makes Windows ask for the drawing through WM_DRAWITEM; without it
    // onDrawItem would not be reached from handleMessage.
    return createChildWindow(L"Static", L"",
                             WS_CHILD | WS_VISIBLE | WS_GROUP | SS_OWNERDRAW | SS_CENTERIMAGE,
                             WS_EX_NOPARENTNOTIFY);
}

void ImageBoxComponent::drawImage(HDC source, int32_t width, int32_t height, bool transparent) {
    try {
        // Stored even while the box is hidden, so the choice also governs a later drawNamedImage.
        transparent_ = transparent;
        if (!isHidden())
            blit(source, width, height);
    } catch (...) {
    }
}

bool ImageBoxComponent::drawNamedImage(const std::wstring& name, const std::wstring& suffix) {
    // Declared outside the try block so that the context is deleted after a failure too. The early
    // returns all come before it exists.
    HDC memory = nullptr;
    bool drawn = false;
    try {
        if (!paintDC_ || isHidden() || !window())
            return false;
        HBITMAP bitmap = bitmaps_.load(suffix.empty() ? name : name + L"_" + suffix, paintDC_);
        if (!bitmap)
            return false;
        BITMAP info{};
        // The bitmap's own size is used for the copy, so the image appears unscaled.
        GetObjectW(bitmap, sizeof(info), &info);
        memory = CreateCompatibleDC(paintDC_);
        if (!memory)
            return false;
        HGDIOBJ old = SelectObject(memory, bitmap);
        blit(memory, info.bmWidth, info.bmHeight);
        // The bitmap has to be out of the memory context before that is deleted, and a bitmap can
        // be selected into only one context at a time.
        SelectObject(memory, old);
        drawn = true;
    } catch (...) {
    }
    if (memory)
        DeleteDC(memory);
    return drawn;
}

HDC ImageBoxComponent::getPaintDC() {
    return paintDC_;
}

void ImageBoxComponent::onDrawItem(HDC dc) {
    try {
        paintDC_ = dc;
        // A fixed image takes precedence over a coordinator. With neither, nothing is drawn, yet
        // handleMessage still reports the message as handled.
        if (fixedImage_) {
            drawNamedImage(imageName_, L"");
        } else if (std::shared_ptr<Coordinator> drawer = coordinator()) {
            drawer->execute();
        }
    } catch (...) {
    }
}

void ImageBoxComponent::blit(HDC source, int32_t width, int32_t height) {
    try {
        if (!window())
            return;
        // The colour of the top left pixel is the key: source pixels of that colour leave the
        // background as it is. Source and target sizes are equal, so neither call scales; a 16 by
        // 16 image with margin 2 covers pixels 2 to 17 each way.
        if (transparent_)
            TransparentBlt(paintDC_, margin_, margin_, width, height, source, 0, 0, width, height,
                           GetPixel(source, 0, 0));
        else
            StretchBlt(paintDC_, margin_, margin_, width, height, source, 0, 0, width, height,
                       SRCCOPY);
    } catch (...) {
    }
}
