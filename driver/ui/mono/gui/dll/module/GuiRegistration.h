// The property sheet's vocabulary: every component type name a layout may use, with the
// create function of its agent, and every command a layout may bind, with its handler.
#pragma once

#include <memory>
#include <vector>

#include "common/script/ComponentRegistry.h"

class LayoutRepository;

// Known to layouts but made by no agent of this module.
inline constexpr const wchar_t* kWebBrowserTypeName = L"Gui::WebBrowser";

struct ComponentTypeRow {
    const wchar_t* typeName;
    ComponentFactory create;
};

struct CommandRow {
    const wchar_t* typePattern;
    const wchar_t* commandName;
    std::shared_ptr<CommandHandler> handler;
};

// In the order of registration.
const std::vector<ComponentTypeRow>& guiComponentTypes();
// Fresh handlers each call, in the order of registration; std::bad_alloc passes on.
std::vector<CommandRow> guiCommands();

// Every type, then every command; nothing for an empty repository. std::bad_alloc passes on.
void registerGuiComponents(const std::shared_ptr<LayoutRepository>& layouts);
