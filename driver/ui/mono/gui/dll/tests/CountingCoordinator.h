// A coordinator and a command that only count how often they ran.
#pragma once

#include <memory>
#include <string>

#include "common/script/Command.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

namespace guitest {

// Model passes and value changes leave the counter alone, so runs tells exactly how often
// execute() was called.
class CountingCoordinator : public Coordinator {
  public:
    static std::shared_ptr<CountingCoordinator> create() {
        return makeSharedChecked(new CountingCoordinator());
    }
    void onModelUpdate() override {}
    void execute() override { ++runs; }
    void onValueChanged() override {}
    std::wstring getTypeName() const override { return L"CountingCoordinator"; }

    int runs = 0;

  private:
    // Built without a model, so a test has to call execute() itself or through what it tests.
    CountingCoordinator() : Coordinator(L"counting", nullptr, nullptr, nullptr) {}
};

class CountingCommand : public Command {
  public:
    bool doExecute() override {
        ++runs;
        // True is the answer that lets a chain of commands go on.
        return true;
    }
    int runs = 0;
};

}  // namespace guitest
