// An edit box (or a box built on it) as a string coordinator's text entry. Only forwards; every
// operation is safe without a box.
#pragma once

#include <memory>

#include "driver/ui/mono/gui/dll/controls/EditBoxComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/StringAccessor.h"

class EditBoxAccessor : public StringAccessor {
  public:
    explicit EditBoxAccessor(const std::shared_ptr<EditBoxComponent>& editBox);

    std::wstring getText() override;
    void setText(const std::wstring& text) override;
    void setLengthLimits(uint32_t minimum, uint32_t maximum) override;
    void setCharacterClasses(const std::wstring& classes) override;
    void setRequired(bool required) override;
    void setRejectedWords(const std::vector<std::wstring>& words) override;

  private:
    // Shares the box with the screen's component tree, so it outlives the accessor's use.
    std::shared_ptr<EditBoxComponent> editBox_;
};
