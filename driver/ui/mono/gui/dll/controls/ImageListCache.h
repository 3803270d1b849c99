// The bitmaps of the driver archive's "gui/img" folder in one image list, for the components
// that show images beside their items: each bitmap is read once and kept under its key
// (name "_" value, with "_disabled" for a disabled image); a missing disabled image is stood in
// for by the normal one.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>
#include <windows.h>

class LocalStorage;

class ImageListCache {
  public:
    ImageListCache() = default;
    virtual ~ImageListCache();
    ImageListCache(const ImageListCache&) = delete;
    ImageListCache& operator=(const ImageListCache&) = delete;

    // The image index, or -1 when no bitmap could be added.
    virtual int32_t getIndex(const std::wstring& name, const std::wstring& value, bool disabled);

    void setStorage(std::shared_ptr<LocalStorage> storage) { storage_ = std::move(storage); }
    // The cache releases the device context of the window when it is destroyed.
    void setDeviceContext(HDC dc, HWND window) {
        dc_ = dc;
        window_ = window;
    }
    // Below 1: the bitmap's own size.
    void setImageSize(int32_t width, int32_t height) {
        width_ = width;
        height_ = height;
    }
    HIMAGELIST imageList() const { return imageList_; }
    bool hasDeviceContext() const { return dc_ != nullptr; }
    // Forgets every bitmap and destroys the image list: the next lookups load the bitmaps
    // again (at a new image size).
    void forgetImages();

  private:
    int32_t add(const std::wstring& key);
    // From the first bitmap's BMP header; false for bytes that hold no complete header.
    bool createImageList(const std::vector<unsigned char>& bytes);

    HIMAGELIST imageList_ = nullptr;
    std::map<std::wstring, int32_t> indexes_;
    std::shared_ptr<LocalStorage> storage_;
    HDC dc_ = nullptr;
    HWND window_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
};
