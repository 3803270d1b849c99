// The list view of an icon menu as a list of values: one text a row, nothing to step through.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/ValueAccessor.h"

// Lets code that fills and reads a ValueAccessor work on a list view, with the value as the row's
// key. Each call checks the pointer, so without a menu changes do nothing and the value read is
// empty.
class IconMenuAccessor : public ValueAccessor {
  public:
    explicit IconMenuAccessor(std::shared_ptr<ListViewComponent> menu) : menu_(std::move(menu)) {}

    void clearItems() override {
        if (menu_)
            menu_->clearItems();
    }
    void addItemByValue(const std::wstring& value, const std::wstring& text,
                        bool disabled) override {
        // A disabled value gets no row at all, so it cannot be picked from the menu.
        if (menu_ && !disabled)
            menu_->addItemTexts(value, {text});
    }
    void addItem(const std::wstring& value, bool disabled) override {
        if (menu_ && !disabled)
            menu_->addItemKey(value);
    }
    void setValue(const std::wstring& value) override {
        if (menu_)
            menu_->selectValue(value);
    }
    std::wstring getValue() override { return menu_ ? menu_->getSelectedValue() : std::wstring(); }

  private:
    std::shared_ptr<ListViewComponent> menu_;
};
