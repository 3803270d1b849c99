// What a layout may name: the factory of every component type, and the command handlers found
// by command name and by a pattern over the type name of the command's target. Function values
// name a command on a target; action lists turn an array of function values and plain values
// into one command chain whose calls carry the plain values as arguments.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "common/foundation/Utf16.h"
#include "common/script/AgentFactory.h"
#include "common/script/Command.h"
#include "common/script/DISet.h"

class CommandHandler {
  public:
    virtual ~CommandHandler() = default;
    // A new command acting on the target.
    virtual std::shared_ptr<Command> makeCommand(const std::shared_ptr<void>& target) = 0;
};

class ComponentRegistry {
  public:
    virtual ~ComponentRegistry() = default;

    // The first registration of a type name stays.
    void addFactory(const std::wstring& typeName, const ComponentFactory& factory);
    // Exact and case-sensitive; an empty function for an unknown type.
    ComponentFactory findFactory(const std::wstring& typeName) const;
    // The first handler of a command and pattern stays.
    void addCommand(const std::wstring& typePattern, const std::wstring& commandName,
                    const std::shared_ptr<CommandHandler>& handler);
    // The pattern equal to the type name, else the first pattern in UTF-16 order that matches
    // the whole type name as a regular expression. A pattern that does not compile raises the
    // expression library's error when it is reached.
    std::shared_ptr<CommandHandler> findCommand(const std::wstring& commandName,
                                                const std::wstring& typeName) const;

  private:
    using Handlers = std::map<std::wstring, std::shared_ptr<CommandHandler>, Utf16::Less>;

    std::map<std::wstring, ComponentFactory> factories_;
    std::map<std::wstring, Handlers> commands_;
};

namespace DI {

// "call::target.command" of a layout. Between the container's build and its end the value has
// a target and a handler; getValue then gives a new Command on every call, otherwise nothing.
class Function : public Value {
  public:
    Function(std::wstring targetName, std::wstring commandName)
        : targetName_(std::move(targetName)), commandName_(std::move(commandName)) {}

    // A Command.
    std::shared_ptr<void> getValue() override;
    std::wstring getTypeName() const override { return L"DI::Function"; }
    const std::wstring& getTargetName() const { return targetName_; }
    const std::wstring& getCommandName() const { return commandName_; }

    void resolve(const std::shared_ptr<void>& target,
                 const std::shared_ptr<CommandHandler>& handler);
    void dropTarget() { target_.reset(); }

  private:
    std::wstring targetName_;
    std::wstring commandName_;
    std::shared_ptr<void> target_;
    std::shared_ptr<CommandHandler> handler_;
};

}  // namespace DI

class ActionList {
  public:
    // The head of the chain of the function values' commands, each taking the plain values
    // that follow it as arguments; empty without any command.
    static std::shared_ptr<Command> build(const std::shared_ptr<DI::Set::Array>& actions);
    // Integers, booleans and texts become arguments of the command's member call, arrays are
    // flattened; a command without a member call drops them.
    static void addArguments(const std::shared_ptr<Command>& command,
                             const std::shared_ptr<DI::Value>& value);
};
