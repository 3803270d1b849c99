// Commands that call a member operation of a target they hold weakly, so that an action that
// points back at its own component or screen never keeps it alive. MethodCall reports true once
// it called the member; ReportingMethodCall reports the member's own bool, so that its false
// ends the command chain. A member may take the call's arguments (integers, booleans and texts
// a layout bound to the command).
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "common/script/Command.h"
#include "common/script/SharedChecked.h"

using MemberArguments = std::vector<MemberCall::Argument>;

template <class T>
class MethodCall : public MemberCall {
  public:
    using Member = std::function<void(T&, const MemberArguments&)>;
    explicit MethodCall(Member member) : member_(std::move(member)) {}

    // The target must hold a T. False without a member or a target.
    bool invoke(const std::shared_ptr<void>& target) override {
        if (!member_ || !target)
            return false;
        member_(*static_cast<T*>(target.get()), arguments());
        return true;
    }

  private:
    Member member_;
};

template <class T>
class ReportingMethodCall : public MemberCall {
  public:
    using Member = std::function<bool(T&, const MemberArguments&)>;
    explicit ReportingMethodCall(Member member) : member_(std::move(member)) {}

    bool invoke(const std::shared_ptr<void>& target) override {
        if (!member_ || !target)
            return false;
        return member_(*static_cast<T*>(target.get()), arguments());
    }

  private:
    Member member_;
};

class MemberCommand : public Command {
  public:
    MemberCommand(std::weak_ptr<void> target, std::shared_ptr<MemberCall> call)
        : Command(std::move(call)), target_(std::move(target)) {}

    // False, calling nothing, once the target is gone.
    bool doExecute() override {
        std::shared_ptr<void> target = target_.lock();
        if (!target || !call())
            return false;
        return call()->invoke(target);
    }

  private:
    std::weak_ptr<void> target_;
};

namespace membercall {

template <class T, class R>
typename MethodCall<T>::Member bind(R (T::*member)()) {
    if (!member)
        return {};
    return [member](T& target, const MemberArguments&) { (target.*member)(); };
}
template <class T, class R>
typename MethodCall<T>::Member bind(R (T::*member)(const MemberArguments&)) {
    if (!member)
        return {};
    return [member](T& target, const MemberArguments& arguments) { (target.*member)(arguments); };
}
template <class T>
typename ReportingMethodCall<T>::Member report(bool (T::*member)()) {
    if (!member)
        return {};
    return [member](T& target, const MemberArguments&) { return (target.*member)(); };
}
template <class T>
typename ReportingMethodCall<T>::Member report(bool (T::*member)(const MemberArguments&)) {
    if (!member)
        return {};
    return [member](T& target, const MemberArguments& arguments) {
        return (target.*member)(arguments);
    };
}

}  // namespace membercall

// A call that reports true after calling the member, whatever it answers.
template <class T, class Member>
std::shared_ptr<MemberCall> makeMemberCall(Member T::*member) {
    return makeSharedChecked<MemberCall>(new MethodCall<T>(membercall::bind<T>(member)));
}

// A call that reports the member's bool.
template <class T, class Member>
std::shared_ptr<MemberCall> makeReportingMemberCall(Member T::*member) {
    return makeSharedChecked<MemberCall>(new ReportingMethodCall<T>(membercall::report<T>(member)));
}

// A command over a call made elsewhere; the target must be the object the call expects.
inline std::shared_ptr<Command> makeMemberCommand(const std::weak_ptr<void>& target,
                                                  const std::shared_ptr<MemberCall>& call) {
    return makeSharedChecked<Command>(new MemberCommand(target, call));
}

// The command of makeMemberCall's call: true once the member ran. The member may belong to a
// base class of the target.
template <class Target, class T, class Member>
std::shared_ptr<Command> makeMemberCommand(const std::shared_ptr<Target>& target,
                                           Member T::*member) {
    const std::shared_ptr<T> object = target;
    return makeMemberCommand(std::weak_ptr<void>(object), makeMemberCall<T>(member));
}

// The command of makeReportingMemberCall's call: the member's bool, false ending the chain.
template <class Target, class T, class Member>
std::shared_ptr<Command> makeReportingMemberCommand(const std::shared_ptr<Target>& target,
                                                    Member T::*member) {
    const std::shared_ptr<T> object = target;
    return makeMemberCommand(std::weak_ptr<void>(object), makeReportingMemberCall<T>(member));
}
