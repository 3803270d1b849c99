// The base of every description agent: the component the item stands for, the create pattern
// shared by all create functions, the member-call commands and the builders of groups,
// labels, balloon icons and feature icons.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <variant>

#include "common/script/AgentFactory.h"
#include "common/script/Command.h"
#include "common/script/DISet.h"
#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/MemberCommand.h"

class GuiContainer;
class ScreenContext;

// An allocation failure that says where it happened ("Bad Allocation in Class::operation").
class AgentAllocationFailure : public std::bad_alloc {
  public:
    explicit AgentAllocationFailure(std::string text) : text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }

  private:
    std::string text_;
};

// Lines of the text × 13 + 1 layout units; an empty text counts as one line, and an empty
// part after the last line break does not count.
int32_t textLabelHeight(const std::wstring& text);

class GuiAgentFactory : public AgentFactory {
  public:
    enum GroupKind : int32_t { LabelGroup = 1, FrameGroup = 2 };

    ~GuiAgentFactory() override;
    std::shared_ptr<void> getComponent() override { return component_; }

    std::shared_ptr<GuiContainer> CreateGroup(const std::shared_ptr<DI::Set::Hash>& params,
                                              const std::wstring& name,
                                              const GeometryRecord& geometry, int32_t kind);
    GeometryRecord GetLabelLayout(const std::shared_ptr<DI::Set::Hash>& params,
                                  const std::wstring& labelKey, const GeometryRecord& control);
    std::shared_ptr<GuiComponent> CreateBalloonIcon(const std::shared_ptr<DI::Set::Hash>& params,
                                                    const GeometryRecord& control, int32_t offset,
                                                    bool checkOptions, const std::wstring& name,
                                                    const std::wstring& optionName);
    std::shared_ptr<GuiComponent> CreateFeatureIcon(const std::shared_ptr<DI::Set::Hash>& params,
                                                    const std::wstring& name,
                                                    const std::shared_ptr<Command>& click);

  protected:
    // Components are kept as GuiComponent, so that whoever refers to the item can cast back.
    void setComponent(const std::shared_ptr<GuiComponent>& component) { component_ = component; }
    void setObject(const std::shared_ptr<void>& object) { component_ = object; }

  private:
    std::shared_ptr<void> component_;
};

// The parameter readers of the screen's services.
std::shared_ptr<ScreenContext> contextOf(const std::shared_ptr<DI::Set::Hash>& params);
GeometryRecord geometryOf(const std::shared_ptr<DI::Set::Hash>& params, int32_t defaultHeight = 0);
// Writes one debug trace naming an item that has no screen context and so builds nothing.
void traceMissingContext(const std::wstring& name);

// A build's own failure ends it quietly; an allocation failure passes on.
template <class Step>
void buildQuietly(Step step) {
    try {
        step();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
    }
}

// A build over the item's screen context; an item without one builds nothing and says so in
// a debug trace.
template <class Build>
void withScreenContext(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params,
                       Build build) {
    buildQuietly([&] {
        if (const std::shared_ptr<ScreenContext> context = contextOf(params))
            build(*context);
        else
            traceMissingContext(name);
    });
}

// Allocates and builds the agent of one item. An allocation failure anywhere becomes one
// naming the class and operation; any other failure leaves the agent as far as it came.
template <class Agent, class SetKind>
std::shared_ptr<AgentFactory> createAgent(const char* failureText, const std::wstring& name,
                                          const std::shared_ptr<DI::Set::Hash>& params,
                                          SetKind setKind) {
    std::shared_ptr<Agent> agent;
    const std::shared_ptr<DI::Set::Hash> parameters =
        params ? params : std::make_shared<DI::Set::Hash>();
    try {
        agent = makeSharedChecked(new (std::nothrow) Agent());
        setKind(*agent);
        agent->build(name, parameters);
    } catch (const std::bad_alloc&) {
        throw AgentAllocationFailure(failureText);
    } catch (...) {
    }
    return agent;
}

template <class Agent>
std::shared_ptr<AgentFactory> createAgent(const char* failureText, const std::wstring& name,
                                          const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<Agent>(failureText, name, params, [](Agent&) {});
}

// A command calling the target's member with one bound text; it fails without calling when
// the target is gone.
template <class Target, class T>
std::shared_ptr<Command> makeMemberCommandWithArgument(const std::shared_ptr<Target>& target,
                                                       void (T::*member)(const std::wstring&),
                                                       const std::wstring& argument) {
    auto bound = [member](T& object, const MemberArguments& arguments) {
        if (arguments.empty() || !std::holds_alternative<std::wstring>(arguments.front()))
            return false;
        (object.*member)(std::get<std::wstring>(arguments.front()));
        return true;
    };
    typename ReportingMethodCall<T>::Member invoke;
    if (member)
        invoke = bound;
    std::shared_ptr<MemberCall> call =
        makeSharedChecked<MemberCall>(new (std::nothrow) ReportingMethodCall<T>(invoke));
    call->addArgument(argument);
    const std::shared_ptr<T> object = target;
    return makeMemberCommand(std::weak_ptr<void>(object), call);
}
