// The list view as the screens' input validator sees it: a component that checks its item
// texts.
#pragma once

#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"

class ListViewComponent : public GuiComponent {
  public:
    using GuiComponent::GuiComponent;
    // False when an item text is empty, reserved or repeated.
    virtual bool validateItemTexts() = 0;
};
