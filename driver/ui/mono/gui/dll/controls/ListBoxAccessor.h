// A list box as a list of values.
#pragma once

#include "driver/ui/mono/gui/dll/controls/ItemListAccessor.h"
#include "driver/ui/mono/gui/dll/controls/ListBoxComponent.h"

class ListBoxAccessor : public ItemListAccessor<ListBoxComponent> {
  public:
    using ItemListAccessor::ItemListAccessor;

    void selectNext() override {
        if (component())
            component()->selectNext();
    }
};
