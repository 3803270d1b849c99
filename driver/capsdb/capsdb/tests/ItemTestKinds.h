// Small item kinds for the tests of the item model.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/Constraint.h"

namespace testkinds {

// Takes every value; counts the calls; options "x" answer "value_x".
class PlainItem : public CapsItem {
  public:
    // The constraints come before the data infos here, the other way round from the CapsItem
    // constructor. They are taken by value and moved on, because the list holds unique pointers.
    PlainItem(const std::wstring& name, const std::wstring& category = L"feature",
              const std::wstring& valueText = L"v", ConstraintList constraints = ConstraintList(),
              const DataInfoList& dataInfos = DataInfoList(), bool hidden = false,
              int32_t priority = -1)
        : CapsItem(name, category, valueText, hidden, priority, dataInfos, std::move(constraints)) {
    }

    // Empty, for reading from a stream.
    PlainItem() = default;

    // Stores the value unchecked and reports success. As lastMode starts at -1, a test can tell an
    // item that was not set from one set with mode 0.
    bool setCurrentValue(const std::wstring& value, int mode) override {
        ++setCalls;
        lastMode = mode;
        currentValue_ = value;
        return true;
    }
    std::wstring kindName() override { return L"plain"; }
    // The answer is built from the id, for example "data5" for 5, so a test can see which id was
    // asked for.
    std::wstring dataValueText(int32_t id) override { return L"data" + std::to_wstring(id); }
    std::wstring optionValueText(const std::wstring& name) override { return L"value_" + name; }

    int setCalls = 0;
    int lastMode = -1;
};

inline std::unique_ptr<Condition> condition(CapsModel* model, const std::wstring& name,
                                            const std::wstring& op, const std::wstring& value) {
    return std::make_unique<Condition>(model, name, op, value);
}

// Differs from given(L""), which is an empty text that still counts as given.
inline ConditionValue absent() {
    return ConditionValue();
}
inline ConditionValue given(const std::wstring& text) {
    return ConditionValue(text, true);
}

// A constraint with one condition "name op value" (or none when name is empty).
inline std::unique_ptr<Constraint> constraint(CapsModel* model, ConditionValue fix,
                                              ConditionValue hidden, const std::wstring& name,
                                              const std::wstring& op = L"==",
                                              const std::wstring& value = L"on") {
    ConditionList conditions;
    // With an empty name the condition list stays empty, which makes a constraint that does not
    // depend on any item; op and value are then ignored.
    if (!name.empty()) {
        conditions.push_back(condition(model, name, op, value));
    }
    return std::make_unique<Constraint>(model, nullptr, fix, hidden, std::move(conditions));
}

inline ConstraintList constraints(std::unique_ptr<Constraint> a,
                                  std::unique_ptr<Constraint> b = nullptr) {
    // Filled by push_back because unique pointers cannot be copied out of a braced list. A null
    // second constraint is left out, so the list holds no null entry for it.
    ConstraintList list;
    list.push_back(std::move(a));
    if (b) {
        list.push_back(std::move(b));
    }
    return list;
}

// Adds a plain item with the given current value and answers it.
inline PlainItem* addPlain(CapsModel& model, const std::wstring& name, const std::wstring& value,
                           int32_t priority = -1) {
    // The model and the caller end up with the same pointer. The caller uses it to read setCalls
    // and lastMode, which a CapsItem pointer does not offer, and must not delete it while the
    // model holds it.
    auto* item =
        new PlainItem(name, L"feature", value, ConstraintList(), DataInfoList(), false, priority);
    model.addItem(item);
    return item;
}

}  // namespace testkinds
