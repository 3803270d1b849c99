// Commands the layouts bind to buttons and actions: a chain of commands, each running its own
// step and, when that succeeds, the next; and the call object of a command that runs a member
// of its target, with the arguments the layout gives it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class MemberCall {
  public:
    // Tagged by its index: 0 integer, 1 boolean, 2 wide string.
    using Argument = std::variant<int32_t, bool, std::wstring>;

    virtual ~MemberCall() = default;
    // Success of the call on the target.
    virtual bool invoke(const std::shared_ptr<void>& target) = 0;

    void addArgument(int32_t value) { arguments_.emplace_back(value); }
    void addArgument(bool value) { arguments_.emplace_back(value); }
    void addArgument(const std::wstring& text) { arguments_.emplace_back(text); }
    // A literal is text, not the boolean its pointer would convert to.
    void addArgument(const wchar_t* text) { addArgument(std::wstring(text)); }
    const std::vector<Argument>& arguments() const { return arguments_; }

  private:
    std::vector<Argument> arguments_;
};

class Command {
  public:
    virtual ~Command() = default;
    // Puts the command at the end of the chain; an empty one changes nothing.
    virtual void append(const std::shared_ptr<Command>& next);
    // Runs doExecute, and the rest of the chain only when it succeeded; answers the result of
    // the last step that ran.
    virtual bool execute();
    virtual bool doExecute() = 0;

    const std::shared_ptr<Command>& next() const { return next_; }
    // The member call that takes the layout's arguments; null for other commands.
    const std::shared_ptr<MemberCall>& call() const { return call_; }

  protected:
    explicit Command(std::shared_ptr<MemberCall> call = nullptr) : call_(std::move(call)) {}

  private:
    std::shared_ptr<Command> next_;
    std::shared_ptr<MemberCall> call_;
};
