// Helpers for the tests of the item kinds: constraints that hang on a switch item of a model,
// and a round trip through the model stream.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/Constraint.h"
#include "driver/capsdb/capsdb/ItemKinds.h"
#include "driver/capsdb/capsdb/SsdStream.h"
#include "driver/capsdb/capsdb/StorageItem.h"

namespace kindfixtures {

// A model holding a storage item "switch" whose value the constraints below test.
struct SwitchModel {
    SwitchModel() {
        switchItem = new StorageItem(L"switch", L"feature", L"off");
        model.addItem(switchItem);
    }
    void set(const std::wstring& value) { switchItem->setCurrentValue(value, 0); }

    CapsModel model;
    StorageItem* switchItem;
};

// Active while "switch" is "on"; an optional fix value.
inline std::unique_ptr<Constraint> whenSwitchOn(CapsModel* model,
                                                const std::wstring& fixValue = std::wstring(),
                                                bool hasFix = false,
                                                const std::wstring& op = L"==") {
    ConditionList conditions;
    conditions.push_back(std::make_unique<Condition>(model, L"switch", op, L"on"));
    return std::make_unique<Constraint>(model, nullptr, ConditionValue(fixValue, hasFix),
                                        ConditionValue(), std::move(conditions));
}

// Active while "switch" is not "on".
inline std::unique_ptr<Constraint> whenSwitchOff(CapsModel* model) {
    return whenSwitchOn(model, std::wstring(), false, L"!=");
}

// A constraint without conditions: active at every evaluation.
inline std::unique_ptr<Constraint> always() {
    return std::make_unique<Constraint>(nullptr, nullptr, ConditionValue(), ConditionValue(),
                                        ConditionList());
}

inline ConstraintList listOf(std::unique_ptr<Constraint> constraint) {
    ConstraintList list;
    list.push_back(std::move(constraint));
    return list;
}

inline std::vector<BYTE> written(CapsItem& item) {
    SsdStream stream;
    item.writeTo(stream);
    return stream.bytes();
}

// Reads an item back with the reader that the model finds for its keyword.
inline std::unique_ptr<CapsItem> readBack(const std::vector<BYTE>& bytes,
                                          CapsModel* model = nullptr) {
    SsdStream stream;
    stream.assign(bytes);
    std::wstring keyword;
    if (!stream.readString(keyword))
        return nullptr;
    ItemKindReader reader = findItemKindReader(keyword);
    return reader ? reader(stream, model, nullptr) : nullptr;
}

}  // namespace kindfixtures
