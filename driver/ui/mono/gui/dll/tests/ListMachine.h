// The machine of the list-like control tests: the control machine with wordings by key and a
// small value coordinator that counts its runs and reads the control's value through an
// accessor each time.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/include/LangDB.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"
#include "driver/ui/mono/gui/dll/coordinators/ValueAccessor.h"
#include "driver/ui/mono/gui/dll/tests/ControlMachine.h"

namespace guitest {

// Wordings by key; an option's text is the text of group "_" option.
class KeyWordings : public LangDB {
  public:
    const wchar_t* getText(const wchar_t* key, int) override {
        auto found = texts.find(key);
        return found == texts.end() ? L"" : found->second.c_str();
    }
    const wchar_t* getOptionText(const wchar_t* group, const wchar_t* option, int flags) override {
        return getText((std::wstring(group) + L"_" + option).c_str(), flags);
    }
    const wchar_t* getLanguage() override { return L"en-US"; }
    const wchar_t* getDefaultLanguage() override { return L"en-US"; }

    std::map<std::wstring, std::wstring> texts;
};

class WordingMetaData : public FakeMetaData {
  public:
    LangDB* getLangDB() override { return &wordings; }
    KeyWordings wordings;
};

// Runs are counted; with an accessor each run records the value it reads.
class ReadingCoordinator : public Coordinator {
  public:
    ReadingCoordinator() : Coordinator(L"reader", nullptr, nullptr, nullptr) {}
    void onModelUpdate() override {}
    void onValueChanged() override {}
    void execute() override {
        ++runs;
        if (accessor)
            values.push_back(accessor->getValue());
    }
    std::wstring getTypeName() const override { return L"ReadingCoordinator"; }

    std::shared_ptr<ValueAccessor> accessor;
    int runs = 0;
    std::vector<std::wstring> values;
};

class ListMachine : public ControlMachine {
  protected:
    WordingMetaData wordingData;
    std::shared_ptr<ReadingCoordinator> reader = std::make_shared<ReadingCoordinator>();
};

}  // namespace guitest
