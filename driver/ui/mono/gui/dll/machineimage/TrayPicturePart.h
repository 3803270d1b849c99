// The picture of a tray role ("outputtray", "frontcover_inputtray", ...), shown only where a
// tray's role list names it.
#pragma once

#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/machineimage/PicturePart.h"

class TrayPicturePart : public PicturePart {
  public:
    TrayPicturePart(ImageBytes bytes, std::wstring name);

    // Transparent; false when not listed.
    virtual bool drawIfListed(HDC dc, POINT position, const std::vector<std::wstring>& names,
                              int rotation);
    virtual const std::wstring& getName() const { return name_; }
    virtual bool isListed(const std::vector<std::wstring>& names) const;

  private:
    std::wstring name_;
};
