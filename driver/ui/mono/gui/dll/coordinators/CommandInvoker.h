// A coordinator that runs a chain of commands when it is executed (a push button executes it
// on click). Commands given one by one run in that order, each only after the previous one
// succeeded.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

class Command;

class CommandInvoker : public Coordinator {
  public:
    // The command may be empty.
    static std::shared_ptr<CommandInvoker> create(const std::wstring& name,
                                                  const std::shared_ptr<Application>& model,
                                                  const std::shared_ptr<Command>& command);

    void onModelUpdate() override {}
    // Failures of the chain are discarded.
    void execute() override;
    void onValueChanged() override {}
    std::wstring getTypeName() const override { return L"CommandInvoker"; }
    // The first command heads the chain, later ones are appended; an empty one is refused.
    virtual void setCommand(const std::shared_ptr<Command>& command);

  private:
    CommandInvoker(const std::wstring& name, std::shared_ptr<Application> model)
        : Coordinator(name, std::move(model), nullptr, nullptr) {}

    std::shared_ptr<Command> command_;
};
