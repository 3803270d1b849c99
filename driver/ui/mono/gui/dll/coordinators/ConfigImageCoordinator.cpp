/*
 * Draws a picture of the current option values through a plug-in renderer and an off-screen
 * bitmap. onModelUpdate makes the renderer, whose lists name the items to read and the triggers
 * for an erase. onValueChanged gathers those values and invalidates the image box when they differ
 * from the last ones. execute then paints the gathered values into the memory context and has the
 * box draw the result, which needs the box's paint context.
 */
#include "driver/ui/mono/gui/dll/coordinators/ConfigImageCoordinator.h"

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/ThisModule.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/controls/ImageBoxComponent.h"

std::shared_ptr<ConfigImageCoordinator> ConfigImageCoordinator::create(
    const std::wstring& name, CriticalSectionLock* lock, const std::shared_ptr<Application>& model,
    HWND window, const std::shared_ptr<LocalStorage>& storage, PrinterHandle* printer,
    const std::wstring& configFileUri, const std::wstring& dllName, bool transparent,
    bool eraseDefault) {
    return guardedCreate([&] {
        auto coordinator = makeSharedChecked(
            new ConfigImageCoordinator(name, lock, model, window, storage, printer));
        coordinator->configFileUri_ = configFileUri;
        coordinator->dllName_ = dllName;
        coordinator->transparent_ = transparent;
        coordinator->eraseDefault_ = eraseDefault;
        coordinator->attach();
        return coordinator;
    });
}

ConfigImageCoordinator::~ConfigImageCoordinator() {
    try {
        // A bitmap cannot be deleted while it is selected into a context, so the original one goes
        // back first, then the own bitmap and the context are released.
        if (memoryDc_ && originalBitmap_)
            SelectObject(memoryDc_, originalBitmap_);
        if (bitmap_)
            DeleteObject(bitmap_);
        if (memoryDc_)
            DeleteDC(memoryDc_);
    } catch (...) {
    }
}

void ConfigImageCoordinator::setGui(const std::shared_ptr<GuiComponent>& component) {
    // The first component stays; later calls change nothing.
    if (!imageBox_ && component)
        imageBox_ = component;
}

void ConfigImageCoordinator::onModelUpdate() {
    try {
        if (renderer_)
            return;
        // A renderer that cannot be made is tried again at the next update.
        setRenderer(RenderPlugin::create(lock_, thisModule(), printer_, storage_, configFileUri_,
                                         dllName_));
    } catch (...) {
    }
}

// An empty renderer leaves the former item and trigger lists in place.
void ConfigImageCoordinator::setRenderer(const std::shared_ptr<RenderPlugin>& renderer) {
    renderer_ = renderer;
    if (!renderer_)
        return;
    itemNames_ = renderer_->getItemList();
    eraseTriggers_ = renderer_->getEraseTriggerList();
}

void ConfigImageCoordinator::onValueChanged() {
    try {
        if (!model())
            return;
        // values_ is not cleared first, so an item the model does not know keeps its last value.
        for (const std::wstring& name : itemNames_) {
            const CDB_Item_S* item = model()->getItemInfo(name);
            if (item)
                values_[name] = item->currentValue ? item->currentValue : L"";
        }
        // Sizes join the values before the comparison, so new dimensions under an unchanged paper
        // name also cause a redraw.
        addSizeValues(values_);
        if (imageBox_ && values_ != previousValues_)
            imageBox_->invalidate(needsErase(values_, previousValues_));
        previousValues_ = values_;
    } catch (...) {
    }
}

// Needs a model, which addSizeValues checks. Example: a documentsize value measuring 210 by 297
// adds documentsize_x = "210" and documentsize_y = "297"; a feature without a value adds nothing.
void ConfigImageCoordinator::addSizeOf(Values& values, const std::wstring& feature) {
    const auto found = values.find(feature);
    if (found == values.end())
        return;
    // The paper database's sizes in millimetres.
    const std::pair<int32_t, int32_t> size = model()->getPaperSize(found->second, 0);
    values[feature + L"_x"] = std::to_wstring(size.first);
    values[feature + L"_y"] = std::to_wstring(size.second);
}

void ConfigImageCoordinator::addSizeValues(Values& values) {
    try {
        if (!model())
            return;
        addSizeOf(values, L"documentsize");
        addSizeOf(values, L"printsize");
    } catch (...) {
    }
}

// With triggers listed, only one that is present in both maps with different values asks for an
// erase. On the first change previousValues is empty, so the answer is false then; eraseDefault_
// counts only without triggers or after an exception.
bool ConfigImageCoordinator::needsErase(const Values& values, const Values& previousValues) {
    try {
        if (eraseTriggers_.empty())
            return eraseDefault_;
        for (const std::wstring& trigger : eraseTriggers_) {
            const auto now = values.find(trigger);
            const auto before = previousValues.find(trigger);
            if (now != values.end() && before != previousValues.end() &&
                now->second != before->second)
                return true;
        }
        return false;
    } catch (...) {
        return eraseDefault_;
    }
}

// Selects a new bitmap into the memory context for each paint. The box is measured only while
// width_ and height_ are both 0. imageBox_ must be set, which execute ensures by getting dc from
// it.
bool ConfigImageCoordinator::prepareBitmap(HDC dc) {
    if (!memoryDc_)
        memoryDc_ = CreateCompatibleDC(dc);
    if (!memoryDc_)
        return false;
    if (width_ == 0 && height_ == 0) {
        RECT r{};
        GetWindowRect(imageBox_->getHandle(), &r);
        width_ = r.right - r.left;
        height_ = r.bottom - r.top;
    }
    // Made compatible with dc because a new memory context holds a monochrome bitmap, and one made
    // to match it would be monochrome too.
    HBITMAP fresh = CreateCompatibleBitmap(dc, width_, height_);
    if (!fresh)
        return false;
    // SelectObject returns what was selected before: the context's own bitmap on the first paint,
    // the bitmap of the previous paint from then on. That one is no longer selected and can be
    // deleted.
    HGDIOBJ replaced = SelectObject(memoryDc_, fresh);
    // The context's own first bitmap stays for the destructor to put back.
    if (!originalBitmap_)
        originalBitmap_ = replaced;
    else if (replaced)
        DeleteObject(replaced);
    bitmap_ = fresh;
    return true;
}

void ConfigImageCoordinator::execute() {
    try {
        auto box = std::dynamic_pointer_cast<ImageBoxComponent>(imageBox_);
        HDC dc = box ? box->getPaintDC() : nullptr;
        if (!dc || !prepareBitmap(dc) || !renderer_)
            return;
        renderer_->eraseBackground(memoryDc_, RECT{0, 0, width_, height_});
        // When paint reports false, the box is not drawn to.
        if (renderer_->paint(values_, memoryDc_))
            box->drawImage(memoryDc_, width_, height_, transparent_);
    } catch (...) {
    }
}
