// A drop-down list of values whose items may carry an archive icon ("ComboBoxEx32"). Items
// carry their value's id as data; the drop-down list widens to its widest text; the window
// text of both the outer control and its inner combo box is the selected value's display text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"
#include "driver/ui/mono/gui/dll/controls/ImageListCache.h"
#include "driver/ui/mono/gui/dll/controls/ValueIdTable.h"
#include "driver/ui/mono/gui/dll/controls/WordingResolver.h"

class LocalStorage;

class ComboBoxComponent : public GuiComponent {
  public:
    // An empty storage: the items have no icons.
    static std::shared_ptr<ComboBoxComponent> create(
        const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
        std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
        MetaDataIF* metaData, std::shared_ptr<LocalStorage> storage);
    ~ComboBoxComponent() override;

    void onCommand(uint16_t code) override;
    // The first show after the window exists finds the inner box and subclasses both windows.
    void show() override;
    bool setFocus() override;
    HWND createWindow() override;
    std::wstring getTypeName() const override { return L"ComboBoxComponent"; }
    std::wstring findNameByWindow(HWND window) override;

    // The component's height follows the control's window.
    virtual void updateHeight();
    virtual void clearItems();
    virtual void addItemText(const std::wstring& value, const std::wstring& text);
    virtual void addItemKey(const std::wstring& value);
    // An empty or unknown value selects the first item.
    virtual void selectValue(const std::wstring& value);
    virtual std::wstring getSelectedValue();
    virtual void selectNext();

    HWND innerWindow() const { return innerWindow_; }
    int32_t maxTextWidth() const { return maxTextWidth_; }

  private:
    ComboBoxComponent(const std::wstring& name, const GeometryRecord& geometry, uint16_t id,
                      HWND parentWindow, std::weak_ptr<Coordinator> coordinator,
                      std::shared_ptr<ControlIdPool> idPool, MetaDataIF* metaData);
    static LRESULT CALLBACK comboWindowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    LRESULT runComboMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The selected value's display text copied as WM_GETTEXT answers.
    LRESULT copyWindowText(WPARAM size, LPARAM buffer);
    void subclassWindows();
    void widenDroppedList();

    ValueIdTable ids_;
    WordingResolver wording_;
    ImageListCache icons_;
    int32_t maxTextWidth_ = 0;
    HWND innerWindow_ = nullptr;
    WNDPROC outerProc_ = nullptr;
    WNDPROC innerProc_ = nullptr;
};
