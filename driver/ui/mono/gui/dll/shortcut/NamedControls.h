// The controls a settings-set coordinator switches on and off, by the names its description
// registered them under. The first component registered under a name stays.
#pragma once

#include <map>
#include <memory>
#include <string>

class GuiComponent;

class NamedControls {
  public:
    // A null component is ignored.
    void add(const std::wstring& name, const std::shared_ptr<GuiComponent>& component);
    bool has(const std::wstring& name) const { return controls_.count(name) != 0; }
    // Enabled, or shown disabled; nothing for a name without a control.
    void enable(const std::wstring& name, bool enabled);

  private:
    std::map<std::wstring, std::shared_ptr<GuiComponent>> controls_;
};
