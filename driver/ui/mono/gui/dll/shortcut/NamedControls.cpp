/*
 * Keeps controls under names and switches them by name, so a caller such as ShortcutManager can
 * enable a control without checking first that it was registered.
 */
#include "driver/ui/mono/gui/dll/shortcut/NamedControls.h"

#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"

void NamedControls::add(const std::wstring& name, const std::shared_ptr<GuiComponent>& component) {
    if (component)
        controls_.emplace(name, component);
}

void NamedControls::enable(const std::wstring& name, bool enabled) {
    auto found = controls_.find(name);
    if (found == controls_.end())
        return;
    if (enabled)
        found->second->setEnabled();
    else
        found->second->setDisabled(false);
}
