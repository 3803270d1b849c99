// The output tray's picture beside a tray, turned towards its direction, shown while its
// condition holds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/machineimage/PictureTypes.h"

class PictureCondition;
class TrayPicturePart;

class OutputTrayPicture {
  public:
    OutputTrayPicture(POINT offset, std::wstring direction,
                      std::shared_ptr<TrayPicturePart> picture,
                      std::shared_ptr<PictureCondition> condition);
    virtual ~OutputTrayPicture() = default;

    virtual bool draw(HDC dc, POINT position, const std::vector<std::wstring>& names) const;
    // Always true without a condition.
    virtual bool isEnabled(const FeatureValues& values) const;

  private:
    POINT offset_;
    std::wstring direction_;
    std::shared_ptr<TrayPicturePart> picture_;
    std::shared_ptr<PictureCondition> condition_;
};
