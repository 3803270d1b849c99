/*
 * Converts a module's linked records into objects the item model owns. readItem copies the plain
 * fields, walks the constraint chain and passes the kind record to the converter that the kind
 * text selects. Chains at every level go through forEachInChain, which checks each tag and stops
 * at a loop, while single records go through tagged. Texts are copied into strings, so they stay
 * readable after the module takes its records back.
 */
#include "driver/capsdb/capsdb/HookRecordReader.h"

#include "driver/capsdb/capsdb/PickOneInfo.h"
#include "driver/capsdb/capsdb/RangeInfo.h"
#include "driver/capsdb/capsdb/StringLimitInfo.h"
#include "driver/capsdb/capsdb/TableInfo.h"

namespace {

// The record when it carries the tag; the tag is read before anything else of it.
template <typename Record>
const Record* tagged(const void* record, uint32_t tag) {
    // The cast proves nothing by itself: no field but the tag may be used until the tag has
    // matched.
    const auto* typed = static_cast<const Record*>(record);
    return typed && typed->tag == tag ? typed : nullptr;
}

std::unique_ptr<ItemKindData> readPickOne(const void* record) {
    // There is no tag test here because the chain walk makes it. A null or foreign first record
    // therefore gives an empty option list, not a null result as in the other kinds.
    auto info = std::make_unique<PickOneInfo>();
    info->options = HookRecordReader::readOptions(static_cast<const HookPick_S*>(record));
    return info;
}

std::unique_ptr<ItemKindData> readString(const void* record) {
    const auto* strn = tagged<HookString_S>(record, kHookTagString);
    if (!strn) {
        return nullptr;
    }
    return std::make_unique<StringLimitInfo>(
        strn->minLength, strn->maxLength, HookRecordReader::text(strn->charType),
        HookRecordReader::flag(strn->reservedFlag), HookRecordReader::flag(strn->required));
}

std::unique_ptr<ItemKindData> readRange(const void* record) {
    const auto* rang = tagged<HookRange_S>(record, kHookTagRange);
    if (!rang) {
        return nullptr;
    }
    // The four values are passed on in record order, without checking them against each other.
    return std::make_unique<RangeInfo>(rang->values[0], rang->values[1], rang->values[2],
                                       rang->values[3]);
}

std::unique_ptr<ItemKindData> readTable(const void* record) {
    const auto* tabl = tagged<HookTable_S>(record, kHookTagTable);
    if (!tabl) {
        return nullptr;
    }
    return std::make_unique<TableInfo>(tabl->minRows, tabl->maxRows,
                                       HookRecordReader::text(tabl->columnText),
                                       HookRecordReader::flag(tabl->flag));
}

}  // namespace

std::wstring HookRecordReader::text(const wchar_t* text) {
    return text ? std::wstring(text) : std::wstring();
}

void HookRecordReader::readItem(const HookItem_S* record, ItemInfo& info) {
    // Leaving before the first assignment keeps what the caller already put into the description.
    if (!tagged<HookItem_S>(record, kHookTagItem)) {
        return;
    }
    // The name is not taken from the record, so the caller has to set it.
    info.disabled = flag(record->disabled);
    info.hidden = flag(record->hidden);
    info.currentValue = text(record->currentValue);
    info.kind = text(record->kind);
    info.choiceCount = record->choiceCount;
    info.constraintInfos = readConstraints(record->constraints);
    // Uses the kind copied above, so it must come after that assignment; the text decides which
    // record type the untyped pointer is read as.
    info.kindData = readKindRecord(info.kind, record->kindRecord);
}

std::wstring HookRecordReader::readCurrentValue(const HookItem_S* record) {
    return tagged<HookItem_S>(record, kHookTagItem) ? text(record->currentValue) : std::wstring();
}

std::unique_ptr<ItemKindData> HookRecordReader::readKindRecord(const std::wstring& kind,
                                                               const void* record) {
    // The whole text is compared, case included, so "PickOne" would give no kind data.
    if (kind == L"pickone") {
        return readPickOne(record);
    }
    if (kind == L"string") {
        return readString(record);
    }
    if (kind == L"range") {
        return readRange(record);
    }
    if (kind == L"table") {
        return readTable(record);
    }
    return nullptr;
}

ConstraintInfoList HookRecordReader::readConstraints(const HookConstraint_S* first) {
    ConstraintInfoList constraints;
    forEachInChain(first, kHookTagConstraint, [&](const HookConstraint_S& cons) {
        auto info = std::make_shared<ConstraintInfo>();
        info->active = flag(cons.active);
        // Each walk keeps its own set of visited records, so a condition chain shared by two
        // constraints is read for both. A constraint without conditions is still kept.
        forEachInChain(cons.conditions, kHookTagCondition, [&](const HookCondition_S& cond) {
            info->conditions.push_back(std::make_shared<ConditionInfo>(
                text(cond.featureName), text(cond.value), text(cond.op)));
        });
        constraints.push_back(info);
    });
    return constraints;
}

OptionInfoList HookRecordReader::readOptions(const HookPick_S* first) {
    OptionInfoList options;
    forEachInChain(first, kHookTagPick, [&](const HookPick_S& pick) {
        auto option = std::make_shared<OptionInfo>();
        option->name = text(pick.name);
        option->displayText = text(pick.displayText);
        option->disabled = flag(pick.disabled);
        forEachInChain(pick.dataValues, kHookTagDataValue, [&](const HookDataValue_S& dval) {
            option->dataValueTexts.push_back(text(dval.value));
        });
        // An option carries constraints of its own, read by the same routine as the item's.
        option->constraintInfos = readConstraints(pick.constraints);
        options.push_back(option);
    });
    return options;
}
