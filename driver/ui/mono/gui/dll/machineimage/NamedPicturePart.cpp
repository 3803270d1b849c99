/*
 * Keeps a named element's trays and draws them in list order, skipping null entries; the items
 * share the element's position, so a later one covers an earlier one.
 */
#include "driver/ui/mono/gui/dll/machineimage/NamedPicturePart.h"

#include "driver/ui/mono/gui/dll/machineimage/TrayInfoItem.h"

NamedPicturePart::NamedPicturePart(ImageBytes bytes, std::wstring name, TrayItems items)
    : PicturePart(std::move(bytes)), name_(std::move(name)), items_(std::move(items)) {}

void NamedPicturePart::drawTrayItems(HDC dc, POINT position, const TrayRoles& roles,
                                     const FeatureValues& values) const {
    for (const auto& item : items_)
        if (item)
            item->draw(dc, position, roles, values);
}
