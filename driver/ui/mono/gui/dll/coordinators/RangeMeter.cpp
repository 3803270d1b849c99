/*
 * Draws a meter whose indicator follows the value of a range item. Model notifications update
 * minimum_, maximum_ and value_, and a changed value merely invalidates the image box. The drawing
 * is done in execute, which needs the box's paint context: compose builds the picture off screen
 * from two loaded bitmaps and hands it to the box in one call. The three notification and paint
 * methods swallow exceptions, so a failure leaves the meter as it was or undrawn.
 */
#include "driver/ui/mono/gui/dll/coordinators/RangeMeter.h"

#include <algorithm>

#include "common/foundation/StringUtil.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/controls/ImageBoxComponent.h"

namespace {

const CDB_Item_S* rangeItem(Application* model, const std::wstring& name) {
    const CDB_Item_S* item = model ? model->getItemInfo(name) : nullptr;
    if (!item || !item->kind || std::wstring(item->kind) != L"range")
        return nullptr;
    return item;
}

// The structure starts zeroed, so if GetObjectW fails the bitmap counts as 0 by 0.
BITMAP sizeOf(HBITMAP bitmap) {
    BITMAP info{};
    GetObjectW(bitmap, sizeof(info), &info);
    return info;
}

}  // namespace

// Owns the three memory contexts and the composed bitmap, but not the two loaded bitmaps, which
// are just selected into it. It can be destroyed at any stage of compose, because handles not yet
// created stay null and are skipped.
struct RangeMeter::Drawing {
    HDC background = nullptr;
    HDC indicator = nullptr;
    HDC picture = nullptr;
    HBITMAP composed = nullptr;
    // Indexed in the order of the destructor's contexts array: background, indicator, picture.
    HGDIOBJ saved[3] = {};

    ~Drawing() {
        HDC contexts[3] = {background, indicator, picture};
        for (int i = 0; i < 3; ++i) {
            if (!contexts[i])
                continue;
            if (saved[i])
                SelectObject(contexts[i], saved[i]);
            DeleteDC(contexts[i]);
        }
        // Deleted after the loop, since GDI does not delete a bitmap that is still selected into a
        // context.
        if (composed)
            DeleteObject(composed);
    }
};

std::shared_ptr<RangeMeter> RangeMeter::create(const std::wstring& name,
                                               const std::shared_ptr<Application>& model,
                                               HWND window,
                                               const std::shared_ptr<LocalStorage>& storage,
                                               const std::wstring& backgroundName) {
    return guardedCreate([&] {
        auto meter =
            makeSharedChecked(new RangeMeter(name, model, window, storage, backgroundName));
        meter->attach();
        return meter;
    });
}

// storage is copied into storage_ and then moved into bitmaps_. Members are initialised in the
// order of their declaration, so declaring bitmaps_ before storage_ would leave storage_ null.
RangeMeter::RangeMeter(const std::wstring& name, std::shared_ptr<Application> model, HWND window,
                       std::shared_ptr<LocalStorage> storage, std::wstring backgroundName)
    : Coordinator(name, std::move(model), window, nullptr),
      storage_(storage),
      backgroundName_(std::move(backgroundName)),
      featureName_(name),
      bitmaps_(std::move(storage)) {}

int32_t RangeMeter::indicatorOffset(int32_t value, int32_t minimum, int32_t maximum,
                                    int32_t backgroundWidth, int32_t indicatorWidth) {
    // Guards the division below; it also covers the initial range of -1 to -1.
    if (maximum == minimum)
        return 0;
    // The 2 leaves one free pixel at either end, as compose draws at offset + 1. Widths 202 and 20
    // give a track of 180; in a range of -50 to 50 the value 0 gives 50 * 180 / 100 = 90, and 80
    // gives 234, clamped to 180. A track below 0 would make the clamp's bounds invalid.
    const int64_t track =
        std::max<int64_t>(0, static_cast<int64_t>(backgroundWidth) - indicatorWidth - 2);
    const int64_t offset =
        (static_cast<int64_t>(value) - minimum) * track / (static_cast<int64_t>(maximum) - minimum);
    return static_cast<int32_t>(std::clamp<int64_t>(offset, 0, track));
}

void RangeMeter::onModelUpdate() {
    try {
        if (const CDB_Item_S* item = rangeItem(model().get(), featureName_)) {
            if (const auto* range = static_cast<const CDB_Range_S*>(item->kindRecord)) {
                minimum_ = range->min;
                maximum_ = range->max;
            }
        }
    } catch (...) {
    }
    onValueChanged();
}

void RangeMeter::onValueChanged() {
    try {
        // Returns before value_ is touched, so a value that arrives without an image box is not
        // taken as already shown.
        if (!gui_)
            return;
        const CDB_Item_S* item = rangeItem(model().get(), featureName_);
        if (!item)
            return;
        const int32_t value =
            StringUtil::parseFixed(item->currentValue ? item->currentValue : L"", 0);
        if (value == value_)
            return;
        // Stored before the invalidation because compose reads value_ when the box paints.
        value_ = value;
        gui_->invalidate(false);
    } catch (...) {
    }
}

void RangeMeter::execute() {
    try {
        HDC target = gui_ ? gui_->getPaintDC() : nullptr;
        if (!target)
            return;
        Drawing drawing;
        compose(drawing, target);
    } catch (...) {
    }
}

void RangeMeter::compose(Drawing& drawing, HDC target) {
    HBITMAP background = loadBitmap(backgroundName_);
    HBITMAP indicator = loadBitmap(L"meter_indication");
    if (!background || !indicator)
        return;
    drawing.background = CreateCompatibleDC(target);
    drawing.indicator = CreateCompatibleDC(target);
    if (!drawing.background || !drawing.indicator)
        return;
    drawing.saved[0] = SelectObject(drawing.background, background);
    drawing.saved[1] = SelectObject(drawing.indicator, indicator);
    const BITMAP back = sizeOf(background);
    const BITMAP mark = sizeOf(indicator);
    const int32_t offset = indicatorOffset(value_, minimum_, maximum_, back.bmWidth, mark.bmWidth);

    // Made from the background context after its bitmap was selected: a new memory context holds a
    // monochrome bitmap, and a bitmap compatible with that would have no colours.
    drawing.composed = CreateCompatibleBitmap(drawing.background, back.bmWidth, back.bmHeight);
    drawing.picture = CreateCompatibleDC(drawing.background);
    if (!drawing.composed || !drawing.picture)
        return;
    drawing.saved[2] = SelectObject(drawing.picture, drawing.composed);
    BitBlt(drawing.picture, 0, 0, back.bmWidth, back.bmHeight, drawing.background, 0, 0, SRCCOPY);
    // The indicator's top left pixel sets the transparent colour, so pixels of that colour
    // anywhere in the indicator let the background show through.
    TransparentBlt(drawing.picture, offset + 1, 0, mark.bmWidth, mark.bmHeight, drawing.indicator,
                   0, 0, mark.bmWidth, mark.bmHeight, GetPixel(drawing.indicator, 0, 0));
    // The picture exists until execute leaves its try block, where drawing is destroyed.
    gui_->drawImage(drawing.picture, back.bmWidth, back.bmHeight, false);
}

void RangeMeter::setGui(const std::shared_ptr<ImageBoxComponent>& component) {
    if (!gui_)
        gui_ = component;
}

HBITMAP RangeMeter::loadBitmap(const std::wstring& name) {
    return bitmaps_.load(name, gui_ ? gui_->getPaintDC() : nullptr);
}
