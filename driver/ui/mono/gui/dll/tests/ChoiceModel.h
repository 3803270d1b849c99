// A settings model of one pick-one feature with the options the test sets; writes are taken,
// refused or thrown as the test says.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/Application.h"

namespace guitest {

// The records hold raw pointers into this object's own strings, so a text read through getItemInfo
// or option is good only until the matching setter runs again.
class ChoiceModel : public Application {
  public:
    enum Answer { Take, Refuse, Throw };
    using Texts = std::vector<std::wstring>;

    ChoiceModel(std::wstring name, const Texts& options)
        : Application(nullptr, nullptr, nullptr), name_(std::move(name)) {
        item_.kind = kind_.data();
        setOptions(options);
        setCurrent(options.empty() ? L"" : options.front());
    }
    std::vector<std::wstring> getFeatureNames() override { return {name_}; }
    std::vector<std::wstring> getOptionNames() override { return {}; }
    const CDB_Item_S* getItemInfo(const std::wstring& name) override {
        return name == name_ ? &item_ : nullptr;
    }
    // The attempt is noted before the answer is given, so refused and thrown writes appear in the
    // list too, as in "collate=on". Only a taken write changes the current value.
    bool setValue(const std::wstring& name, const std::wstring& value, bool) override {
        writes.push_back(name + L"=" + value);
        if (answer == Throw)
            throw std::runtime_error("write failed");
        if (answer == Refuse)
            return false;
        setCurrent(value);
        return true;
    }
    void setOptions(const Texts& names) {
        // The names are stored first, because the records point into these copies and not into the
        // caller's list.
        names_ = names;
        // The full size is set before linking; adding records later could move them and break the
        // next pointers.
        options_.assign(names.size(), CDB_PickOne_S{});
        for (size_t i = 0; i < names.size(); ++i) {
            options_[i].name = names_[i].data();
            // Three options link 0 to 1 to 2, and the last one ends the list with null.
            options_[i].next = i + 1 < names.size() ? &options_[i + 1] : nullptr;
        }
        item_.kindRecord = options_.empty() ? nullptr : options_.data();
    }
    void setCurrent(const std::wstring& value) {
        current_ = value;
        // Renewed after each assignment, as the string may have moved its text.
        item_.currentValue = current_.data();
    }
    // Another kind than "pickone" ("range", ...).
    void setKind(const std::wstring& kind) {
        kind_ = kind;
        item_.kind = kind_.data();
    }
    // The index must be below the number of options.
    CDB_PickOne_S& option(size_t i) { return options_[i]; }
    CDB_Item_S& item() { return item_; }

    Answer answer = Take;
    Texts writes;

  private:
    std::wstring name_;
    std::wstring kind_ = L"pickone";
    std::wstring current_;
    Texts names_;
    std::vector<CDB_PickOne_S> options_;
    CDB_Item_S item_{};
};

}  // namespace guitest
