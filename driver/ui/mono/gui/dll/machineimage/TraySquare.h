// The highlight of the tray that feeds the body: a frame four pixels thick, blue between two
// near-white lines.
#pragma once

#include "driver/ui/mono/gui/dll/machineimage/PictureTypes.h"

class TraySquare {
  public:
    static constexpr COLORREF colourA = 0xF6893D;
    static constexpr COLORREF colourB = 0xFEFEFE;

    TraySquare(POINT leftTop, POINT rightBottom) : leftTop_(leftTop), rightBottom_(rightBottom) {}
    virtual ~TraySquare() = default;

    // Always false; nobody uses the result.
    virtual bool draw(HDC dc, POINT position) const;

  private:
    POINT leftTop_;
    POINT rightBottom_;
};
