// The role pictures of a tray (covers, slip sheets, chapter pages) beside its square, each at
// the next free candidate position, with a pointer line into the square where asked.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/machineimage/MachineImageModel.h"
#include "driver/ui/mono/gui/dll/machineimage/PictureTypes.h"

class TrayPicturePart;
using TrayPictures = std::vector<std::shared_ptr<TrayPicturePart>>;

class InputArrow {
  public:
    // Side codes of the square.
    enum Side { left = 0, right = 1, top = 2, bottom = 3, none = 4 };
    static constexpr COLORREF fillColour = 0xF6893D;
    static constexpr COLORREF outlineColour = 0xFEFEFE;
    static constexpr int32_t pointerDiameter = 8;

    static std::shared_ptr<InputArrow> create(std::vector<InputArrowPosition> positions,
                                              TrayPictures pictures, POINT leftTop,
                                              POINT rightBottom);
    InputArrow(std::vector<InputArrowPosition> positions, TrayPictures pictures, POINT leftTop,
               POINT rightBottom);
    virtual ~InputArrow() = default;

    // Always true.
    virtual bool draw(HDC dc, POINT origin, const std::vector<std::wstring>& names);
    virtual void drawPicture(HDC dc, TrayPicturePart& picture, POINT at, POINT origin, bool pointer,
                             const std::wstring& tipSide, const std::vector<std::wstring>& names);
    virtual int sideOf(POINT p, POINT leftTop, POINT rightBottom) const;
    // 0 on the line, 1 below, 2 above, 3 for a vertical line.
    virtual int lineSide(POINT a, POINT b, POINT p) const;
    virtual void drawPointer(HDC dc, POINT tip, POINT origin);
    virtual void drawLine(HDC dc, POINT centre, POINT tip, POINT origin, COLORREF colour, int width,
                          SIZE size, int side);
    virtual bool drawTrayPicture(HDC dc, TrayPicturePart& picture, POINT at, POINT origin,
                                 const std::vector<std::wstring>& names);
    virtual void snap(POINT centre, POINT& tip) const;
    virtual POINT tipPoint(POINT leftTop, POINT rightBottom, int side) const;
    virtual POINT startPoint(POINT centre, SIZE size, int side) const;

    const std::vector<InputArrowPosition>& positions() const { return positions_; }

  private:
    int tipSideOf(const std::wstring& text, int geometric) const;

    std::vector<InputArrowPosition> positions_;
    TrayPictures pictures_;
    POINT leftTop_;
    POINT rightBottom_;
};
