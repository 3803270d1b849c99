/*
 * Draws a tray's picture only when its own name stands in the list the caller passes. The match is
 * exact and case-sensitive, so an empty list draws nothing.
 */
#include "driver/ui/mono/gui/dll/machineimage/TrayPicturePart.h"

#include <algorithm>

TrayPicturePart::TrayPicturePart(ImageBytes bytes, std::wstring name)
    : PicturePart(std::move(bytes)), name_(std::move(name)) {}

bool TrayPicturePart::drawIfListed(HDC dc, POINT position, const std::vector<std::wstring>& names,
                                   int rotation) {
    return isListed(names) && draw(dc, position, rotation, true);
}

bool TrayPicturePart::isListed(const std::vector<std::wstring>& names) const {
    return std::find(names.begin(), names.end(), name_) != names.end();
}
