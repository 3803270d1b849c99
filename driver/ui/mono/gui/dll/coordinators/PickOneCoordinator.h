// The coordinator of a one-of-many feature ("pickone") on a combo box, list box, radio group or
// check box. The control's list is rebuilt only when the options, their availability or the
// item's lock changed; a choice is written with the screen's drawing held back, so that the
// controls that react repaint once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/coordinators/ValueCoordinator.h"

class ValueAccessor;

class PickOneCoordinator : public ValueCoordinator {
  public:
    struct OptionEntry {
        std::wstring value;
        bool disabled = false;
        bool operator==(const OptionEntry& other) const {
            return value == other.value && disabled == other.disabled;
        }
    };

    static std::shared_ptr<PickOneCoordinator> create(const std::wstring& name,
                                                      const std::shared_ptr<Application>& model,
                                                      HWND window);

    std::wstring getTypeName() const override { return L"PickOneCoordinator"; }
    void setupComponent() override;
    int32_t checkInput() override;
    void showValue(const CDB_Item_S& item) override;
    void revertInput() override;
    // The first accessor given stays.
    virtual void setAccessor(const std::shared_ptr<ValueAccessor>& accessor);
    virtual std::shared_ptr<ValueAccessor> getAccessor() { return accessor_; }

    const std::vector<OptionEntry>& optionEntries() const { return optionEntries_; }
    // Whether the item is of the kind "pickone" (its kind record the chain of its options).
    static bool isPickOne(const CDB_Item_S* item) {
        return item && item->kind && std::wstring(item->kind) == L"pickone";
    }

  private:
    PickOneCoordinator(const std::wstring& name, std::shared_ptr<Application> model, HWND window)
        : ValueCoordinator(name, std::move(model), window) {}

    // The model's write, inside the drawing lock of the window's screen.
    bool writeLocked(const std::wstring& value);

    std::shared_ptr<ValueAccessor> accessor_;
    bool itemLocked_ = false;
    std::vector<OptionEntry> optionEntries_;
};
