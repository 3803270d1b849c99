// A component that owns a partner made with it (a confirmation box, a value box) and hands it
// the display-state operations after its own; the partner is never added to a container.
#pragma once

#include <memory>
#include <string>

#include <windows.h>

#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"

template <class Base, class Partner>
class PairedComponent : public Base {
  public:
    using Base::Base;

    void deactivate() override {
        Base::deactivate();
        partner_->deactivate();
    }
    void setHidden() override {
        Base::setHidden();
        partner_->setHidden();
    }
    void setEnabled() override {
        Base::setEnabled();
        partner_->setEnabled();
    }
    void setDisabled(bool hide) override {
        Base::setDisabled(hide);
        partner_->setDisabled(hide);
    }
    void addMessageAction(MessageMatcher matcher,
                          const std::shared_ptr<Command>& command) override {
        Base::addMessageAction(matcher, command);
        partner_->addMessageAction(matcher, command);
    }
    // Its own answer, else the partner's.
    std::wstring findNameByWindow(HWND window) override {
        std::wstring found = Base::findNameByWindow(window);
        return found.empty() ? partner_->findNameByWindow(window) : found;
    }

  protected:
    std::shared_ptr<Partner> partner_;
};
