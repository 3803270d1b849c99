// The edit box as the screens' input validator sees it: a component that checks its own entry.
#pragma once

#include <cstdint>

#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"

class EditBoxComponent : public GuiComponent {
  public:
    using GuiComponent::GuiComponent;
    // 0 the entry is acceptable; 2 the second entry of a confirmation pair differs from the
    // first (whose second box is then cleared); any other value the entry is invalid.
    virtual int32_t hasInvalidInput() = 0;
};
