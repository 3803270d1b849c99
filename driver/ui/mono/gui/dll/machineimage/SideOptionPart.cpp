/*
 * Draws one side option and hands the rest of the chain the point where the next one joins.
 * drawChain paints the images and drawOverlayChain the tray items by the same steps, so both need
 * the same attach point and values to line up. A hidden option passes its own attach point on,
 * which closes the gap.
 */
#include "driver/ui/mono/gui/dll/machineimage/SideOptionPart.h"

SideOptionPart::SideOptionPart(ImageBytes bytes, std::wstring name, TrayItems items,
                               int32_t leftOffset, int32_t rightOffset, int side)
    : OptionChainPart(std::move(bytes), name, std::move(items)),
      featureName_(std::move(name)),
      leftOffset_(leftOffset),
      rightOffset_(rightOffset),
      side_(side) {}

bool SideOptionPart::shown(const FeatureValues& values) const {
    const auto found = values.find(featureName_);
    return found != values.end() && found->second == showValue_;
}

// On the left, attach.x 100 with a left offset of 5 and a right offset of 60 puts the image at 40
// and the next join at 45; on the right, the image is at 95 and the next join at 155.
bool SideOptionPart::placeAt(POINT& position, POINT attach) const {
    if (side_ != left && side_ != right)
        return false;
    position = POINT{attach.x - (side_ == left ? rightOffset_ : leftOffset_), attach.y};
    return true;
}

bool SideOptionPart::nextAttachPoint(POINT& point, POINT position) const {
    if (side_ != left && side_ != right)
        return false;
    point = POINT{position.x + (side_ == left ? leftOffset_ : rightOffset_), position.y};
    return true;
}

bool SideOptionPart::drawChain(HDC dc, POINT attach, const FeatureValues& values) {
    bool result = true;
    POINT next = attach;
    POINT position{};
    if (shown(values) && placeAt(position, attach)) {
        result = draw(dc, position, 0, true);
        if (result)
            nextAttachPoint(next, position);
    }
    // A failed draw ends the chain here; the overlay pass has no such stop.
    const std::shared_ptr<OptionChainPart> following = getNext();
    if (following && result)
        return following->drawChain(dc, next, values);
    return result;
}

bool SideOptionPart::drawOverlayChain(HDC dc, POINT attach, const FeatureValues& values,
                                      const TrayRoles& roles) {
    POINT next = attach;
    POINT position{};
    if (shown(values) && placeAt(position, attach)) {
        drawTrayItems(dc, position, roles, values);
        nextAttachPoint(next, position);
    }
    if (const std::shared_ptr<OptionChainPart> following = getNext())
        following->drawOverlayChain(dc, next, values, roles);
    return true;
}
