/*
 * Turns the module's answers into plain C records for the host and frees them again. Records start
 * with a tag, are zero-filled and own copies of their texts; lists are chained through next. When
 * filling fails, the builders free the part already made and let the exception pass, except for
 * the one list that keeps what it has. The zero fill makes this possible, as the freeing functions
 * then meet either a finished pointer or null. For a finished answer, release reads the tag of the
 * first record to choose how to free it, while texts handed out alone go back through freeText.
 */
#include "driver/capsdb/capsdb/CdbRecordList.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "driver/capsdb/capsdb/PickOneInfo.h"
#include "driver/capsdb/capsdb/RangeInfo.h"
#include "driver/capsdb/capsdb/StringLimitInfo.h"
#include "driver/capsdb/capsdb/TableInfo.h"

namespace {

// Thrown as a const char*, the type namesUpToFailure catches; other handlers here catch
// everything.
const char kAllocationError[] = "allocation error\n";

// A zero-filled record with its tag.
template <class Record>
Record* newRecord(uint32_t tag) {
    void* memory = ::operator new(sizeof(Record), std::nothrow);
    if (!memory) {
        throw kAllocationError;
    }
    // The freeing functions rely on this: a text or chain not yet filled in is null and is
    // skipped, and a null next ends the chain.
    std::memset(memory, 0, sizeof(Record));
    Record* record = static_cast<Record*>(memory);
    record->tag = tag;
    return record;
}

void freeRecord(void* record) {
    ::operator delete(record);
}

// The throwing form of copyText, used while filling records so that a failed copy reaches the
// builder's cleanup instead of leaving a null text.
wchar_t* text(const std::wstring& value) {
    wchar_t* copy = CdbRecordList::copyText(value);
    if (!copy) {
        throw kAllocationError;
    }
    return copy;
}

// Frees a chain linked through next, each record after its own contents.
template <class Record, class FreeContents>
void freeChain(Record* first, FreeContents freeContents) {
    while (first) {
        // The link must be read before the record that holds it is freed.
        Record* next = first->next;
        freeContents(first);
        freeRecord(first);
        first = next;
    }
}

// Builds a chain in source order; a failure frees the part built and passes on.
template <class Record, class Source, class Fill, class FreeContents>
Record* buildChain(const Source& source, uint32_t tag, Fill fill, FreeContents freeContents) {
    Record* first = nullptr;
    // Points to the place where the next record belongs: first the head, then the next field of
    // the last record. This keeps source order without a special case for the first element. An
    // empty source gives null.
    Record** link = &first;
    try {
        for (const auto& element : source) {
            *link = newRecord<Record>(tag);
            // The record is already linked when it is filled, so a failure halfway through its
            // texts frees it along with the earlier ones.
            fill(*link, element);
            link = &(*link)->next;
        }
    } catch (...) {
        // Frees the contents of each record too, which is why every chain is built with the same
        // contents function that later frees it.
        freeChain(first, freeContents);
        throw;
    }
    return first;
}

void freeDataValueTexts(CDB_DataValue_S* record) {
    CdbRecordList::freeText(record->value);
}

CDB_DataValue_S* dataValues(const std::vector<std::wstring>& values) {
    return buildChain<CDB_DataValue_S>(
        values, kCdbTagDataValue,
        [](CDB_DataValue_S* record, const std::wstring& value) { record->value = text(value); },
        freeDataValueTexts);
}

void freeConditionTexts(CDB_Condition_S* record) {
    CdbRecordList::freeText(record->name);
    CdbRecordList::freeText(record->value);
    CdbRecordList::freeText(record->op);
}

void freeConstraintContents(CDB_Constraint_S* record) {
    freeChain(record->conditions, freeConditionTexts);
}

CDB_Constraint_S* constraints(const ConstraintInfoList& list) {
    return buildChain<CDB_Constraint_S>(
        list, kCdbTagConstraint,
        [](CDB_Constraint_S* record, const std::shared_ptr<ConstraintInfo>& info) {
            record->active = info->active ? 1 : 0;
            // A failure inside the inner chain frees that chain there. The conditions field is
            // assigned only after success, so it is still null when the outer cleanup runs and
            // nothing is freed twice.
            record->conditions = buildChain<CDB_Condition_S>(
                info->conditions, kCdbTagCondition,
                [](CDB_Condition_S* condition, const std::shared_ptr<ConditionInfo>& c) {
                    condition->name = text(c->matchedName);
                    condition->value = text(c->matchedValue);
                    condition->op = text(c->op);
                },
                freeConditionTexts);
        },
        freeConstraintContents);
}

// An option's constraints without the conditions on generated inner items.
ConstraintInfoList optionConstraints(const std::vector<std::shared_ptr<ConstraintInfo>>& list) {
    // The constraints are copied so that leaving out conditions does not change the option's own
    // lists; the remaining conditions are shared, not copied.
    ConstraintInfoList copies;
    for (const std::shared_ptr<ConstraintInfo>& constraint : list) {
        auto copy = std::make_shared<ConstraintInfo>();
        copy->active = constraint->active;
        for (const std::shared_ptr<ConditionInfo>& condition : constraint->conditions) {
            if (condition->matchedName.find(L"geneinneritem_") == std::wstring::npos) {
                copy->conditions.push_back(condition);
            }
        }
        // A constraint is kept even when all its conditions were left out, because isListed looks
        // for exactly such empty ones.
        copies.push_back(copy);
    }
    return copies;
}

// A disabled option goes when one of its constraints has no condition left.
bool isListed(const OptionInfo& option, const ConstraintInfoList& constraints) {
    // An enabled option is always listed, whatever its constraints.
    if (!option.disabled) {
        return true;
    }
    // With one constraint on "geneinneritem_1" and another on "duplex", the first is empty after
    // filtering and the disabled option is dropped. With "duplex" alone, or with no constraints at
    // all, it stays listed as disabled.
    for (const std::shared_ptr<ConstraintInfo>& constraint : constraints) {
        if (constraint->conditions.empty()) {
            return false;
        }
    }
    return true;
}

void freePickOneContents(CDB_PickOne_S* record) {
    CdbRecordList::freeText(record->name);
    CdbRecordList::freeText(record->displayText);
    freeChain(record->dataValues, freeDataValueTexts);
    freeChain(record->constraints, freeConstraintContents);
}

CDB_PickOne_S* pickOnes(const OptionInfoList& options) {
    // The option pointer is borrowed from the caller's list, which outlives the building of the
    // chain; the filtered constraints are kept to avoid filtering twice.
    struct Listed {
        const OptionInfo* option;
        ConstraintInfoList constraints;
    };
    std::vector<Listed> listed;
    for (const std::shared_ptr<OptionInfo>& option : options) {
        ConstraintInfoList filtered = optionConstraints(option->constraintInfos);
        if (isListed(*option, filtered)) {
            listed.push_back({option.get(), std::move(filtered)});
        }
    }
    // The result is null when no option is left to list, the same as when the kind has no data.
    return buildChain<CDB_PickOne_S>(
        listed, kCdbTagPickOne,
        [](CDB_PickOne_S* record, const Listed& entry) {
            record->name = text(entry.option->name);
            record->displayText = text(entry.option->displayText);
            record->disabled = entry.option->disabled ? 1 : 0;
            record->locked = entry.option->locked ? 1 : 0;
            record->dataValues = dataValues(entry.option->dataValueTexts);
            record->constraints = constraints(entry.constraints);
        },
        freePickOneContents);
}

// Holds no texts, so once the record exists nothing can fail and no cleanup is needed.
CDB_Range_S* range(const RangeInfo& info) {
    auto* record = newRecord<CDB_Range_S>(kCdbTagRange);
    record->min = info.min;
    record->max = info.max;
    record->step = info.step;
    record->magnification = info.magnification;
    return record;
}

CDB_String_S* stringLimit(const StringLimitInfo& info) {
    auto* record = newRecord<CDB_String_S>(kCdbTagString);
    record->minLength = info.min;
    record->maxLength = info.max;
    record->required = info.required ? 1 : 0;
    try {
        // The only allocation after the record itself, so on failure there is just the record to
        // free.
        record->charType = text(info.charType);
    } catch (...) {
        freeRecord(record);
        throw;
    }
    return record;
}

CDB_Table_S* table(const TableInfo& info) {
    auto* record = newRecord<CDB_Table_S>(kCdbTagTable);
    record->minRows = info.minRows;
    record->maxRows = info.maxRows;
    record->flag = info.flag ? 1 : 0;
    try {
        // As with the string limits, this is the one step that can fail, and the record has no
        // other contents then.
        record->columns = text(info.columnText);
    } catch (...) {
        freeRecord(record);
        throw;
    }
    return record;
}

// The kind record by kind keyword; null for other kinds and when the kind gives no data.
void* kindRecord(const std::wstring& kind, const ItemKindData* data) {
    if (kind == L"pickone") {
        // The cast gives null both for null data and for data of another class, so the kind
        // keyword and the data class must agree for a record to be made.
        auto* options = dynamic_cast<const PickOneInfo*>(data);
        return options ? pickOnes(options->options) : nullptr;
    }
    if (kind == L"range") {
        auto* limits = dynamic_cast<const RangeInfo*>(data);
        return limits ? range(*limits) : nullptr;
    }
    if (kind == L"string") {
        auto* limit = dynamic_cast<const StringLimitInfo*>(data);
        return limit ? stringLimit(*limit) : nullptr;
    }
    if (kind == L"table") {
        auto* limit = dynamic_cast<const TableInfo*>(data);
        return limit ? table(*limit) : nullptr;
    }
    return nullptr;
}

// The counterpart of kindRecord: the record is an untyped pointer, so the kind text alone tells
// its type. A kind added there needs a branch here as well.
void freeKindRecord(const wchar_t* kind, void* record) {
    // Without the kind text the type cannot be told. The item builder sets the kind first, so a
    // null kind comes with a null record.
    if (!record || !kind) {
        return;
    }
    const std::wstring name = kind;
    if (name == L"pickone") {
        // Options form a chain, while the other three kinds are single records and share the
        // freeRecord call at the end.
        freeChain(static_cast<CDB_PickOne_S*>(record), freePickOneContents);
        return;
    }
    if (name == L"string") {
        CdbRecordList::freeText(static_cast<CDB_String_S*>(record)->charType);
    } else if (name == L"table") {
        CdbRecordList::freeText(static_cast<CDB_Table_S*>(record)->columns);
    } else if (name != L"range") {
        // kindRecord makes nothing for other kinds, so a record under an unknown keyword is left
        // alone.
        return;
    }
    freeRecord(record);
}

void freeItem(CDB_Item_S* record) {
    // Must come before the kind text is freed, as that text selects how the kind record is freed.
    freeKindRecord(record->kind, record->kindRecord);
    freeChain(record->constraints, freeConstraintContents);
    CdbRecordList::freeText(record->name);
    CdbRecordList::freeText(record->reserved);
    CdbRecordList::freeText(record->currentValue);
    CdbRecordList::freeText(record->defaultValue);
    CdbRecordList::freeText(record->kind);
    freeRecord(record);
}

void freeDataInfoTexts(CDB_DataInfo_S* record) {
    CdbRecordList::freeText(record->type);
}

void freeEntryInfoContents(CDB_PickOneEntryInfo_S* record) {
    CdbRecordList::freeText(record->name);
    CdbRecordList::freeText(record->displayText);
    freeChain(record->dataValues, freeDataValueTexts);
}

// Also used on a half-filled record when itemInfo fails; the null fields are passed over.
void freeItemInfo(CDB_ItemInfo_S* record) {
    freeChain(record->dataInfos, freeDataInfoTexts);
    freeChain(record->options, freeEntryInfoContents);
    CdbRecordList::freeText(record->name);
    CdbRecordList::freeText(record->auxText);
    CdbRecordList::freeText(record->kind);
    freeRecord(record);
}

void freeDataItemTexts(CDB_DataItem_S* record) {
    CdbRecordList::freeText(record->type);
    CdbRecordList::freeText(record->value);
}

void fillName(CDB_Name_S* record, const std::wstring& name) {
    record->name = text(name);
}

void freeNameText(CDB_Name_S* record) {
    CdbRecordList::freeText(record->name);
}

}  // namespace

// Gives null when memory runs out rather than throwing. The length includes the terminator, so an
// empty text still gets a buffer of one character, distinct from null.
wchar_t* CdbRecordList::copyText(const std::wstring& value) {
    wchar_t* copy = new (std::nothrow) wchar_t[value.size() + 1];
    if (copy) {
        std::wmemcpy(copy, value.c_str(), value.size() + 1);
    }
    return copy;
}

// Takes only texts made by copyText, since delete[] must match its new[]. Null is allowed.
void CdbRecordList::freeText(void* value) {
    delete[] static_cast<wchar_t*>(value);
}

CDB_Name_S* CdbRecordList::names(const std::vector<std::wstring>& list) {
    return buildChain<CDB_Name_S>(list, kCdbTagName, fillName, freeNameText);
}

// Keeps the names copied before memory ran out, where names would free them all and throw.
// CDB_GetExtendDLLFileNameList calls this without the guard the other queries have.
CDB_Name_S* CdbRecordList::namesUpToFailure(const std::vector<std::wstring>& list) {
    CDB_Name_S* first = nullptr;
    CDB_Name_S** link = &first;
    for (const std::wstring& name : list) {
        CDB_Name_S* record = nullptr;
        try {
            record = newRecord<CDB_Name_S>(kCdbTagName);
            record->name = text(name);
        } catch (const char*) {
            // The record is null when its own allocation failed, which the delete accepts. When
            // only the text failed, the record is not linked yet, so the chain ends at the last
            // complete name.
            freeRecord(record);
            break;
        }
        *link = record;
        link = &record->next;
    }
    return first;
}

CDB_Item_S* CdbRecordList::item(const ItemInfo& info) {
    auto* record = newRecord<CDB_Item_S>(kCdbTagItem);
    try {
        record->name = text(info.name);
        // An empty text rather than null, so the host finds a string here in every finished item.
        record->reserved = text(std::wstring());
        record->currentValue = text(info.currentValue);
        record->defaultValue = text(info.shownDefault);
        record->disabled = info.disabled ? 1 : 0;
        record->valueFixed = info.valueFixed ? 1 : 0;
        record->hidden = info.hidden ? 1 : 0;
        // The kind has to be set before the kind record: if this copy failed after the record was
        // made, freeItem would find no kind text and could not free the record.
        record->kind = text(info.kind);
        record->kindRecord = kindRecord(info.kind, info.kindData.get());
        record->choiceCount = info.choiceCount;
        record->locked = info.locked ? 1 : 0;
        record->constraints = constraints(info.constraintInfos);
    } catch (...) {
        freeItem(record);
        throw;
    }
    return record;
}

CDB_ItemInfo_S* CdbRecordList::itemInfo(const ItemStaticInfo& info) {
    auto* record = newRecord<CDB_ItemInfo_S>(kCdbTagItemInfo);
    try {
        record->name = text(info.name);
        record->auxText = text(info.auxText);
        record->dataInfos = buildChain<CDB_DataInfo_S>(
            info.dataInfos, kCdbTagDataInfo,
            [](CDB_DataInfo_S* entry, const DataInfo& data) {
                entry->offset = -1;
                entry->type = text(data.type);
                entry->size = data.size;
            },
            freeDataInfoTexts);
        record->kind = text(info.kind);
        // For other kinds, or a pickone without static option data, the options stay null from the
        // zero fill.
        if (info.kind == L"pickone" && info.optionStaticInfos) {
            record->options = buildChain<CDB_PickOneEntryInfo_S>(
                *info.optionStaticInfos, kCdbTagPickOneEntryInfo,
                [](CDB_PickOneEntryInfo_S* entry, const std::shared_ptr<OptionStaticInfo>& o) {
                    entry->name = text(o->name);
                    entry->displayText = text(o->displayText);
                    entry->dataValues = dataValues(o->dataValueTexts);
                },
                freeEntryInfoContents);
        }
    } catch (...) {
        freeItemInfo(record);
        throw;
    }
    return record;
}

CDB_DataItem_S* CdbRecordList::dataItems(const std::vector<DataItem>& items) {
    return buildChain<CDB_DataItem_S>(
        items, kCdbTagDataItem,
        [](CDB_DataItem_S* record, const DataItem& item) {
            record->id = -1;
            record->type = text(item.type);
            record->size = item.size;
            record->value = text(item.dataText);
        },
        freeDataItemTexts);
}

// Takes the first record of a finished answer. Names and data items are freed as whole chains, an
// item or item info as one record with everything it owns.
void CdbRecordList::release(void* first) {
    if (!first) {
        return;
    }
    // Reads the tag through the untyped pointer, so the tag must remain the first 32-bit field of
    // these records. A text from copyText has no tag and must not be passed here.
    switch (*static_cast<const uint32_t*>(first)) {
        case kCdbTagName:
            freeChain(static_cast<CDB_Name_S*>(first), freeNameText);
            break;
        case kCdbTagItem:
            freeItem(static_cast<CDB_Item_S*>(first));
            break;
        case kCdbTagItemInfo:
            freeItemInfo(static_cast<CDB_ItemInfo_S*>(first));
            break;
        case kCdbTagDataItem:
            freeChain(static_cast<CDB_DataItem_S*>(first), freeDataItemTexts);
            break;
        default:
            // An unknown tag frees nothing, as neither the record's layout nor its contents can be
            // told.
            break;
    }
}
