/*
 * Draws what one tray shows on an element, if the current settings give that tray a role. The
 * order is square, arrow, output picture, so later ones cover earlier ones where they overlap. The
 * results of the single drawings are ignored.
 */
#include "driver/ui/mono/gui/dll/machineimage/TrayInfoItem.h"

#include <algorithm>

#include "driver/ui/mono/gui/dll/machineimage/InputArrow.h"
#include "driver/ui/mono/gui/dll/machineimage/OutputTrayPicture.h"
#include "driver/ui/mono/gui/dll/machineimage/TraySquare.h"

TrayInfoItem::TrayInfoItem(std::wstring trayName, std::shared_ptr<TraySquare> square,
                           std::shared_ptr<InputArrow> arrow,
                           std::shared_ptr<OutputTrayPicture> output)
    : trayName_(std::move(trayName)),
      square_(std::move(square)),
      arrow_(std::move(arrow)),
      output_(std::move(output)) {}

bool TrayInfoItem::draw(HDC dc, POINT position, const TrayRoles& roles,
                        const FeatureValues& values) const {
    const auto found = roles.find(trayName_);
    if (found == roles.end())
        return true;
    const std::vector<std::wstring> names = found->second;
    // The square needs the role standard_inputtray; the arrow and the output picture are handed
    // the whole role list instead.
    if (square_ && std::find(names.begin(), names.end(), L"standard_inputtray") != names.end())
        square_->draw(dc, position);
    if (arrow_)
        arrow_->draw(dc, position, names);
    if (output_ && output_->isEnabled(values))
        output_->draw(dc, position, names);
    return true;
}
