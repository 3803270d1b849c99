/*
 * Builds the part tree of one model through a temporary layout and keeps its machine base, which
 * is what the picture is drawn and measured from.
 */
#include "driver/ui/mono/gui/dll/machineimage/MachineImage.h"

#include "driver/ui/mono/gui/dll/machineimage/MachineBasePart.h"
#include "driver/ui/mono/gui/dll/machineimage/MachineImageLayout.h"

std::shared_ptr<MachineImage> MachineImage::create(const std::shared_ptr<LocalStorage>& settings,
                                                   const std::shared_ptr<LocalStorage>& pictures,
                                                   const std::wstring& modelName) {
    if (!settings || !pictures || modelName.empty())
        return nullptr;
    auto image = std::make_shared<MachineImage>();
    try {
        // The layout dies at the end of this statement; the shared machine base keeps the parts it
        // owns alive.
        if (auto layout = MachineImageLayout::create(settings, pictures, modelName))
            image->machineBase_ = layout->machineBase();
    } catch (const std::bad_alloc&) {
        image->machineBase_.reset();
    }
    image->valid_ = image->machineBase_ != nullptr;
    return image;
}

SIZE MachineImage::getSize() const {
    // An invalid picture has no base to ask, so the size must be settled here first.
    if (!valid_ || !machineBase_)
        return SIZE{0, 0};
    return machineBase_->getSize();
}
