// A tab strip as a list of values, refilled at every model update: clearing removes every
// tab, so that a refill shows exactly its own entries. Stepping to the next value does nothing.
#pragma once

#include "driver/ui/mono/gui/dll/controls/ItemListAccessor.h"
#include "driver/ui/mono/gui/dll/controls/TabComponent.h"

class TabAccessor : public ItemListAccessor<TabComponent> {
  public:
    using ItemListAccessor::ItemListAccessor;
};
