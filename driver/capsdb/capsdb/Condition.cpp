#include "driver/capsdb/capsdb/Condition.h"

#include <new>

#include "driver/capsdb/capsdb/CapsDBError.h"
#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/SsdStream.h"

Condition::Condition(CapsModel* model, const std::wstring& name, const std::wstring& op,
                     const std::wstring& value)
    : name_(name), op_(op), value_(value), model_(model) {}

bool Condition::evaluate() {
    matchedName_.clear();
    matchedValue_.clear();
    bool result = false;
    try {
        // A plain item name stands for itself; most conditions name one, and each refresh
        // evaluates them all.
        if (name_.find(L'@') == std::wstring::npos) {
            return testItem(name_);
        }
        ReferenceList names = CapsModel::resolveItemReference(model_, name_);
        for (const std::wstring& name : *names) {
            result = name.find(L'@') != std::wstring::npos ? testReference(name) : testItem(name);
            if (result) {
                break;
            }
        }
    } catch (const CapsDBError&) {
        return false;
    }
    return result;
}

std::shared_ptr<ConditionInfo> Condition::describe() const {
    return std::make_shared<ConditionInfo>(matchedName_, matchedValue_, op_);
}

bool Condition::test(const std::wstring& value) const {
    // Every refresh tests every condition: the operators are compared as strings, not as
    // texts to be measured first.
    static const std::wstring kEqual = L"==";
    static const std::wstring kNotEqual = L"!=";
    return op_ == (value == value_ ? kEqual : kNotEqual);
}

bool Condition::writeTo(SsdStream& stream) const {
    stream.writeString(name_);
    stream.writeString(op_);
    stream.writeString(value_);
    stream.writeString(matchedName_);
    stream.writeString(matchedValue_);
    return true;
}

bool Condition::testReference(const std::wstring& name) {
    ReferenceList values = CapsModel::resolveReference(model_, name, nullptr);
    for (const std::wstring& value : *values) {
        if (!test(value)) {
            continue;
        }
        if (name == L"@chapterpages_inputtray") {
            matchedName_ = L"chapterpages_inputtray";
            matchedValue_ = value_;
        } else if (name.find(L"@base_pickoneelement") == std::wstring::npos) {
            matchedName_ = name;
            matchedValue_ = value_;
        } else {
            // "...:item,option": report the option as item_option.
            size_t colon = name.find(L':');
            size_t comma = name.find(L',');
            std::wstring item;
            if (colon != std::wstring::npos) {
                size_t end = comma == std::wstring::npos || comma < colon ? name.size() : comma;
                item = name.substr(colon + 1, end - colon - 1);
            }
            std::wstring option =
                comma == std::wstring::npos ? std::wstring() : name.substr(comma + 1);
            matchedName_ = item + L"_" + option;
            matchedValue_ = item + L"_" + value_;
        }
        return true;
    }
    return false;
}

bool Condition::testItem(const std::wstring& name) {
    CapsItem* item = model_ ? model_->findItem(name) : nullptr;
    if (item) {
        if (test(item->currentValue())) {
            matchedName_ = name;
            matchedValue_ = value_;
            return true;
        }
        return false;
    }
    if (op_ == L"is" && value_ == L"nothing") {
        matchedName_ = name;
        matchedValue_ = value_;
        return true;
    }
    return false;
}

std::unique_ptr<Condition> Condition::readFrom(SsdStream& stream, CapsModel* model) {
    auto condition = readerAllocation(new (std::nothrow) Condition(model, L"", L"", L""));
    stream.readString(condition->name_);
    stream.readString(condition->op_);
    stream.readString(condition->value_);
    stream.readString(condition->matchedName_);
    stream.readString(condition->matchedValue_);
    return condition;
}

std::unique_ptr<Condition> Condition::copyFor(CapsModel* model) const {
    auto condition = readerAllocation(new (std::nothrow) Condition(model, name_, op_, value_));
    condition->matchedName_ = matchedName_;
    condition->matchedValue_ = matchedValue_;
    return condition;
}

ConditionList Condition::copyList(const ConditionList& conditions, CapsModel* model) {
    ConditionList copies;
    copies.reserve(conditions.size());
    for (const auto& condition : conditions) {
        copies.push_back(condition->copyFor(model));
    }
    return copies;
}

void Condition::writeList(SsdStream& stream, const ConditionList& conditions) {
    stream.writeInt(static_cast<int32_t>(conditions.size()));
    for (const auto& condition : conditions) {
        condition->writeTo(stream);
    }
}

bool Condition::readList(SsdStream& stream, CapsModel* model, ConditionList& conditions) {
    return stream.readList(conditions, [&](std::unique_ptr<Condition>& condition) {
        condition = readFrom(stream, model);
        return true;
    });
}

bool Condition::allHold(const ConditionList& conditions) {
    for (const auto& condition : conditions) {
        if (!condition->evaluate()) {
            return false;
        }
    }
    return true;
}
