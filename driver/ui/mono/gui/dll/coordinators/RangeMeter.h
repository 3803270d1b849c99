// The coordinator of a meter: a background bitmap with the bitmap "meter_indication" moved
// from left to right in proportion to the current value of a range feature, composed while
// the image box paints and handed to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/controls/BitmapCache.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

class ImageBoxComponent;
class LocalStorage;

class RangeMeter : public Coordinator {
  public:
    static std::shared_ptr<RangeMeter> create(const std::wstring& name,
                                              const std::shared_ptr<Application>& model,
                                              HWND window,
                                              const std::shared_ptr<LocalStorage>& storage,
                                              const std::wstring& backgroundName);

    // Takes the feature's range, then shows its value.
    void onModelUpdate() override;
    // Draws into the image box's paint context.
    void execute() override;
    // A value that differs from the last one repaints the image box.
    void onValueChanged() override;
    std::wstring getTypeName() const override { return L"RangeMeter"; }
    // The first component stays.
    virtual void setGui(const std::shared_ptr<ImageBoxComponent>& component);
    virtual HBITMAP loadBitmap(const std::wstring& name);

    // The indicator's distance from the background's left edge less 1: in proportion to the
    // value within the range, and within 0 ... max(0, W - w - 2) for values outside it.
    static int32_t indicatorOffset(int32_t value, int32_t minimum, int32_t maximum,
                                   int32_t backgroundWidth, int32_t indicatorWidth);

  private:
    RangeMeter(const std::wstring& name, std::shared_ptr<Application> model, HWND window,
               std::shared_ptr<LocalStorage> storage, std::wstring backgroundName);

    // The bitmaps in memory contexts and the picture composed of them.
    struct Drawing;
    void compose(Drawing& drawing, HDC target);

    std::shared_ptr<ImageBoxComponent> gui_;
    std::shared_ptr<LocalStorage> storage_;
    std::wstring backgroundName_;
    std::wstring featureName_;
    int32_t value_ = 0;
    int32_t minimum_ = -1;
    int32_t maximum_ = -1;
    BitmapCache bitmaps_;
};
