// Doubles of what layouts create: agents that write what happens to them into a journal and
// build a small component, command handlers whose commands record their arguments and runs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "common/foundation/StringUtil.h"
#include "common/script/AgentFactory.h"
#include "common/script/Command.h"
#include "common/script/ComponentRegistry.h"
#include "common/script/tests/DescriptionDump.h"

namespace descriptiontest {

using Journal = std::vector<std::string>;

struct Component {
    std::wstring name;
    int serial;
};

// Builds a Component named after its item; the reader runs inside build, as an agent reads its
// parameters.
class RecordingAgent : public AgentFactory {
  public:
    using Reader = std::function<void(const std::shared_ptr<DI::Set::Hash>&)>;

    RecordingAgent(Journal& journal, Reader reader)
        : journal_(journal), reader_(std::move(reader)) {}

    std::shared_ptr<void> getComponent() override { return component_; }
    void link(const std::shared_ptr<DI::Set::Hash>&) override {
        journal_.push_back("link " + StringUtil::wideToUtf8(name_));
    }
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override {
        static int serial = 0;
        name_ = name;
        journal_.push_back("build " + StringUtil::wideToUtf8(name));
        if (reader_)
            reader_(params);
        component_ = hold(std::make_shared<Component>(Component{name, ++serial}));
    }

  private:
    Journal& journal_;
    Reader reader_;
    std::wstring name_;
    std::shared_ptr<Component> component_;
};

inline ComponentFactory recordingFactory(Journal& journal, RecordingAgent::Reader reader = {}) {
    return
        [&journal, reader](const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
            auto agent = std::make_shared<RecordingAgent>(journal, reader);
            agent->build(name, params);
            return agent;
        };
}

// The name of the Component an object is.
inline std::string componentName(const std::shared_ptr<void>& object) {
    if (!object)
        return "none";
    return StringUtil::wideToUtf8(static_cast<Component*>(object.get())->name);
}

inline std::string argumentText(const MemberCall::Argument& argument) {
    switch (argument.index()) {
        case 0:
            return std::to_string(std::get<int32_t>(argument));
        case 1:
            return std::get<bool>(argument) ? "true" : "false";
        default:
            return "\"" + StringUtil::wideToUtf8(std::get<std::wstring>(argument)) + "\"";
    }
}

// Writes "<label>(arguments) on <target>" when invoked and answers as told.
class RecordingCall : public MemberCall {
  public:
    RecordingCall(Journal& journal, std::string label, bool answer)
        : journal_(journal), label_(std::move(label)), answer_(answer) {}
    bool invoke(const std::shared_ptr<void>& target) override {
        std::string text;
        for (const auto& argument : arguments())
            text += (text.empty() ? "" : ", ") + argumentText(argument);
        journal_.push_back(label_ + "(" + text + ") on " + componentName(target));
        return answer_;
    }

  private:
    Journal& journal_;
    std::string label_;
    bool answer_;
};

class CallCommand : public Command {
  public:
    CallCommand(std::shared_ptr<MemberCall> call, std::shared_ptr<void> target)
        : Command(std::move(call)), target_(std::move(target)) {}
    bool doExecute() override { return call()->invoke(target_); }

  private:
    std::shared_ptr<void> target_;
};

// A command with no call object, answering as told.
class PlainCommand : public Command {
  public:
    PlainCommand(Journal& journal, std::string label, bool answer)
        : journal_(journal), label_(std::move(label)), answer_(answer) {}
    bool doExecute() override {
        journal_.push_back(label_);
        return answer_;
    }

  private:
    Journal& journal_;
    std::string label_;
    bool answer_;
};

// Makes CallCommands with a RecordingCall of its label; without a call when plain.
class RecordingHandler : public CommandHandler {
  public:
    RecordingHandler(Journal& journal, std::string label, bool plain = false)
        : journal_(journal), label_(std::move(label)), plain_(plain) {}
    std::shared_ptr<Command> makeCommand(const std::shared_ptr<void>& target) override {
        if (plain_)
            return std::make_shared<PlainCommand>(journal_, label_, true);
        return std::make_shared<CallCommand>(
            std::make_shared<RecordingCall>(journal_, label_, true), target);
    }

  private:
    Journal& journal_;
    std::string label_;
    bool plain_;
};

}  // namespace descriptiontest
