// A part of the printer picture that carries a BMP image: drawn rotated by quarter turns, opaque
// or with its top-left pixel's colour transparent. An image that is no sound BMP file draws
// nothing and measures (0, 0).
#pragma once

#include "driver/ui/mono/gui/dll/Bitmap.h"
#include "driver/ui/mono/gui/dll/machineimage/PictureTypes.h"

class PicturePart {
  public:
    explicit PicturePart(ImageBytes bytes);
    virtual ~PicturePart() = default;
    PicturePart(const PicturePart&) = delete;
    PicturePart& operator=(const PicturePart&) = delete;

    // True when the blit succeeded.
    virtual bool draw(HDC dc, POINT position, int rotation, bool transparent);
    virtual SIZE getSize() const;
    virtual bool loadBitmap();
    virtual bool parseBitmapFile(Bitmap::BmpImage& views, const ImageBytes& bytes);
    virtual bool getDeviceBitmapSize(HDC dc, SIZE& size);
    // Where PlgBlt puts the source's upper-left, upper-right and lower-left corners.
    virtual void rotationPoints(POINT points[3], int32_t width, int32_t height, int rotation) const;

  private:
    bool blitRotated(HDC dc, HDC source, POINT position, int rotation, bool transparent);

    ImageBytes bytes_;
    Bitmap::BmpImage image_;
    bool loaded_ = false;
};
