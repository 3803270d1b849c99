/*
 * Draws the output tray's picture at a fixed offset from the element, turned by rotationOf.
 * TrayInfoItem::draw asks isEnabled first, because draw itself does not test the condition.
 */
#include "driver/ui/mono/gui/dll/machineimage/OutputTrayPicture.h"

#include "driver/ui/mono/gui/dll/machineimage/PictureCondition.h"
#include "driver/ui/mono/gui/dll/machineimage/TrayPicturePart.h"

namespace {

// In the turns of PicturePart::rotationPoints, 1 is a clockwise quarter, which takes a picture
// pointing down to left, 2 to up and 3 to right; an unknown direction leaves it unturned.
int rotationOf(const std::wstring& direction) {
    if (direction == L"left")
        return 1;
    if (direction == L"up")
        return 2;
    if (direction == L"right")
        return 3;
    return 0;
}

}  // namespace

OutputTrayPicture::OutputTrayPicture(POINT offset, std::wstring direction,
                                     std::shared_ptr<TrayPicturePart> picture,
                                     std::shared_ptr<PictureCondition> condition)
    : offset_(offset),
      direction_(std::move(direction)),
      picture_(std::move(picture)),
      condition_(std::move(condition)) {}

bool OutputTrayPicture::draw(HDC dc, POINT at, const std::vector<std::wstring>& names) const {
    if (picture_)
        picture_->drawIfListed(dc, POINT{at.x + offset_.x, at.y + offset_.y}, names,
                               rotationOf(direction_));
    return true;
}

bool OutputTrayPicture::isEnabled(const FeatureValues& values) const {
    return !condition_ || condition_->evaluate(values);
}
