#include "driver/capsdb/capsdb/Condition.h"

#include <new>

#include "driver/capsdb/capsdb/CapsDBError.h"
#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/SsdStream.h"

Condition::Condition(CapsModel* model, const std::wstring& name, const std::wstring& op,
                     const std::wstring& value)
    : Condition(model, std::make_shared<Terms>(Terms{name, op, value})) {}

Condition::Condition(CapsModel* model, std::shared_ptr<const Terms> terms)
    : terms_(std::move(terms)), model_(model) {}

bool Condition::evaluate() {
    matchedName_.clear();
    matchedValue_.clear();
    bool result = false;
    try {
        // A plain item name stands for itself; most conditions name one, and each refresh
        // evaluates them all.
        if (terms_->name.find(L'@') == std::wstring::npos) {
            return testFound(terms_->name, namedItem());
        }
        ReferenceList names = CapsModel::resolveItemReference(model_, terms_->name);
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
    return std::make_shared<ConditionInfo>(matchedName_, matchedValue_, terms_->op);
}

bool Condition::test(const std::wstring& value) const {
    // Every refresh tests every condition: the operators are compared as strings, not as
    // texts to be measured first.
    static const std::wstring kEqual = L"==";
    static const std::wstring kNotEqual = L"!=";
    return terms_->op == (value == terms_->value ? kEqual : kNotEqual);
}

bool Condition::writeTo(SsdStream& stream) const {
    stream.writeString(terms_->name);
    stream.writeString(terms_->op);
    stream.writeString(terms_->value);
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
            matchedValue_ = terms_->value;
        } else if (name.find(L"@base_pickoneelement") == std::wstring::npos) {
            matchedName_ = name;
            matchedValue_ = terms_->value;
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
            matchedValue_ = item + L"_" + terms_->value;
        }
        return true;
    }
    return false;
}

CapsItem* Condition::namedItem() {
    if (!model_) {
        return nullptr;
    }
    if (namedGeneration_ != model_->generation()) {
        namedItem_ = model_->findItem(terms_->name);
        namedGeneration_ = model_->generation();
    }
    return namedItem_;
}

bool Condition::testItem(const std::wstring& name) {
    return testFound(name, model_ ? model_->findItem(name) : nullptr);
}

bool Condition::testFound(const std::wstring& name, CapsItem* item) {
    if (item) {
        if (test(item->currentValue())) {
            matchedName_ = name;
            matchedValue_ = terms_->value;
            return true;
        }
        return false;
    }
    if (terms_->op == L"is" && terms_->value == L"nothing") {
        matchedName_ = name;
        matchedValue_ = terms_->value;
        return true;
    }
    return false;
}

std::unique_ptr<Condition> Condition::readFrom(SsdStream& stream, CapsModel* model) {
    auto terms = std::make_shared<Terms>();
    stream.readString(terms->name);
    stream.readString(terms->op);
    stream.readString(terms->value);
    auto condition = readerAllocation(new (std::nothrow) Condition(model, std::move(terms)));
    stream.readString(condition->matchedName_);
    stream.readString(condition->matchedValue_);
    return condition;
}

std::unique_ptr<Condition> Condition::copyFor(CapsModel* model) const {
    auto condition = readerAllocation(new (std::nothrow) Condition(model, terms_));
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
