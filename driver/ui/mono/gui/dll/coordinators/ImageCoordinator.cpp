/*
 * Keeps a copy of one feature's value and disabled state and draws the picture that matches them.
 * A model update is handled like a value change: onValueChanged() reads the item, stores what
 * differs and invalidates the image box. The drawing itself happens later in execute(), which
 * works from the stored copy alone and does not ask the model again.
 */
#include "driver/ui/mono/gui/dll/coordinators/ImageCoordinator.h"

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/controls/ImageBoxComponent.h"

ImageCoordinator::ImageCoordinator(const std::wstring& name,
                                   const std::shared_ptr<Application>& model, HWND window,
                                   const std::wstring& featureName, const std::wstring& prefix)
    : Coordinator(name, model, window, nullptr),
      featureName_(featureName.empty() ? name : featureName),
      prefix_(prefix) {}

ImageCoordinator::~ImageCoordinator() = default;

std::shared_ptr<ImageCoordinator> ImageCoordinator::create(
    const std::wstring& name, const std::shared_ptr<Application>& model, HWND window,
    const std::wstring& featureName, const std::wstring& prefix) {
    return guardedCreate([&] {
        auto coordinator =
            makeSharedChecked(new ImageCoordinator(name, model, window, featureName, prefix));
        coordinator->attach();
        return coordinator;
    });
}

void ImageCoordinator::setGui(const std::shared_ptr<GuiComponent>& component) {
    if (!imageBox_)
        imageBox_ = component;
}

void ImageCoordinator::onModelUpdate() {
    onValueChanged();
}

void ImageCoordinator::onValueChanged() {
    try {
        const CDB_Item_S* item = model() ? model()->getItemInfo(featureName_) : nullptr;
        if (!item)
            return;
        // A null value is taken as empty text, since a wstring must not be built from a null
        // pointer.
        const std::wstring value = item->currentValue ? item->currentValue : L"";
        const bool disabled = item->disabled != 0;
        // The copy starts out empty and enabled, so a first reading equal to that requests no
        // repaint.
        if (value == value_ && disabled == disabled_)
            return;
        value_ = value;
        disabled_ = disabled;
        if (imageBox_)
            imageBox_->invalidate(true);
    } catch (...) {
    }
}

void ImageCoordinator::execute() {
    try {
        auto box = std::dynamic_pointer_cast<ImageBoxComponent>(imageBox_);
        if (!box)
            return;
        // With prefix "p" and feature "f" the base name is "p_f"; without a prefix it is "f".
        const std::wstring base = prefix_.empty() ? featureName_ : prefix_ + L"_" + featureName_;
        // Tried in order until one is drawn. For value "on" that is "on_disabled", "disabled",
        // "on" and finally the empty suffix, so a missing disabled picture falls back to the
        // normal one.
        const std::wstring disabledSuffixes[] = {value_ + L"_disabled", L"disabled", value_, L""};
        const std::wstring enabledSuffixes[] = {value_, L""};
        if (disabled_) {
            for (const std::wstring& suffix : disabledSuffixes)
                if (box->drawNamedImage(base, suffix))
                    return;
        } else {
            for (const std::wstring& suffix : enabledSuffixes)
                if (box->drawNamedImage(base, suffix))
                    return;
        }
    } catch (...) {
    }
}
