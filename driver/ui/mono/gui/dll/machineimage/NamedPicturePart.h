// A named element of the printer picture (the machine or an option) with the trays it shows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/machineimage/PicturePart.h"

class TrayInfoItem;
using TrayItems = std::vector<std::shared_ptr<TrayInfoItem>>;

class NamedPicturePart : public PicturePart {
  public:
    NamedPicturePart(ImageBytes bytes, std::wstring name, TrayItems items);

    virtual const std::wstring& getName() const { return name_; }
    const TrayItems& trayItems() const { return items_; }

  protected:
    // Each tray item at the element's position.
    void drawTrayItems(HDC dc, POINT position, const TrayRoles& roles,
                       const FeatureValues& values) const;

  private:
    std::wstring name_;
    TrayItems items_;
};
