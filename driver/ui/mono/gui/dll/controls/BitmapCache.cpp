/*
 * Looks bitmaps up by name and keeps each result, null included, until the cache is destroyed.
 * Callers must not delete a handle they get, as the destructor does so.
 */
#include "driver/ui/mono/gui/dll/controls/BitmapCache.h"

#include "common/foundation/LocalStorage.h"
#include "common/script/ResourceResolver.h"
#include "driver/ui/mono/gui/dll/Bitmap.h"

BitmapCache::~BitmapCache() {
    for (const auto& entry : bitmaps_)
        if (entry.second)
            DeleteObject(entry.second);
}

HBITMAP BitmapCache::load(const std::wstring& name, HDC dc) {
    // The name alone is the key: a later call with another device context gets the bitmap made for
    // the first.
    auto found = bitmaps_.find(name);
    if (found != bitmaps_.end())
        return found->second;
    HBITMAP bitmap = nullptr;
    try {
        bitmap = read(name, dc);
    } catch (...) {
    }
    bitmaps_[name] = bitmap;
    return bitmap;
}

HBITMAP BitmapCache::read(const std::wstring& name, HDC dc) {
    std::wstring folder = L"gui/img";
    std::wstring file = name;
    const ResourceResolver::Document address = ResourceResolver(storage_).resolve(name);
    if (!address.name.empty()) {
        folder = address.folder;
        file = address.name;
    }
    // The exact name is tried before the one with the extension: "balloon" first, then
    // "balloon.bmp".
    LocalStorage::Bytes bytes;
    if (storage_ && !storage_->readFile(bytes, folder, file, 2))
        storage_->readFile(bytes, folder, file + L".bmp", 2);
    if (!bytes.empty())
        return Bitmap::createFromBmp(bytes, dc, 0, 0);
    return static_cast<HBITMAP>(
        LoadImageW(nullptr, name.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}
