// Image lists: equal-sized images kept as 32-bit colour, each with the colour that marks its
// transparent pixels. The controls draw them with ImageList_Draw; a handle is valid from
// ImageList_Create until ImageList_Destroy.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <commctrl.h>
#include <windows.h>

namespace {

struct Image {
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
    bool masked = false;
    COLORREF key = 0;  // the transparent colour when masked
};

struct ImageListData {
    int cx = 0, cy = 0;
    UINT flags = 0;
    std::vector<Image> images;
};

struct Lists {
    std::mutex mutex;
    std::map<HIMAGELIST, std::unique_ptr<ImageListData>> lists;
};

Lists& lists() {
    static Lists* l = new Lists;
    return *l;
}

// The list behind a handle, or null for a handle that was never made or is destroyed. The
// caller holds the lock.
ImageListData* find(HIMAGELIST h) {
    auto it = lists().lists.find(h);
    return it == lists().lists.end() ? nullptr : it->second.get();
}

// The header of a 32-bit bitmap whose first row is its top one.
BITMAPINFO topDown32(LONG width, LONG height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// The bitmap as 32-bit top-down pixels; false for no bitmap.
bool readBitmap(HBITMAP bitmap, LONG& width, LONG& height, std::vector<uint32_t>& pixels) {
    BITMAP bm{};
    if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return false;
    width = bm.bmWidth;
    height = bm.bmHeight;
    BITMAPINFO info = topDown32(width, height);
    pixels.assign(size_t(width) * size_t(height), 0);
    HDC dc = CreateCompatibleDC(nullptr);
    const int lines = GetDIBits(dc, bitmap, 0, UINT(height), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    for (uint32_t& p : pixels)
        p &= 0xFFFFFF;
    return lines == height;
}

// The image's pixels in a 32-bit bitmap of its own size.
HBITMAP imageBitmap(const ImageListData& list, const Image& image) {
    BITMAPINFO info = topDown32(list.cx, list.cy);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits)
        std::copy(image.pixels.begin(), image.pixels.end(), static_cast<uint32_t*>(bits));
    return bitmap;
}

}  // namespace

extern "C" HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
    if (cx <= 0 || cy <= 0)
        return nullptr;
    auto data = std::make_unique<ImageListData>();
    data->cx = cx;
    data->cy = cy;
    data->flags = flags;
    auto h = reinterpret_cast<HIMAGELIST>(data.get());
    std::lock_guard<std::mutex> lock(lists().mutex);
    lists().lists[h] = std::move(data);
    return h;
}

extern "C" BOOL ImageList_Destroy(HIMAGELIST list) {
    std::lock_guard<std::mutex> lock(lists().mutex);
    return lists().lists.erase(list) ? TRUE : FALSE;
}

extern "C" int ImageList_AddMasked(HIMAGELIST h, HBITMAP bitmap, COLORREF mask) {
    LONG width = 0, height = 0;
    std::vector<uint32_t> pixels;
    if (!readBitmap(bitmap, width, height, pixels))
        return -1;
    std::lock_guard<std::mutex> lock(lists().mutex);
    ImageListData* list = find(h);
    if (!list)
        return -1;
    const int first = int(list->images.size());
    const int count = std::max<int>(1, int(width / list->cx));
    const bool masked = (list->flags & ILC_MASK) && mask != CLR_NONE;
    for (int n = 0; n < count; ++n) {
        Image image;
        image.masked = masked;
        image.key = mask & 0xFFFFFF;
        image.pixels.assign(size_t(list->cx) * size_t(list->cy), 0);
        // The part of the bitmap the image covers; the rest of a smaller bitmap stays black.
        for (LONG y = 0; y < std::min<LONG>(height, list->cy); ++y)
            for (LONG x = 0; x < list->cx && n * list->cx + x < width; ++x)
                image.pixels[size_t(y * list->cx + x)] =
                    pixels[size_t(y * width + n * list->cx + x)];
        list->images.push_back(std::move(image));
    }
    return first;
}

extern "C" BOOL ImageList_GetIconSize(HIMAGELIST h, int* cx, int* cy) {
    std::lock_guard<std::mutex> lock(lists().mutex);
    ImageListData* list = find(h);
    if (!list || !cx || !cy)
        return FALSE;
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

extern "C" int ImageList_GetImageCount(HIMAGELIST h) {
    std::lock_guard<std::mutex> lock(lists().mutex);
    ImageListData* list = find(h);
    return list ? int(list->images.size()) : 0;
}

extern "C" BOOL ImageList_Draw(HIMAGELIST h, int index, HDC hdc, int x, int y, UINT) {
    ImageListData copy;
    Image image;
    {
        std::lock_guard<std::mutex> lock(lists().mutex);
        ImageListData* list = find(h);
        if (!list || index < 0 || index >= int(list->images.size()))
            return FALSE;
        copy.cx = list->cx;
        copy.cy = list->cy;
        image = list->images[size_t(index)];
    }
    HBITMAP bitmap = imageBitmap(copy, image);
    if (!bitmap)
        return FALSE;
    HDC source = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(source, bitmap);
    BOOL done = image.masked ? TransparentBlt(hdc, x, y, copy.cx, copy.cy, source, 0, 0, copy.cx,
                                              copy.cy, image.key)
                             : BitBlt(hdc, x, y, copy.cx, copy.cy, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(bitmap);
    return done;
}
