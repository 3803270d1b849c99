/*
 * Draws a chain of options over the machine picture, first the option pictures and, in a separate
 * pass, their tray items. Each part works out its own place with placeAt and then hands the
 * unchanged base to the next part.
 */
#include "driver/ui/mono/gui/dll/machineimage/CommonOptionPart.h"

#include "driver/ui/mono/gui/dll/machineimage/ConditionalOffset.h"

CommonOptionPart::CommonOptionPart(ImageBytes bytes, std::wstring name, TrayItems items,
                                   ConditionalOffsets offsets)
    : OptionChainPart(std::move(bytes), std::move(name), std::move(items)),
      offsets_(std::move(offsets)) {}

// The order of offsets_ is their priority, and empty entries are skipped. A base of (100, 50) with
// an offset of (10, -5) gives (110, 45). If nothing holds, position is left untouched.
bool CommonOptionPart::placeAt(POINT& position, POINT base, const FeatureValues& values) const {
    for (const auto& offset : offsets_) {
        POINT delta{};
        if (offset && offset->offsetFor(delta, values)) {
            position = POINT{base.x + delta.x, base.y + delta.y};
            return true;
        }
    }
    return false;
}

bool CommonOptionPart::drawChain(HDC dc, POINT base, const FeatureValues& values) {
    bool result = true;
    POINT position{};
    if (placeAt(position, base, values))
        result = draw(dc, position, 0, true);
    // Outside the placement test, so a part that is not placed does not cut off the rest of the
    // chain.
    if (const std::shared_ptr<OptionChainPart> following = getNext())
        following->drawChain(dc, base, values);
    return result;
}

bool CommonOptionPart::drawOverlayChain(HDC dc, POINT base, const FeatureValues& values,
                                        const TrayRoles& roles) {
    POINT position{};
    if (placeAt(position, base, values))
        drawTrayItems(dc, position, roles, values);
    if (const std::shared_ptr<OptionChainPart> following = getNext())
        following->drawOverlayChain(dc, base, values, roles);
    return true;
}
