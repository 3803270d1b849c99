// A control of items bound to values (combo box, tab strip) as a coordinator's list: options
// that cannot be chosen are left out, since these controls show no greyed items.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/coordinators/ValueAccessor.h"

template <class Component>
class ItemListAccessor : public ValueAccessor {
  public:
    explicit ItemListAccessor(std::shared_ptr<Component> component)
        : component_(std::move(component)) {}

    void clearItems() override {
        if (component_)
            component_->clearItems();
    }
    void addItemByValue(const std::wstring& value, const std::wstring& text,
                        bool disabled) override {
        if (component_ && !disabled)
            component_->addItemText(value, text);
    }
    void addItem(const std::wstring& value, bool disabled) override {
        if (component_ && !disabled)
            component_->addItemKey(value);
    }
    void setValue(const std::wstring& value) override {
        if (component_)
            component_->selectValue(value);
    }
    std::wstring getValue() override {
        return component_ ? component_->getSelectedValue() : std::wstring();
    }

  protected:
    const std::shared_ptr<Component>& component() const { return component_; }

  private:
    std::shared_ptr<Component> component_;
};
