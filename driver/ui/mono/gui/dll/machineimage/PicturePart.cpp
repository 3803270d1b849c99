/*
 * Decodes a stored BMP and blits it to a device context. The constructor only keeps the bytes, so
 * loadBitmap must succeed before getSize or draw gives a result. draw then puts the pixels into a
 * device bitmap, and blitRotated turns that on a second memory canvas and copies the canvas to the
 * target.
 */
#include "driver/ui/mono/gui/dll/machineimage/PicturePart.h"

PicturePart::PicturePart(ImageBytes bytes) : bytes_(std::move(bytes)) {}

bool PicturePart::loadBitmap() {
    if (bytes_.size() < 2 || bytes_[0] != 'B' || bytes_[1] != 'M')
        return false;
    loaded_ = parseBitmapFile(image_, bytes_);
    return loaded_;
}

bool PicturePart::parseBitmapFile(Bitmap::BmpImage& views, const ImageBytes& bytes) {
    return !bytes.empty() && Bitmap::readBmp(bytes, views);
}

SIZE PicturePart::getSize() const {
    if (!loaded_)
        return SIZE{0, 0};
    return SIZE{image_.header.biWidth, image_.height()};
}

bool PicturePart::getDeviceBitmapSize(HDC dc, SIZE& size) {
    if (dc == nullptr)
        return false;
    // The bitmap still belongs to the device context, so it is only read and not deleted.
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    BITMAP info{};
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof(info), &info) == 0)
        return false;
    size.cx = info.bmWidth;
    size.cy = info.bmHeight;
    return true;
}

// Rotation 1 is a clockwise quarter turn, 2 a half turn and 3 a counter-clockwise quarter. The
// result fills the same w by h box: a 40 by 20 image turned once has its corners at (40, 0), (40,
// 20) and (0, 0), so its 40-pixel top edge covers 20 pixels.
void PicturePart::rotationPoints(POINT points[3], int32_t w, int32_t h, int rotation) const {
    switch (rotation) {
        case 1:
            points[0] = {w, 0}, points[1] = {w, h}, points[2] = {0, 0};
            break;
        case 2:
            points[0] = {w, h}, points[1] = {0, h}, points[2] = {w, 0};
            break;
        case 3:
            points[0] = {0, h}, points[1] = {0, 0}, points[2] = {w, h};
            break;
        default:
            points[0] = {0, 0}, points[1] = {w, 0}, points[2] = {0, h};
            break;
    }
}

bool PicturePart::draw(HDC dc, POINT position, int rotation, bool transparent) {
    if (!loaded_ || dc == nullptr)
        return false;
    HBITMAP bitmap = CreateDIBitmap(dc, &image_.header, CBM_INIT, image_.pixels,
                                    image_.bitmapInfo(), DIB_RGB_COLORS);
    HDC source = CreateCompatibleDC(dc);
    bool drawn = false;
    if (bitmap != nullptr && source != nullptr) {
        HGDIOBJ previous = SelectObject(source, bitmap);
        drawn = blitRotated(dc, source, position, rotation, transparent);
        // A bitmap selected into a device context cannot be deleted, so the old one goes back
        // first.
        SelectObject(source, previous);
    }
    if (source != nullptr)
        DeleteDC(source);
    if (bitmap != nullptr)
        DeleteObject(bitmap);
    return drawn;
}

bool PicturePart::blitRotated(HDC dc, HDC source, POINT at, int rotation, bool transparent) {
    const SIZE size = getSize();
    HDC turned = CreateCompatibleDC(source);
    // source already holds the image's bitmap, so the canvas takes its colour format; a fresh
    // memory context such as turned would give a monochrome one.
    HBITMAP canvas = CreateCompatibleBitmap(source, size.cx, size.cy);
    bool drawn = false;
    if (turned != nullptr && canvas != nullptr) {
        HGDIOBJ previous = SelectObject(turned, canvas);
        POINT corners[3];
        rotationPoints(corners, size.cx, size.cy, rotation);
        PlgBlt(turned, corners, source, 0, 0, size.cx, size.cy, nullptr, 0, 0);
        // The key colour is read before the turn: the unrotated image's top-left pixel.
        BOOL result = transparent ? TransparentBlt(dc, at.x, at.y, size.cx, size.cy, turned, 0, 0,
                                                   size.cx, size.cy, GetPixel(source, 0, 0))
                                  : BitBlt(dc, at.x, at.y, size.cx, size.cy, turned, 0, 0, SRCCOPY);
        drawn = result == 1;
        SelectObject(turned, previous);
    }
    if (canvas != nullptr)
        DeleteObject(canvas);
    if (turned != nullptr)
        DeleteDC(turned);
    return drawn;
}
