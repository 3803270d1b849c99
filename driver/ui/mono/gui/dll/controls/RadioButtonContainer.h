// A group of automatic radio buttons that answers for one value: the name of its checked
// button. The group has no window; an inner container holds the buttons, routes their messages
// and shows or hides them, and the group remembers the state it last gave each option so that
// re-enabling the group restores them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"

class GuiContainer;
class TwoStateButtonComponent;

class RadioButtonContainer : public GuiComponent {
  public:
    struct RadioButtonEntry {
        std::shared_ptr<TwoStateButtonComponent> button;
        int32_t state = Hidden;
    };

    static std::shared_ptr<RadioButtonContainer> create(
        const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
        std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
        MetaDataIF* metaData);

    bool handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT& result) override;
    void show() override;
    void moveBy(int32_t dx, int32_t dy) override;
    void activate() override;
    void deactivate() override;
    void setHidden() override;
    void setEnabled() override;
    void setDisabled(bool hide) override;
    HWND createWindow() override { return nullptr; }
    RECT getRect() override;
    std::wstring getTypeName() const override { return L"RadioButtonContainer"; }
    std::wstring findNameByWindow(HWND window) override;
    void addMessageAction(MessageMatcher matcher, const std::shared_ptr<Command>& command) override;

    // The first button starts the group (WS_GROUP); every button starts recorded as hidden.
    virtual void addButton(const std::wstring& name, const GeometryRecord& geometry);
    // Checks the buttons of that name, unchecks the others.
    virtual void select(const std::wstring& value);
    // The first checked button's name; empty when none is.
    virtual std::wstring getSelected();
    // Nothing while the group itself is not enabled.
    virtual void enableOption(const std::wstring& name);
    virtual void disableOption(const std::wstring& name);
    // The check moves to the next enabled button, wrapping to the first.
    virtual void selectNext();
    virtual void setOptionText(const std::wstring& name, const std::wstring& text);

    const std::vector<RadioButtonEntry>& buttons() const { return buttons_; }

  private:
    RadioButtonContainer(const std::wstring& name, const GeometryRecord& geometry,
                         HWND parentWindow, std::weak_ptr<Coordinator> coordinator,
                         std::shared_ptr<ControlIdPool> idPool, MetaDataIF* metaData);
    // Sets the recorded state of every button of that name and gives it to the button.
    void setOptionState(const std::wstring& name, int32_t state);

    std::shared_ptr<ControlIdPool> buttonIds_;
    std::vector<RadioButtonEntry> buttons_;
    // Released before the buttons.
    std::shared_ptr<GuiContainer> inner_;
};
