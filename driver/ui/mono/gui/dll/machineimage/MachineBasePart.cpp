/*
 * Draws the machine of the printer picture and hands the drawing on to its option chains, in two
 * passes over the same device context. Both passes start from the machine's fixed position and use
 * the same anchor points, so overlays land on the parts the picture pass drew. The feature values
 * travel along so that the options can decide by them.
 */
#include "driver/ui/mono/gui/dll/machineimage/MachineBasePart.h"

#include "driver/ui/mono/gui/dll/machineimage/OptionChainPart.h"

MachineBasePart::MachineBasePart(ImageBytes bytes, std::wstring name, TrayItems items,
                                 POINT position, int32_t leftAttach, int32_t rightAttach,
                                 OptionChains chains)
    : NamedPicturePart(std::move(bytes), std::move(name), std::move(items)),
      position_(position),
      leftAttach_(leftAttach),
      rightAttach_(rightAttach),
      chains_(std::move(chains)) {}

bool MachineBasePart::drawPictures(HDC dc, const FeatureValues& values) {
    const POINT at = position_;
    bool result = draw(dc, at, 0, false);
    if (!result)
        return false;
    // Side chains move along x alone: with the machine at (100, 40) and a left attach of -30, the
    // left chain starts at (70, 40).
    if (chains_.left)
        result = chains_.left->drawChain(dc, POINT{at.x + leftAttach_, at.y}, values);
    if (chains_.right)
        result = chains_.right->drawChain(dc, POINT{at.x + rightAttach_, at.y}, values);
    // The common chain gets the machine's own position without an attach shift and is drawn last,
    // over both side chains.
    if (chains_.common)
        result = chains_.common->drawChain(dc, at, values);
    return result;
}

bool MachineBasePart::drawOverlays(HDC dc, const FeatureValues& values, const TrayRoles& roles) {
    const POINT at = position_;
    drawTrayItems(dc, at, roles, values);
    if (chains_.left)
        chains_.left->drawOverlayChain(dc, POINT{at.x + leftAttach_, at.y}, values, roles);
    if (chains_.right)
        chains_.right->drawOverlayChain(dc, POINT{at.x + rightAttach_, at.y}, values, roles);
    if (chains_.common)
        chains_.common->drawOverlayChain(dc, at, values, roles);
    return true;
}
