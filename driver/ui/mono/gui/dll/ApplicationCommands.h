// The command group "Application" of the layouts: "setValue" writes one feature of the
// screen's settings model, "invoke" creates and runs a command component named only by its
// type, and "doLua" runs a script of the driver archive with the screen's script modules.
// Their target is the object every screen registers as its built-in item "application".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/script/DIContainer.h"

class ScreenContext;

class ApplicationCommandTarget {
  public:
    // The instances are the screen's built-in items made before this one ("screen", then
    // "context"), registered again in every container "invoke" builds.
    ApplicationCommandTarget(std::shared_ptr<ScreenContext> context,
                             std::vector<DI::InstanceItem> instances)
        : context_(std::move(context)), instances_(std::move(instances)) {}
    virtual ~ApplicationCommandTarget() = default;

    const std::shared_ptr<ScreenContext>& context() const { return context_; }
    const std::vector<DI::InstanceItem>& instances() const { return instances_; }

  private:
    std::shared_ptr<ScreenContext> context_;
    std::vector<DI::InstanceItem> instances_;
};

// Nothing without a settings model; the change is announced to the sheet.
void setValueHandler(ApplicationCommandTarget& target, const std::wstring& name,
                     const std::wstring& value);
// Nothing for a type outside "Command::.*" or one without a registered factory.
void invokeHandler(ApplicationCommandTarget& target, const std::wstring& typeName);
// Runs the "local:" script in a fresh environment; a failed run is shown in the "Lua Error"
// box owned by the screen's window. A text that is no locator runs nothing.
void doLuaHandler(ApplicationCommandTarget& target, const std::wstring& address);
