// A coordinator that runs the command chain of its item's current value when it is executed;
// the entry "otherwise" serves every value without one of its own.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "common/foundation/Utf16.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

class Command;

class CommandSwitcher : public Coordinator {
  public:
    static std::shared_ptr<CommandSwitcher> create(const std::wstring& name,
                                                   const std::shared_ptr<Application>& model);

    void onModelUpdate() override {}
    void execute() override;
    void onValueChanged() override {}
    std::wstring getTypeName() const override { return L"CommandSwitcher"; }
    // A second command for a value is appended to that value's chain; an empty one is refused.
    virtual void setCommand(const std::wstring& value, const std::shared_ptr<Command>& command);

  private:
    CommandSwitcher(const std::wstring& name, std::shared_ptr<Application> model)
        : Coordinator(name, std::move(model), nullptr, nullptr) {}

    std::map<std::wstring, std::shared_ptr<Command>, Utf16::Less> commands_;
};
