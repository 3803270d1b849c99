// A combo box as a list of values.
#pragma once

#include "driver/ui/mono/gui/dll/controls/ComboBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/ItemListAccessor.h"

class ComboBoxAccessor : public ItemListAccessor<ComboBoxComponent> {
  public:
    using ItemListAccessor::ItemListAccessor;

    void selectNext() override {
        if (component())
            component()->selectNext();
    }
};
