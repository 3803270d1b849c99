/*
 * Looks up what a layout names and turns its actions into commands. Registrations fill two maps,
 * findCommand picks a handler from them, and a function value given that handler and a target
 * makes a command when read. ActionList walks an array in order, chaining each command it reads
 * and giving plain values to the command before them, so function values must be resolved before
 * build runs.
 */
#include "common/script/ComponentRegistry.h"

#include <new>

#include "common/foundation/StringUtil.h"

void ComponentRegistry::addFactory(const std::wstring& typeName, const ComponentFactory& factory) {
    // An empty factory is not stored, so it cannot take the name from a real one added later.
    if (factory)
        factories_.emplace(typeName, factory);
}

ComponentFactory ComponentRegistry::findFactory(const std::wstring& typeName) const {
    auto found = factories_.find(typeName);
    return found == factories_.end() ? ComponentFactory() : found->second;
}

void ComponentRegistry::addCommand(const std::wstring& typePattern, const std::wstring& commandName,
                                   const std::shared_ptr<CommandHandler>& handler) {
    commands_[commandName].emplace(typePattern, handler);
}

std::shared_ptr<CommandHandler> ComponentRegistry::findCommand(const std::wstring& commandName,
                                                               const std::wstring& typeName) const {
    auto command = commands_.find(commandName);
    if (command == commands_.end())
        return nullptr;
    const Handlers& handlers = command->second;
    // The exact match goes first because pattern order alone could choose otherwise: for the type
    // Gui::Button, the pattern Gui::.* sorts before Gui::Button ('.' is below 'B') and would win
    // in the loop.
    auto exact = handlers.find(typeName);
    if (exact != handlers.end())
        return exact->second;
    for (const auto& entry : handlers) {
        if (StringUtil::regexMatch(typeName, entry.first))
            return entry.second;
    }
    return nullptr;
}

namespace DI {

std::shared_ptr<void> Function::getValue() {
    if (!handler_ || !target_)
        return nullptr;
    try {
        return handler_->makeCommand(target_);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return nullptr;
    }
}

void Function::resolve(const std::shared_ptr<void>& target,
                       const std::shared_ptr<CommandHandler>& handler) {
    target_ = target;
    handler_ = handler;
}

}  // namespace DI

namespace {

// The plain value a value of that type name holds; null when it holds none.
template <class T>
std::shared_ptr<T> heldValue(DI::Value& value) {
    // The cast is unchecked, so the caller must compare the type name first.
    return std::static_pointer_cast<T>(value.getValue());
}

}  // namespace

std::shared_ptr<Command> ActionList::build(const std::shared_ptr<DI::Set::Array>& actions) {
    if (!actions || !actions->storage())
        return nullptr;
    std::shared_ptr<Command> head;
    std::shared_ptr<Command> last;
    for (const auto& member : *actions->storage()) {
        if (member->getTypeName() == L"DI::Function") {
            std::shared_ptr<Command> command =
                std::static_pointer_cast<Command>(member->getValue());
            if (!head)
                head = command;
            else
                head->append(command);
            // Taken even when null: the values after a function that gave no command are then
            // dropped, not added to the previous command.
            last = command;
        } else if (last) {
            addArguments(last, member);
        }
    }
    return head;
}

void ActionList::addArguments(const std::shared_ptr<Command>& command,
                              const std::shared_ptr<DI::Value>& value) {
    if (!command || !value || !command->call())
        return;
    MemberCall& call = *command->call();
    const std::wstring type = value->getTypeName();
    if (type == L"DI::Integer") {
        if (auto number = heldValue<int32_t>(*value))
            call.addArgument(*number);
    } else if (type == L"DI::Boolean") {
        if (auto flag = heldValue<bool>(*value))
            call.addArgument(*flag);
    } else if (type == L"DI::String") {
        if (auto text = heldValue<std::wstring>(*value))
            call.addArgument(*text);
    } else if (type == L"DI::Set::Array") {
        if (auto members = heldValue<DI::Set::Array::Storage>(*value)) {
            // Nested arrays keep their order: [1, [2, true]] adds 1, 2 and true.
            for (const auto& member : *members)
                addArguments(command, member);
        }
    }
}
