// One tray shown on an element of the printer picture: its highlight square, the role
// pictures beside it and the output tray's picture, each optional.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/machineimage/PictureTypes.h"

class InputArrow;
class OutputTrayPicture;
class TraySquare;

class TrayInfoItem {
  public:
    TrayInfoItem(std::wstring trayName, std::shared_ptr<TraySquare> square,
                 std::shared_ptr<InputArrow> arrow, std::shared_ptr<OutputTrayPicture> output);
    virtual ~TrayInfoItem() = default;

    // Nothing for a tray the roles do not name; always true.
    virtual bool draw(HDC dc, POINT position, const TrayRoles& roles,
                      const FeatureValues& values) const;

    const std::wstring& trayName() const { return trayName_; }
    const std::shared_ptr<TraySquare>& square() const { return square_; }
    const std::shared_ptr<InputArrow>& inputArrow() const { return arrow_; }
    const std::shared_ptr<OutputTrayPicture>& outputPicture() const { return output_; }

  private:
    std::wstring trayName_;
    std::shared_ptr<TraySquare> square_;
    std::shared_ptr<InputArrow> arrow_;
    std::shared_ptr<OutputTrayPicture> output_;
};
