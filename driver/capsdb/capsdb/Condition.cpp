/*
 * Evaluates one comparison against a model and remembers which name and value matched, for
 * describe to report. The name is classified on first use and then leads to a direct item lookup,
 * a base option's value, or the expansion of a reference into several names or values, of which
 * one match suffices. The compared terms and the parsed base reference are shared between copies,
 * while the item found and the match belong to each condition. Items are cached by the model's
 * generation, so repeated refreshes avoid the lookup.
 */
#include "driver/capsdb/capsdb/Condition.h"

#include <new>

#include "driver/capsdb/capsdb/CapsDBError.h"
#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/SsdStream.h"

Condition::Condition(CapsModel* model, const std::wstring& name, const std::wstring& op,
                     const std::wstring& value)
    : Condition(model, std::make_shared<Terms>(Terms{name, op, value})) {}

// Lets copyFor share the terms instead of copying three strings; they are const, so no copy can
// alter another.
Condition::Condition(CapsModel* model, std::shared_ptr<const Terms> terms)
    : terms_(std::move(terms)), model_(model) {}

// The order matters: a name without "@" is an item, and only names that are neither item
// references nor base options fall through to the general value reference.
Condition::NameKind Condition::nameKind() {
    if (nameKind_ == NameKind::unknown) {
        if (terms_->name.find(L'@') == std::wstring::npos) {
            nameKind_ = NameKind::item;
        } else if (CapsModel::isItemReference(terms_->name)) {
            nameKind_ = NameKind::itemReference;
        } else if (CapsModel::valueReferenceOf(terms_->name) ==
                   CapsModel::ValueReference::baseOption) {
            nameKind_ = NameKind::baseOption;
        } else {
            nameKind_ = NameKind::valueReference;
        }
    }
    return nameKind_;
}

bool Condition::evaluate() {
    // Cleared first, so a condition that does not hold reports no match from an earlier run.
    matchedName_.clear();
    matchedValue_.clear();
    bool result = false;
    try {
        // Each refresh evaluates every condition: what the name is, is found out once.
        switch (nameKind()) {
            case NameKind::item:
                return testFound(terms_->name, namedItem(terms_->name));
            case NameKind::valueReference:
                // An item reference of no keyword would stand for itself.
                return testReference(terms_->name);
            case NameKind::baseOption:
                return testBaseOption();
            default:
                break;
        }
        // Only item references get here. An expanded name may itself contain "@" and is then
        // resolved as a value reference; the first name that holds ends the search.
        ReferenceList names = CapsModel::resolveItemReference(model_, terms_->name);
        for (const std::wstring& name : *names) {
            result = name.find(L'@') != std::wstring::npos ? testReference(name) : testItem(name);
            if (result) {
                break;
            }
        }
    } catch (const CapsDBError&) {
        // A reference that cannot be resolved makes the condition fail rather than the whole
        // refresh.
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
    // Picks the operator that would be true for this value and compares it with the stored one.
    // With "A4" on both sides that is "==", so a "!=" condition fails. Any other operator, such as
    // "is", never holds here.
    return terms_->op == (value == terms_->value ? kEqual : kNotEqual);
}

// The order must match readFrom. The name kind, parsed base reference and cached item are not
// written, as they are worked out again on demand.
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
    // One passing value is enough, also for "!=": it holds as soon as a single value differs.
    for (const std::wstring& value : *values) {
        if (!test(value)) {
            continue;
        }
        // This reference is reported without its "@"; other references outside the base option
        // family keep their full name.
        if (name == L"@chapterpages_inputtray") {
            matchedName_ = L"chapterpages_inputtray";
            matchedValue_ = terms_->value;
        } else if (name.find(L"@base_pickoneelement") == std::wstring::npos) {
            matchedName_ = name;
            matchedValue_ = terms_->value;
        } else {
            baseMatch(name, terms_->value, matchedName_, matchedValue_);
        }
        return true;
    }
    return false;
}

// "...:item,option": reported as item_option, the value as item_value.
void Condition::baseMatch(const std::wstring& name, const std::wstring& value,
                          std::wstring& matchedName, std::wstring& matchedValue) {
    size_t colon = name.find(L':');
    size_t comma = name.find(L',');
    std::wstring item;
    if (colon != std::wstring::npos) {
        // For a name ending in ":duplex,long" and the value "on" this reports duplex_long and
        // duplex_on. Without a comma the item runs to the end and the option is empty; without a
        // colon the item is empty.
        size_t end = comma == std::wstring::npos || comma < colon ? name.size() : comma;
        item = name.substr(colon + 1, end - colon - 1);
    }
    std::wstring option = comma == std::wstring::npos ? std::wstring() : name.substr(comma + 1);
    matchedName = item + L"_" + option;
    matchedValue = item + L"_" + value;
}

// What testReference makes of the condition's own name when it is a base option reference,
// with the name read once: the item's option value text, tested, and the match reported.
bool Condition::testBaseOption() {
    if (!base_) {
        auto base = std::make_shared<BaseReference>();
        base->named = CapsModel::baseOptionNames(terms_->name, base->item, base->option);
        baseMatch(terms_->name, terms_->value, base->matchedName, base->matchedValue);
        // Stored only when complete and const from then on, so copies can share it.
        base_ = std::move(base);
    }
    CapsItem* item = base_->named ? namedItem(base_->item) : nullptr;
    // A missing item or a reference without an item is tested as empty text, so "!= on" holds for
    // it. A plain item name that finds nothing behaves differently, see testFound.
    if (!test(item ? item->optionValueText(base_->option) : std::wstring())) {
        return false;
    }
    matchedName_ = base_->matchedName;
    matchedValue_ = base_->matchedValue;
    return true;
}

CapsItem* Condition::namedItem(const std::wstring& name) {
    if (!model_) {
        return nullptr;
    }
    // The cache does not check the name, so callers must pass the same one each time. A lookup
    // that found nothing is also kept until the generation changes.
    if (namedGeneration_ != model_->generation()) {
        namedItem_ = model_->findItem(name);
        namedGeneration_ = model_->generation();
    }
    return namedItem_;
}

bool Condition::testItem(const std::wstring& name) {
    // Goes past the cache, because one item reference can expand to many names.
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
    // "is nothing" holds only when no such item exists. For a missing item "==" and "!=" both
    // fail; for an existing item "is" fails in test.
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
    // The stored match is restored as well, so describe can answer before the condition is
    // evaluated again.
    stream.readString(condition->matchedName_);
    stream.readString(condition->matchedValue_);
    return condition;
}

// The cached item is left out on purpose: it belongs to the old model, and the copy must find its
// own.
std::unique_ptr<Condition> Condition::copyFor(CapsModel* model) const {
    auto condition = readerAllocation(new (std::nothrow) Condition(model, terms_));
    condition->nameKind_ = nameKind_;
    condition->base_ = base_;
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

// Conditions after the first failure are not evaluated and keep the match of their previous run.
bool Condition::allHold(const ConditionList& conditions) {
    for (const auto& condition : conditions) {
        if (!condition->evaluate()) {
            return false;
        }
    }
    return true;
}
