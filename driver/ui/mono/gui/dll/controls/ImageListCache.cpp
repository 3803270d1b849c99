/*
 * Turns an image name and value into an index in a Windows image list, loading bitmaps on demand.
 * A lookup tries the map first, then reads the file, creates the list if there is none yet, and
 * adds the bitmap. Storage and device context must be set before the first lookup. Failed lookups
 * are not remembered, so they are tried again.
 */
#include "driver/ui/mono/gui/dll/controls/ImageListCache.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/foundation/LocalStorage.h"
#include "driver/ui/mono/gui/dll/Bitmap.h"

namespace {

// "BM", the 14-byte file header and the 40-byte information header.
constexpr size_t kHeadersSize = 54;

// Reads little-endian: the bytes 40 01 00 00 (hex) give 320. The caller must make sure that four
// bytes exist at the offset.
int32_t readInt32(const std::vector<unsigned char>& bytes, size_t offset) {
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[offset]) |
                                static_cast<uint32_t>(bytes[offset + 1]) << 8 |
                                static_cast<uint32_t>(bytes[offset + 2]) << 16 |
                                static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

COLORREF topLeftPixel(HBITMAP bitmap, HDC dc) {
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return 0;
    HGDIOBJ old = SelectObject(memory, bitmap);
    const COLORREF colour = GetPixel(memory, 0, 0);
    SelectObject(memory, old);
    DeleteDC(memory);
    return colour;
}

}  // namespace

ImageListCache::~ImageListCache() {
    if (imageList_)
        ImageList_Destroy(imageList_);
    if (dc_)
        ReleaseDC(window_, dc_);
}

void ImageListCache::forgetImages() {
    if (imageList_)
        ImageList_Destroy(imageList_);
    imageList_ = nullptr;
    // The indexes are positions in the list just destroyed, so they must go with it.
    indexes_.clear();
}

int32_t ImageListCache::getIndex(const std::wstring& name, const std::wstring& value,
                                 bool disabled) {
    try {
        const std::wstring normal = name + L"_" + value;
        const std::wstring key = disabled ? normal + L"_disabled" : normal;
        auto found = indexes_.find(key);
        if (found != indexes_.end())
            return found->second;
        const int32_t index = add(key);
        // The second call passes false, so the fallback happens at most once.
        if (index == -1 && disabled)
            return getIndex(name, value, false);
        return index;
    } catch (...) {
        return -1;
    }
}

int32_t ImageListCache::add(const std::wstring& key) {
    std::vector<unsigned char> bytes;
    if (!storage_ || !storage_->readFile(bytes, L"gui/img", key + L".bmp", 2) || bytes.empty())
        return -1;
    if (!imageList_ && !createImageList(bytes))
        return -1;
    HBITMAP bitmap = Bitmap::createFromBmp(bytes, dc_, width_, height_);
    if (!bitmap)
        return -1;
    // The list copies the image, which is why the bitmap can be deleted straight away. Pixels in
    // the colour of its top left corner become transparent.
    const int32_t index = ImageList_AddMasked(imageList_, bitmap, topLeftPixel(bitmap, dc_));
    DeleteObject(bitmap);
    if (index != -1)
        indexes_[key] = index;
    return index;
}

bool ImageListCache::createImageList(const std::vector<unsigned char>& bytes) {
    // The archive is outside input: a short or foreign file gives no header to trust.
    if (bytes.size() < kHeadersSize || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    const int32_t bitmapWidth = readInt32(bytes, 18);
    // A top-down image gives a negative height.
    const int64_t rows = readInt32(bytes, 22);
    // Negating in 64 bits avoids overflow for the lowest 32-bit value: -32 gives 32, and
    // -2147483648 is capped at 2147483647.
    const auto bitmapHeight =
        static_cast<int32_t>(std::min<int64_t>(rows < 0 ? -rows : rows, INT32_MAX));
    const UINT bitCount = static_cast<UINT>(bytes[28] | bytes[29] << 8);
    const int32_t width = width_ >= 1 ? width_ : bitmapWidth;
    const int32_t height = height_ >= 1 ? height_ : bitmapHeight;
    // The first bitmap settles size and colour depth for the whole list; ILC_MASK provides the
    // mask that ImageList_AddMasked fills.
    imageList_ = ImageList_Create(width, height, bitCount | ILC_MASK, 2, 2);
    return imageList_ != nullptr;
}
