// The handlers the registration table binds to a command name and a target type: each makes,
// for the target a layout names, a command holding that target weakly and a fresh call object
// whose arguments the layout's action list then appends.
//
// The plain-function and method handlers act on the target itself, which must hold a T. The
// coordinator handlers act on the coordinator of the given type name that the target
// component (which must hold a GuiComponent) carries, whatever the component's name; a
// component without one gives a command that does nothing and reports false. A member pointer
// to a virtual operation runs the override of the target's own class.
//
// An allocation failure passes on as std::bad_alloc.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "common/script/ComponentRegistry.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"
#include "driver/ui/mono/gui/dll/coordinators/FunctionCall.h"
#include "driver/ui/mono/gui/dll/coordinators/MemberCommand.h"

// The handler of a plain-function call: Call is FunctionCall1<T> or FunctionCall2<T>.
template <class Call>
class FunctionCallHandler : public CommandHandler {
  public:
    explicit FunctionCallHandler(typename Call::Function function) : function_(function) {}
    std::shared_ptr<Command> makeCommand(const std::shared_ptr<void>& target) override {
        return makeMemberCommand(target, makeSharedChecked<MemberCall>(new Call(function_)));
    }

  private:
    typename Call::Function function_;
};

template <class T>
using FunctionCall2Handler = FunctionCallHandler<FunctionCall2<T>>;
template <class T>
using FunctionCall1Handler = FunctionCallHandler<FunctionCall1<T>>;

template <class T>
class MethodCallHandler : public CommandHandler {
  public:
    // A member of T taking nothing or the call's arguments.
    template <class Member>
    explicit MethodCallHandler(Member T::*member) : member_(membercall::bind<T>(member)) {}
    std::shared_ptr<Command> makeCommand(const std::shared_ptr<void>& target) override {
        return makeMemberCommand(target, makeSharedChecked<MemberCall>(new MethodCall<T>(member_)));
    }

  private:
    typename MethodCall<T>::Member member_;
};

namespace commandhandler {

// The coordinator of that type name the component carries, as a C; empty when there is none.
template <class C>
std::weak_ptr<void> coordinatorOf(const std::shared_ptr<void>& target,
                                  const std::wstring& typeName) {
    if (!target)
        return {};
    auto* component = static_cast<GuiComponent*>(target.get());
    std::shared_ptr<C> coordinator =
        std::dynamic_pointer_cast<C>(component->findCoordinator(typeName, L""));
    return std::shared_ptr<void>(std::move(coordinator));
}

}  // namespace commandhandler

// The handler of a call of the target component's coordinator: Call is MethodCall<C> or
// ReportingMethodCall<C>.
template <class C, class Call>
class CoordinatorHandler : public CommandHandler {
  public:
    CoordinatorHandler(typename Call::Member member, std::wstring typeName)
        : member_(std::move(member)), typeName_(std::move(typeName)) {}
    std::shared_ptr<Command> makeCommand(const std::shared_ptr<void>& target) override {
        return makeMemberCommand(commandhandler::coordinatorOf<C>(target, typeName_),
                                 makeSharedChecked<MemberCall>(new Call(member_)));
    }

  private:
    typename Call::Member member_;
    std::wstring typeName_;
};

template <class C>
class CoordinatorCallHandler : public CoordinatorHandler<C, MethodCall<C>> {
  public:
    template <class Member>
    CoordinatorCallHandler(Member C::*member, std::wstring typeName)
        : CoordinatorHandler<C, MethodCall<C>>(membercall::bind<C>(member), std::move(typeName)) {}
};

// As CoordinatorCallHandler, with a call that reports the member's own bool: false ends the
// command chain.
template <class C>
class ReportingCoordinatorCallHandler : public CoordinatorHandler<C, ReportingMethodCall<C>> {
  public:
    template <class Member>
    ReportingCoordinatorCallHandler(Member C::*member, std::wstring typeName)
        : CoordinatorHandler<C, ReportingMethodCall<C>>(membercall::report<C>(member),
                                                        std::move(typeName)) {}
};
