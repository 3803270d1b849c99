// Bitmaps of the driver archive's "gui/img" folder by name, loaded once: a name that is a
// "local:" address is read where it points, a name found nowhere in the storage is tried as a
// file path, and a name whose loading failed is remembered as missing. The cache owns its
// bitmaps.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <windows.h>

class LocalStorage;

class BitmapCache {
  public:
    explicit BitmapCache(std::shared_ptr<LocalStorage> storage) : storage_(std::move(storage)) {}
    ~BitmapCache();
    BitmapCache(const BitmapCache&) = delete;
    BitmapCache& operator=(const BitmapCache&) = delete;

    // The bitmap, compatible with the device context, at its own size; null when missing.
    HBITMAP load(const std::wstring& name, HDC dc);

  private:
    HBITMAP read(const std::wstring& name, HDC dc);

    std::shared_ptr<LocalStorage> storage_;
    std::map<std::wstring, HBITMAP> bitmaps_;
};
